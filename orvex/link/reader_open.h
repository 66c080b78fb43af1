// Opening, resetting and closing readers.
#pragma once

#include "reader_record.h"

namespace orvex {

// Number of attached FTDI devices; 0 when the driver cannot tell.
uint32_t getDevNum();
// Opens FTDI device `index` into `record`: 250000 baud, then 1000000 after a reset, then 125000,
// and accepts only a reader of hardware version 1.1.
VEL_STATUS ReaderOpenByFTDIIndex(int32_t index, ReaderRecord *record);
// Opens the first acceptable reader into the record kept here and delivers its handle.
VEL_STATUS ReaderOpenHnd(VEL_HANDLE *hnd);
// A record about to be reused or rewritten gives up its port first: no driver handle is dropped
// while open.
void close_if_open(ReaderRecord *record);

}  // namespace orvex

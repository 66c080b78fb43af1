// The reader record: which FTDI device a reader is, its open driver handle and what the library
// learned about it. Records live only in static storage; VEL_HANDLE points at one.
#pragma once

#include <cstdint>

#include "ftd2xx.h"
#include "orvex/orvex.h"

struct orvex_reader_record {
  int32_t opened;
  uint32_t reader_type;
  uint32_t reader_sn;
  char reader_sn_desc[9];
  int32_t ftdi_index;
  FT_HANDLE ft_handle;
  char ftdi_sn[64];
  char ftdi_desc[64];
  // An exchange on this handle broke off (a time-out, a broken answer): the reader may still be
  // sending the rest of it, so the next command waits for the line to fall quiet first.
  bool line_unsettled;
  // The break was a time-out, or a command was left waiting for its block: the reader may still
  // answer, or give up waiting, long after, so the line must stay quiet for longer.
  bool line_timed_out;
};

namespace orvex {

using ReaderRecord = orvex_reader_record;

// A closed record's driver handle: all ones, so a command on it fails with the driver's
// invalid-handle status.
inline FT_HANDLE closed_handle() { return reinterpret_cast<FT_HANDLE>(~std::uintptr_t{0}); }

// The implicit reader of every single-reader export.
extern ReaderRecord hnd_vel;

}  // namespace orvex

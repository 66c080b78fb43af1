// The device list: every attached reader that opens, with what it told about itself, so that
// several readers can be found and opened by index.
#include <cstdint>
#include <cstring>

#include "link/workers.h"
#include "reader_open.h"
#include "required.h"

namespace orvex {
namespace {

// The table holds 64 records; the last one is never filled.
constexpr int32_t kListSize = 64;
constexpr int32_t kMaxListed = kListSize - 1;
constexpr uint32_t kDriverStringSize = 64;

ReaderRecord vel_array[kListSize];
int32_t _actual_devices;

void put_in_array_handle(int32_t position, const ReaderRecord &record) {
  vel_array[position] = record;
}

void list_driver_string(int32_t index, char *dest, uint32_t flag) {
  char text[kDriverStringSize] = {};
  FT_ListDevices(reinterpret_cast<void *>(static_cast<std::intptr_t>(index)), text, FT_LIST_BY_INDEX | flag);
  text[kDriverStringSize - 1] = '\0';
  std::memcpy(dest, text, kDriverStringSize);
}

bool listed(int32_t index) {
  return index >= 0 && index < _actual_devices;
}

}  // namespace
}  // namespace orvex

using namespace orvex;

VEL_STATUS ORVEX_API ReaderList_UpdateAndGetCount(uint32_t *count) {
  if (VEL_STATUS s = require({count}); s != VEL_OK) return s;
  // Every entry is rewritten: a reader still open from the list gives up its port first, so that
  // the port is neither lost nor kept busy out of the new list.
  for (ReaderRecord &entry : vel_array) close_if_open(&entry);
  const uint32_t attached = getDevNum();
  _actual_devices = 0;
  for (uint32_t i = 0; i < attached && _actual_devices < kMaxListed; ++i) {
    // Cleared first, so that a query that fails leaves a defined field.
    ReaderRecord working{};
    const int32_t index = static_cast<int32_t>(i);
    if (ReaderOpenByFTDIIndex(index, &working) != VEL_OK) continue;
    GetReaderSerialNumberHnd(&working, &working.reader_sn);
    std::memset(working.reader_sn_desc, 0, sizeof working.reader_sn_desc);
    GetReaderSerialDescriptionHnd(&working, reinterpret_cast<uint8_t *>(working.reader_sn_desc));
    GetReaderTypeHnd(&working, &working.reader_type);
    ReaderCloseHnd(&working);
    list_driver_string(index, working.ftdi_sn, FT_OPEN_BY_SERIAL_NUMBER);
    list_driver_string(index, working.ftdi_desc, FT_OPEN_BY_DESCRIPTION);
    working.ftdi_index = index;
    put_in_array_handle(_actual_devices++, working);
  }
  *count = static_cast<uint32_t>(_actual_devices);
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderList_GetSerialByIndex(int32_t index, uint32_t *serial) {
  if (VEL_STATUS s = require({serial}); s != VEL_OK) return s;
  if (!listed(index)) return VEL_DEVICE_INDEX_OUT_OF_BOUND;
  *serial = vel_array[index].reader_sn;
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderList_GetSerialDescriptionByIndex(int32_t index, uint8_t *serial_description) {
  if (VEL_STATUS s = require({serial_description}); s != VEL_OK) return s;
  if (!listed(index)) return VEL_DEVICE_INDEX_OUT_OF_BOUND;
  std::memcpy(serial_description, vel_array[index].reader_sn_desc, 8);
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderList_GetTypeByIndex(int32_t index, uint32_t *reader_type) {
  if (VEL_STATUS s = require({reader_type}); s != VEL_OK) return s;
  if (!listed(index)) return VEL_DEVICE_INDEX_OUT_OF_BOUND;
  *reader_type = vel_array[index].reader_type;
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderList_GetFTDISerialByIndex(int32_t index, char **ftdi_serial) {
  if (VEL_STATUS s = require({ftdi_serial}); s != VEL_OK) return s;
  if (!listed(index)) return VEL_DEVICE_INDEX_OUT_OF_BOUND;
  *ftdi_serial = vel_array[index].ftdi_sn;
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderList_GetFTDIDescriptionByIndex(int32_t index, char **ftdi_description) {
  if (VEL_STATUS s = require({ftdi_description}); s != VEL_OK) return s;
  if (!listed(index)) return VEL_DEVICE_INDEX_OUT_OF_BOUND;
  *ftdi_description = vel_array[index].ftdi_desc;
  return VEL_OK;
}

VEL_STATUS ORVEX_API ReaderList_OpenByIndex(int32_t index, VEL_HANDLE *hnd) {
  if (VEL_STATUS s = require({hnd}); s != VEL_OK) return s;
  if (!listed(index)) return VEL_DEVICE_INDEX_OUT_OF_BOUND;
  ReaderRecord *entry = &vel_array[index];
  *hnd = entry;
  if (entry->opened) return VEL_DEVICE_ALREADY_OPENED;
  return ReaderOpenByFTDIIndex(entry->ftdi_index, entry);
}

VEL_STATUS ORVEX_API ReaderList_OpenBySerial(uint32_t, uint32_t) {
  return MAX_VEL_STATUS;
}

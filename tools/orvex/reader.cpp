#include "reader.h"

#include <string_view>

#include "failure.h"
#include "hex.h"

namespace orvex_cli {
namespace {

// The list can hold no more than 63 readers, so a smaller number is an index.
constexpr uint32_t kLargestIndex = 63;

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

bool names(const ListedReader &reader, const std::string &serial) {
  if (serial == reader.description || serial == reader.ftdi_serial) return true;
  const auto number = parse_number(serial, 0xFFFFFFFF);
  return number && *number == reader.serial;
}

// Whether the reader just opened is the one a serial names; the FTDI serial is only in the list.
bool opened_is(VEL_HANDLE handle, const std::string &serial) {
  uint32_t number = 0;
  uint8_t description[8] = {};
  if (GetReaderSerialNumberM(handle, &number) != VEL_OK ||
      GetReaderSerialDescriptionM(handle, description) != VEL_OK)
    return false;
  ListedReader r;
  r.serial = number;
  r.description = trimmed(std::string(reinterpret_cast<const char *>(description), sizeof description));
  return names(r, serial);
}

}  // namespace

std::vector<ListedReader> list_readers() {
  uint32_t count = 0;
  check(ReaderList_UpdateAndGetCount(&count), "cannot list the readers");
  std::vector<ListedReader> readers;
  for (uint32_t i = 0; i < count; ++i) {
    const auto index = static_cast<int32_t>(i);
    ListedReader r;
    r.index = index;
    uint8_t description[8] = {};
    char *ftdi_serial = nullptr, *ftdi_description = nullptr;
    check(ReaderList_GetTypeByIndex(index, &r.type), "cannot read the reader list");
    check(ReaderList_GetSerialByIndex(index, &r.serial), "cannot read the reader list");
    check(ReaderList_GetSerialDescriptionByIndex(index, description), "cannot read the reader list");
    check(ReaderList_GetFTDISerialByIndex(index, &ftdi_serial), "cannot read the reader list");
    check(ReaderList_GetFTDIDescriptionByIndex(index, &ftdi_description), "cannot read the reader list");
    r.description = trimmed(std::string(reinterpret_cast<const char *>(description), sizeof description));
    r.ftdi_serial = ftdi_serial ? ftdi_serial : "";
    r.ftdi_description = ftdi_description ? ftdi_description : "";
    readers.push_back(std::move(r));
  }
  return readers;
}

Reader::Reader(const std::string &choice) {
  const auto number = parse_number(choice, kLargestIndex);
  const bool by_index = number && choice.find_first_not_of("0123456789") == std::string::npos;
  // Index 0 of the list is the first reader that answers, and a serial most often names that one
  // too: opening the first reader costs only the ports before it, a list probes every port.
  if (choice.empty() || (by_index && *number == 0) || !by_index) {
    const VEL_STATUS s = ReaderOpenM(&handle_);
    if (choice.empty() || by_index || (s == VEL_OK && opened_is(handle_, choice))) {
      if (s != VEL_OK) handle_ = nullptr;
      check(s, choice.empty() ? "no reader could be opened" : "cannot open reader " + choice);
      return;
    }
    if (s == VEL_OK) ReaderCloseM(handle_);
    handle_ = nullptr;
    if (s == VEL_READER_OPENING_ERROR) throw Failure(s, "no reader with the serial " + choice);
  }
  const auto readers = list_readers();
  int32_t index = -1;
  if (by_index) {
    index = static_cast<int32_t>(*number);
  } else {
    for (const auto &r : readers)
      if (names(r, choice)) index = r.index;
    if (index < 0) throw Failure(VEL_READER_OPENING_ERROR, "no reader with the serial " + choice);
  }
  VEL_HANDLE handle = nullptr;
  check(ReaderList_OpenByIndex(index, &handle), "cannot open reader " + choice);
  handle_ = handle;
}

Reader::~Reader() {
  if (handle_ != nullptr) ReaderCloseM(handle_);
}

}  // namespace orvex_cli

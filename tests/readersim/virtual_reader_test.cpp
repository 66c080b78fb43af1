// The simulated reader as the host library meets it: through the driver's calls.
#include "readersim/virtual_reader.h"

#include <gtest/gtest.h>

#include "ftd2xx.h"
#include "reader_test_support.h"

namespace readersim {
namespace {

std::string listed_serial(int index) {
  char text[64] = {};
  if (FT_ListDevices(reinterpret_cast<void *>(static_cast<intptr_t>(index)), text,
                     FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER) != FT_OK)
    return "";
  return text;
}

Bytes read_up_to(FT_HANDLE handle, uint32_t count) {
  Bytes out(count);
  uint32_t done = 0;
  EXPECT_EQ(FT_Read(handle, out.data(), count, &done), FT_OK);
  out.resize(done);
  return out;
}

TEST(VirtualReader, ServesTheHostThroughTheDriver) {
  VirtualReader device("SIMTEST1", "Simulated reader");
  ASSERT_EQ(listed_serial(0), "SIMTEST1");  // virtual devices are listed first
  FT_HANDLE handle = nullptr;
  ASSERT_EQ(FT_Open(0, &handle), FT_OK);
  EXPECT_EQ(FT_SetBaudRate(handle, 250000), FT_OK);
  EXPECT_EQ(device.reader()->baud_rate(), 250000u);

  Bytes command = kTypeCommand;
  uint32_t written = 0;
  ASSERT_EQ(FT_Write(handle, command.data(), 7, &written), FT_OK);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(read_up_to(handle, 7), Bytes(kTypeAnswer.begin(), kTypeAnswer.begin() + 7));
  EXPECT_EQ(read_up_to(handle, 10),
            Bytes(kTypeAnswer.begin() + 7, kTypeAnswer.end()));  // short read: time-out

  // A purge drops unread answers; an RTS pulse resets the reader.
  FT_Write(handle, command.data(), 7, &written);
  EXPECT_EQ(FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  EXPECT_EQ(read_up_to(handle, 7), Bytes{});
  EXPECT_EQ(FT_SetRts(handle), FT_OK);
  EXPECT_EQ(FT_ClrRts(handle), FT_OK);
  EXPECT_EQ(device.reader()->reset_count(), 1u);

  // Unplugged, the open handle fails; plugged again, the device is listed with its state kept.
  device.unplug();
  EXPECT_EQ(FT_Write(handle, command.data(), 7, &written), FT_IO_ERROR);
  EXPECT_EQ(FT_Close(handle), FT_OK);
  EXPECT_NE(listed_serial(0), "SIMTEST1");
  device.plug();
  ASSERT_EQ(listed_serial(0), "SIMTEST1");
  ASSERT_EQ(FT_Open(0, &handle), FT_OK);
  FT_Write(handle, command.data(), 7, &written);
  EXPECT_EQ(read_up_to(handle, 12), kTypeAnswer);
  EXPECT_EQ(device.reader()->received().size(), 3u);
  FT_Close(handle);
}

}  // namespace
}  // namespace readersim

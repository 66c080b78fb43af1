// The library through the real serial backend to orvex-readersim behind a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvex/orvex.h"
#include "open_descriptors.h"
#include "simulator_process.h"

TEST(PseudoTerminal, OpenIdentifyAndSeeTheCard) {
  SimulatorProcess sim(READERSIM_EXECUTABLE, {"--card", "21:04A1B2C3"});
  setenv("ORVEX_SERIAL_PORTS", sim.port().c_str(), 1);

  ASSERT_EQ(ReaderOpen(), VEL_OK);
  uint32_t type = 0;
  ASSERT_EQ(GetReaderType(&type), VEL_OK);
  EXPECT_EQ(type, 0x01020304u);
  uint8_t card_type = 0;
  ASSERT_EQ(GetKestraCardType(&card_type), VEL_OK);
  EXPECT_EQ(card_type, 0x21);

  EXPECT_EQ(sim.command("remove").rfind("OK", 0), 0u);
  EXPECT_EQ(GetKestraCardType(&card_type), VEL_NO_CARD);

  // The simulator saw exactly the frames of the open and the three queries.
  const auto log = sim.listing("log");
  ASSERT_GE(log.size(), 4u);
  EXPECT_NE(log[0].find("55 10 AA 00 AA CC 90"), std::string::npos) << log[0];
  EXPECT_NE(log.back().find("55 3C AA 00 00 00"), std::string::npos) << log.back();

  EXPECT_EQ(ReaderClose(), VEL_OK);
  // The simulator keeps serving after the host closed its port.
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  EXPECT_EQ(GetReaderType(&type), VEL_OK);
  EXPECT_EQ(ReaderClose(), VEL_OK);
}

// Reopening over a live record, opening the implicit reader over a handle from ReaderOpenM and
// rebuilding the list with a listed reader open never drop a port: the descriptor count comes back
// to its start, and the reader can be opened again every time.
TEST(PseudoTerminal, ReopenAndRebuildLeaveNoPortOpen) {
  SimulatorProcess sim(READERSIM_EXECUTABLE);
  setenv("ORVEX_SERIAL_PORTS", sim.port().c_str(), 1);
  const size_t start = open_descriptors();
  VEL_HANDLE first = nullptr, second = nullptr;
  ASSERT_EQ(ReaderOpenM(&first), VEL_OK);
  ASSERT_EQ(ReaderOpenM(&second), VEL_OK);
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  ASSERT_EQ(ReaderOpen(), VEL_OK);
  EXPECT_EQ(ReaderClose(), VEL_OK);
  EXPECT_EQ(open_descriptors(), start);

  uint32_t count = 0;
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  ASSERT_EQ(count, 1u);
  VEL_HANDLE listed = nullptr;
  ASSERT_EQ(ReaderList_OpenByIndex(0, &listed), VEL_OK);
  ASSERT_EQ(ReaderList_UpdateAndGetCount(&count), VEL_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(open_descriptors(), start);
  ASSERT_EQ(ReaderOpenM(&first), VEL_OK);
  EXPECT_EQ(ReaderCloseM(first), VEL_OK);
  EXPECT_EQ(open_descriptors(), start);
}

// orvex-probe names every card in the field when there are several, and leaves anticollision off.
TEST(PseudoTerminal, ProbeListsEveryCardInTheField) {
  SimulatorProcess sim(READERSIM_EXECUTABLE,
                       {"--card", "21:04A1B2C3", "--card", "21:04112233", "--card", "44:04515263748596"});
  const std::string command = "ORVEX_SERIAL_PORTS=" + sim.port() + " " ORVEX_PROBE_EXECUTABLE;
  FILE *probe = popen(command.c_str(), "r");
  ASSERT_NE(probe, nullptr);
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, probe) != nullptr) output += buffer;
  ASSERT_EQ(pclose(probe), 0) << output;
  EXPECT_NE(output.find("Cards in field         3\n"
                        "  UID                  04A1B2C3\n"
                        "  UID                  04112233\n"
                        "  UID                  04515263748596\n"),
            std::string::npos)
      << output;
  EXPECT_NE(sim.command("config").find("anticollision=off"), std::string::npos);
}

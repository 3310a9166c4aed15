// The boards' driver fixes these numbers: the adapter library and the simulated driver both take
// them from one header, so a change there would pass every bench test and fail on a real board.
#include "kplatform/PciDriverProtocol.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace platform::pci_driver {
namespace {

TEST(PciDriverProtocolTest, TheDriversNumbersStandAsItDefinesThem) {
  const struct {
    const char* what;
    std::uint32_t value;
    std::uint32_t driver;
  } numbers[] = {
      {"opener count", kIoctlOpenerCount, 0xD8D42080u},
      {"device list", kIoctlDeviceList, 0xD8D42084u},
      {"open", kIoctlOpen, 0xD8D42088u},
      {"close", kIoctlClose, 0xD8D4208Cu},
      {"wait for an interrupt", kIoctlWaitInterrupt, 0xD8D42090u},
      {"interrupt off", kIoctlInterruptOff, 0xD8D42094u},
      {"record bytes", kRecordBytes, 92},
      {"listed devices", kMaxListedDevices, 16},
      {"shared opener bit", kSharedOpenerBit, 0x80000000u},
      {"ids", kOffIds, 0},
      {"driver word", kOffDriverWord, 8},
      {"openers", kOffOpeners, 12},
      {"board kind", kOffBoardKind, 16},
      {"resource count", kOffResourceCount, 20},
      {"resources A", kOffResourceA, 24},
      {"mapped windows", kOffMapped, 44},
      {"resources C", kOffResourceC, 64},
      {"resources", kMaxResources, 5},
  };
  for (const auto& n : numbers) EXPECT_EQ(n.value, n.driver) << n.what;
  // The last resource list ends inside the record.
  EXPECT_LE(kOffResourceC + 4 * kMaxResources, kRecordBytes);
  EXPECT_EQ(std::string(kNtDeviceFile), "\\\\.\\DURORIRctl");
  EXPECT_EQ(std::string(kOlderDeviceFile), "\\\\.\\durorir");
}

}  // namespace
}  // namespace platform::pci_driver

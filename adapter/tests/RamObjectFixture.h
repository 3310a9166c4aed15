// A managed handle on a 64K-word board in a chosen mode, for the adapter-RAM object tests.
#pragma once

#include <vector>

#include "BenchFixture.h"

namespace zevl2::testing {

class RamObjectTest : public BenchTest {
 protected:
  void TearDown() override {
    if (h_) CloseAdapter(h_);
    h_ = nullptr;
    BenchTest::TearDown();
  }
  // Opens board 0 in mode (1 bus controller, 2 remote terminal); the register bits given are
  // set afterwards, which claims the service areas they call for.
  void Open(std::uint32_t mode,
            const std::vector<std::pair<std::uint8_t, std::uint16_t>>& bits = {},
            const std::string& bench = BoardSection(3, kQc430Ids)) {
    ASSERT_TRUE(StartBench(bench));
    h_ = OpenAdapter(0);
    ASSERT_NE(h_, nullptr);
    ASSERT_EQ(SetMode(h_, mode), kOk);
    for (const auto& [reg, mask] : bits) ASSERT_EQ(SetRegisterBits(h_, BitCode(reg, mask), 1), kOk);
  }
  std::uint32_t Ram32(std::uint16_t a) { return ReadRam32(h_, a); }

  AdapterHandle* h_ = nullptr;
};

}  // namespace zevl2::testing

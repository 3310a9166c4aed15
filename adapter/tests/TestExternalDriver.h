// A driver for the external-driver backend, built for the tests over the bench's board models:
// device i is the bench's board i, reached through its registers, RAM and tester memory.
#pragma once

#include <cstdint>
#include <vector>

#include "kbench/BoardModel.h"
#include "zevl2/ExternalBackend.h"

namespace zevl2::testing {

enum class Describe { ByCode, WithModel, Neither };

struct TestDriverLog {
  int opens = 0;
  int closes = 0;
  std::uint32_t lastOpenFlags = 0;
  std::vector<std::uint32_t> reads;  // space << 24 | address, in order
};

// Serves the boards with the model code (ByCode) or its own model record (WithModel).
// failWriteAt: a RAM write to that address answers failWriteError.
const ExternalDriverTable* UseTestDriver(std::vector<kbench::BoardModel*> boards, Describe how,
                                         std::uint32_t modelCode = 0xDEAD);
void FailTestDriverWrite(std::uint32_t ramAddress, std::int32_t error);
TestDriverLog& TestDriver();
// The driver's own model record for WithModel.
const ModelPart& TestDriverModel();

}  // namespace zevl2::testing

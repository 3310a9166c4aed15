// An adapter with a protocol tester on the simulated bench, for the frame tests.
#pragma once

#include <string>
#include <vector>

#include "BenchFixture.h"
#include "TesterDisasm.h"
#include "zevl2/Frames.h"

namespace zevl2::testing {

class FrameBench : public BenchTest {
 protected:
  // Opens board 0 of the bench (a protocol-tester board, with the terminals given) in tester mode.
  bool Open(const std::string& terminals = "") {
    if (!StartBench(BoardSection(3, kQc430Ids) + terminals)) return false;
    h_ = OpenAdapter(0);
    EXPECT_NE(h_, nullptr);
    if (h_ == nullptr) return false;
    EXPECT_EQ(InitTesterMode(h_, 0, 1), kOk);
    frame_ = CreateFrame(h_);
    return frame_ != nullptr;
  }
  void TearDown() override {
    if (frame_) DestroyFrame(frame_);
    if (h_) CloseAdapter(h_);
    BenchTest::TearDown();
  }
  // Adds a message built from the description's arguments; answers its element.
  FrameMessage* Add(std::uint8_t format, std::uint8_t rtA, std::uint8_t saA, std::uint8_t rtB,
                    std::uint16_t saB, std::uint8_t count, const std::uint16_t* data,
                    std::uint16_t sw1, std::uint16_t sw2, std::uint8_t options) {
    MessageDescription d;
    EXPECT_NE(
        MakeMessageDescription(&d, format, rtA, saA, rtB, saB, count, data, sw1, sw2, options, 0),
        nullptr);
    FrameMessage* m = CreateMessage(h_, &d);
    EXPECT_EQ(AppendToFrame(frame_, m), kOk);
    DestroyMessage(m);
    return GetFrameElement(frame_, GetFrameSize(frame_) - 1);
  }
  void AddElement(FrameMessage* m) {
    EXPECT_EQ(AppendToFrame(frame_, m), kOk);
    DestroyMessage(m);
  }
  // The compiled program, one line per entry.
  std::vector<std::string> Listing() {
    std::vector<std::uint16_t> words;
    const std::uint32_t start = ReadRegister(h_, 4);
    for (std::uint32_t a = start; a < start + 0x4000; ++a) {
      words.push_back(ReadTesterRam(h_, a));
      if (words.back() == 0xFFC0) break;
    }
    return kestrin::tools::DisassembleTester(words, start);
  }
  std::int32_t Start() {
    if (CompileFrame(frame_, 3000) == nullptr) return GetLastErrorCode();
    if (WriteCommandRegister(h_, 2) != kOk) return GetLastErrorCode();
    return WaitFrameDone(h_);
  }

  AdapterHandle* h_ = nullptr;
  FrameList* frame_ = nullptr;
};

}  // namespace zevl2::testing

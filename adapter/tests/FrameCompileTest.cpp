// Golden compile tests: frames compile to the expected tester program, read back from tester
// memory through the disassembler.
#include "FrameFixture.h"

namespace zevl2::testing {
namespace {

using Lines = std::vector<std::string>;

class FrameCompile : public FrameBench {};

TEST_F(FrameCompile, EachMessageFormat) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0x1111, 0x2222};
  Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0x40);          // to the terminal
  Add(2, 1, 2, 0, 0, 2, nullptr, 0x0800, 0xFFFF, 0xC0);       // from the terminal, channel B
  Add(3, 2, 3, 1, 4, 1, nullptr, 0x1000, 0x0800, 0x40);       // terminal 2 to terminal 1
  Add(4, 1, 0, 1, 0, 0, nullptr, 0x0800, 0xFFFF, 0x40);       // synchronize
  Add(5, 1, 0, 17, 0x55, 0, nullptr, 0xFFFF, 0x0800, 0x40);   // synchronize with data
  Add(6, 1, 0, 16, 0, 0, data, 0x0800, 0xFFFF, 0x40);         // transmit vector word
  Add(9, 0, 2, 0, 0, 1, data, 0xFFFF, 0xFFFF, 0x40);          // broadcast
  Add(11, 2, 3, 0, 5, 1, nullptr, 0x1000, 0xFFFF, 0x40);      // broadcast from terminal 2
  Add(12, 0, 0, 1, 0, 0, nullptr, 0xFFFF, 0xFFFF, 0x40);      // broadcast synchronize
  Add(13, 0, 0, 17, 0x66, 0, nullptr, 0xFFFF, 0xFFFF, 0x40);  // ... with data
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  const Lines expected = {
      "0000 word 0218 A cmd  gap 8 value 0842",
      "0002 word 0012 A data gap 0 value 1111",
      "0004 word 0012 A data gap 0 value 2222",
      "0006 wait 0007 window 136 result 0008",
      "0009 word 021C B cmd  gap 8 value 0C42",
      "000B wait 0007 window 296 result 000D",
      "000E word 0218 A cmd  gap 8 value 0881",
      "0010 word 001A A cmd  gap 0 value 1461",
      "0012 wait 0007 window 296 result 0014",
      "0015 word 0218 A cmd  gap 8 value 0C01",
      "0017 wait 0007 window 136 result 0019",
      "001A word 0218 A cmd  gap 8 value 0811",
      "001C word 0012 A data gap 0 value 0055",
      "001E wait 0007 window 136 result 0020",
      "0021 word 0218 A cmd  gap 8 value 0C10",
      "0023 wait 0007 window 216 result 0025",
      "0026 word 0218 A cmd  gap 8 value F841",
      "0028 word 0012 A data gap 0 value 1111",
      "002A word 0218 A cmd  gap 8 value F8A1",
      "002C word 001A A cmd  gap 0 value 1461",
      "002E wait 0007 window 216 result 0030",
      "0031 word 0218 A cmd  gap 8 value FC01",
      "0033 word 0218 A cmd  gap 8 value F811",
      "0035 word 0012 A data gap 0 value 0066",
      "0037 end",
  };
  EXPECT_EQ(Listing(), expected);
  // Each wait's result word is where read-back looks for its answer.
  EXPECT_EQ(GetFrameElement(frame_, 0)->slots[3].resultAddress, 0x08u);
  EXPECT_EQ(GetFrameElement(frame_, 2)->slots[2].resultAddress, 0x14u);
}

TEST_F(FrameCompile, PausesControlEntriesAndTheEmptyFrame) {
  ASSERT_TRUE(Open());
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(Listing(), Lines{"0000 end"});
  AddElement(CreateControlEntry(h_, 7, 20));
  AddElement(CreateControlEntry(h_, 1, 0));
  AddElement(CreateControlEntry(h_, 3, 5));
  AddElement(CreateControlEntry(h_, 32, 0));
  AddElement(CreateControlEntry(h_, 0xFFC0, 0));
  EXPECT_EQ(CreateControlEntry(h_, 2, 0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(Listing(), (Lines{"0000 wait 0007 window 20 result 0002", "0003 wait 0011 result 0004",
                              "0005 ctrl 0013 value 0005", "0007 ctrl 0030 value 0000",
                              "0009 stop FFD0 value 0000", "000B end"}));
}

TEST_F(FrameCompile, HandMadeMessageWaitsWithTheCompileArgument) {
  ASSERT_TRUE(Open());
  FrameMessage* m = CreateBlankMessage(h_, 0x40);
  ASSERT_EQ(SetWordMode(m, 33, 1, 0x0C42), kOk);
  ASSERT_EQ(SetWordMode(m, 35, 3, 0x0800), kOk);
  ASSERT_EQ(SetWordMode(m, 0, 3, 0x0200), kOk);
  ASSERT_EQ(SetWordMode(m, 1, 3, 0x0201), kOk);
  EXPECT_EQ(SetWordMode(m, 3, 3, 0), kErrBadArgument);  // data words come in order
  AddElement(m);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(Listing(), (Lines{"0000 word 001A A cmd  gap 0 value 0C42",
                              "0002 wait 0007 window 12000 result 0004", "0005 end"}));
  ASSERT_NE(CompileFrame(frame_, 0), nullptr);
  EXPECT_EQ(Listing(), (Lines{"0000 word 001A A cmd  gap 0 value 0C42",
                              "0002 wait 0001 result 0003", "0004 end"}));
}

TEST_F(FrameCompile, InjectedErrorsAndGapsBecomeTheWordsCodeAndParameter) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0x1111, 0x2222};
  FrameMessage* m = Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0xC0);
  const WordControl inject = {33, 0, 0x50, 0x4626};  // parity inverted in CW1
  ASSERT_NE(SetWordControlRecord(m, &inject), nullptr);
  const WordControl skip = {1, 0, 0x50, (2 * 5 + 6) | 0x8600};  // bit 5 of data word 1
  ASSERT_NE(SetWordControlRecord(m, &skip), nullptr);
  const WordControl gap = {0, 40, 0x80, 0xC000};  // 10 us before data word 0
  ASSERT_NE(SetWordControlRecord(m, &gap), nullptr);
  const WordControl sync = {36, 0, 0x88, 0xC000};  // toggled sync on a waited word
  ASSERT_NE(SetWordControlRecord(m, &sync), nullptr);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(Listing(), (Lines{"0000 word 020C B cmd  gap 8 value 0842 param 4626",
                              "0003 word 0A16 B data gap 40 value 1111",
                              "0005 word 0006 B data gap 0 value 2222 param 8610",
                              // a waited word whose code no longer names a wait waits with
                              // the compile argument
                              "0008 wait 0007 window 12000 result 000A", "000B end"}));
}

TEST_F(FrameCompile, GapsBeyondTheTimeFieldAreRefusedNotWrapped) {
  ASSERT_TRUE(Open());
  FrameMessage* m = Add(1, 1, 2, 0, 0, 1, nullptr, 0xFFFF, 0x0800, 0x40);
  EXPECT_NE(SetWordControl(m, 0, 1023, 0x80, 0xC000), nullptr);
  EXPECT_EQ(SetWordControl(m, 0, 1024, 0x80, 0xC000), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(SetWordControl(m, 0, 2048, 0x80, 0xC000), nullptr);
  EXPECT_EQ(GetWordGap(frame_, 0, 0), 1023 / 2);
}

TEST_F(FrameCompile, OverlaidMessageInterleavesWithTheOneBefore) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0x1111, 0x2222};
  Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0x40);  // channel A
  Add(1, 1, 3, 0, 0, 1, data, 0xFFFF, 0x0800, 0xC0);  // channel B, 30 us later
  EXPECT_EQ(CanOverlayMessage(frame_, 1), 1);
  EXPECT_EQ(CanOverlayMessage(frame_, 0), 0);
  ASSERT_EQ(SetMessageOverlay(frame_, 1, 30.0f), kOk);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(
      Listing(),
      (Lines{"0000 word 0018 A cmd  gap 0 value 0842", "0002 word 0012 A data gap 0 value 1111",
             "0004 word 079C B cmd  gap 30 value 0861",  // 20 + 2.5 + 7.5 us
             "0006 word 0012 A data gap 0 value 2222", "0008 word 0016 B data gap 0 value 1111",
             "000A wait 0007 window 12000 result 000C", "000D wait 0007 window 12000 result 000F",
             "0010 end"}));
  // The overlaid messages' answers are read where their waits' result words are.
  EXPECT_EQ(GetFrameElement(frame_, 0)->slots[3].resultAddress, 0x0Cu);
  EXPECT_EQ(GetFrameElement(frame_, 1)->slots[3].resultAddress, 0x0Fu);
  // Two messages on one channel cannot overlay.
  Add(1, 1, 4, 0, 0, 1, data, 0xFFFF, 0x0800, 0xC0);
  EXPECT_EQ(SetMessageOverlay(frame_, 2, 10.0f), kErrOverlay);
}

TEST_F(FrameCompile, AProgramThatDoesNotFitIsNotStarted) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[32] = {};
  Add(1, 1, 2, 0, 0, 32, data, 0xFFFF, 0x0800, 0x40);
  ASSERT_EQ(WriteRegister(h_, 4, 0xFFF0), kOk);
  EXPECT_EQ(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrRange);
  EXPECT_EQ(ReadTesterRam(h_, 0xFFF0), 0);  // nothing written
}

}  // namespace
}  // namespace zevl2::testing

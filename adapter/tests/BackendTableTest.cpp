// One table of register, RAM and frame work run against each backend over the same simulated
// bench: the PCI board through the driver, a USB adapter through the bridge library, and the
// PCI board again through a test driver of the external-driver backend. What the adapter does
// must not depend on the path to it; where the model lacks something, each backend refuses it
// alike.
#include <functional>

#include "TestExternalDriver.h"
#include "UsbFixture.h"
#include "zevl2/Frames.h"

namespace zevl2::testing {
namespace {

struct Path {
  const char* name;
  int globalIndex;               // PCI board 0, USB adapter 1, external device 2
  // The frame test also branches on this value: anything but kOk means that compiling a frame must
  // fail.
  std::int32_t testerModeError;  // InitTesterMode's answer: 0 where the model has a tester
};

// The case's name in test listings, where its bytes (addresses among them) would stand.
void PrintTo(const Path& c, std::ostream* os) { *os << c.name; }

// The indexes depend on what SetUp starts and registers. The PCI and external rows reach the same
// board model, while the USB row has a board of its own.
const Path kPaths[] = {
    {"PCI", 0, kOk},
    {"USB", 1, kErrMode},
    {"external", 2, kOk},
};

class BackendTable : public UsbBench, public ::testing::WithParamInterface<Path> {
 protected:
  // The same bench is set up for all three paths, and just the index that is opened differs. The
  // test driver and its backend are put in place before OpenAdapter, since the third path opens
  // the external device.
  void SetUp() override {
    UsbBench::SetUp();
    ASSERT_TRUE(StartUsb(UsbSection("T1") + "[terminal]\naddress = 1\n"));
    UseTestDriver({&Board(0)}, Describe::ByCode);
    ASSERT_EQ(RegisterBackendByType(11), kOk);
    h_ = OpenAdapter(GetParam().globalIndex);
    ASSERT_NE(h_, nullptr) << GetLastErrorCode();
  }
  // Goes in reverse order of creation: the frame was made from the handle, and the handle belongs
  // to the running bench. The null checks matter because an ASSERT in SetUp or in a test may stop
  // before either exists. Taking the external driver out last keeps it from reaching the next
  // test.
  void TearDown() override {
    if (frame_) DestroyFrame(frame_);
    if (h_) CloseAdapter(h_);
    UsbBench::TearDown();
    SetExternalDriver(nullptr);
  }
  // Gives the board model behind the opened path, so a test can check what arrived without going
  // through the library.
  kbench::BoardModel& Adapter() { return GetParam().globalIndex == 1 ? UsbBoard(0) : Board(0); }

  AdapterHandle* h_ = nullptr;
  FrameList* frame_ = nullptr;
};

TEST_P(BackendTable, RegistersAndRamReadAndWriteAlike) {
  kbench::BoardModel& board = Adapter();
  std::uint16_t out[150];
  // The values rise by 7 from 0x4000 to 0x4413, so no two are equal and a packet that lands in the
  // wrong place shows up.
  for (int k = 0; k < 150; ++k) out[k] = static_cast<std::uint16_t>(0x4000 + 7 * k);
  std::uint16_t in[150] = {};
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"register write and read",
       [&] {
         EXPECT_EQ(WriteRegister(h_, 4, 0x0456), kOk);
         EXPECT_EQ(board.ReadRegister(4), 0x0456);
         board.SetRegister(5, 0x0A0B);
         EXPECT_EQ(ReadRegister(h_, 5), 0x0A0B);
       }},
      {"registers 254 and 255 stay in the handle",
       [&] {
         EXPECT_EQ(WriteRegister(h_, 254, 0x1234), kOk);
         EXPECT_EQ(ReadRegister(h_, 254), 0x1234);
       }},
      {"block write and read over several packets",
       [&] {
         // 150 words exceed the 62 of one USB packet, so on that path the transfer is a chain of
         // 62, 62 and 26 words.
         EXPECT_EQ(WriteRamBlock(h_, 0x0300, out, 150), kOk);
         EXPECT_EQ(board.ReadRam(0x0300 + 149), out[149]);
         EXPECT_EQ(ReadRamBlock(h_, 0x0300, in, 150), kOk);
         // A failed ASSERT leaves just this lambda; the steps after it still run.
         for (int k = 0; k < 150; ++k) ASSERT_EQ(in[k], out[k]) << k;
       }},
      {"32-bit word, low half first",
       [&] {
         EXPECT_EQ(WriteRam32(h_, 0x0010, 0x89ABCDEFu), kOk);
         EXPECT_EQ(board.ReadRam(0x10), 0xCDEF);
         EXPECT_EQ(board.ReadRam(0x11), 0x89AB);
         EXPECT_EQ(ReadRam32(h_, 0x0010), 0x89ABCDEFu);
       }},
      {"fill",
       [&] {
         // On the USB path 70 words take two packets, 62 and 8. The last word filled is at offset
         // 69, and offset 70 must not have the value.
         EXPECT_EQ(FillRam(h_, 0x0500, 0x3C3C, 70), kOk);
         EXPECT_EQ(board.ReadRam(0x0500), 0x3C3C);
         EXPECT_EQ(board.ReadRam(0x0500 + 69), 0x3C3C);
         EXPECT_NE(board.ReadRam(0x0500 + 70), 0x3C3C);
       }},
      {"ring read across the ring's end",
       [&] {
         std::uint16_t ring[6] = {};
         std::uint16_t next = 0;
         // The ring of 8 words holds 1 to 8 at 0x100 to 0x107. Reading six words from 0x105 gives
         // 6, 7, 8, then goes on at the base with 1, 2, 3 and leaves 0x103 as the next address.
         for (int k = 0; k < 8; ++k) board.WriteRam(0x0100 + k, static_cast<std::uint16_t>(k + 1));
         EXPECT_EQ(ReadRamRing(h_, 0x0105, ring, 6, 8, &next), kOk);
         EXPECT_EQ(next, 0x0103);
         const std::uint16_t expected[6] = {6, 7, 8, 1, 2, 3};
         for (int k = 0; k < 6; ++k) EXPECT_EQ(ring[k], expected[k]) << k;
       }},
      {"beyond the RAM is refused before the adapter sees it",
       [&] {
         // Derived from the handle because the models differ in RAM size. Two words from this
         // address run exactly one past the end.
         const auto last = static_cast<std::uint16_t>(h_->ramSize - 1);
         EXPECT_EQ(ReadRamBlock(h_, last, in, 2), kErrRange);
         EXPECT_EQ(WriteRam32(h_, last, 0xFFFFFFFFu), kErrRange);
         // Had the low half been written before the refusal, the last word would now be 0xFFFF.
         EXPECT_NE(board.ReadRam(last), 0xFFFF);
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.run();
  }
}

TEST_P(BackendTable, AFrameRunsAndReadsBackAlikeWhereTheModelHasATester) {
  ASSERT_EQ(InitTesterMode(h_, 0, 1), GetParam().testerModeError);
  // Stored in the fixture and not in a local variable, so TearDown destroys the frame even when an
  // ASSERT ends the test early.
  frame_ = CreateFrame(h_);
  ASSERT_NE(frame_, nullptr);
  const std::uint16_t data[3] = {0x1111, 0x2222, 0x3333};
  MessageDescription receive, transmit;
  ASSERT_NE(MakeMessageDescription(&receive, 1, 1, 2, 0, 0, 3, data, 0xFFFF, 0x0800, 0x40, 0),
            nullptr);
  ASSERT_NE(MakeMessageDescription(&transmit, 2, 1, 2, 0, 0, 3, data, 0x0800, 0xFFFF, 0x40, 0),
            nullptr);
  ASSERT_EQ(AddMessageToFrame(frame_, &receive, nullptr), kOk);
  ASSERT_EQ(AddMessageToFrame(frame_, &transmit, nullptr), kOk);
  // Creating the frame and adding messages succeed on each path; compiling is the first step that
  // a model without a tester refuses.
  FrameList* compiled = CompileFrame(frame_, 3000);
  if (GetParam().testerModeError != kOk) {
    // No tester memory behind the adapter: nothing is compiled or started.
    EXPECT_EQ(compiled, nullptr);
    EXPECT_EQ(GetLastErrorCode(), kErrNotSupported);
    return;
  }
  ASSERT_NE(compiled, nullptr) << GetLastErrorCode();
  // The order matters: the frame is compiled, then started by the command register, and its
  // results are read after WaitFrameDone has returned.
  ASSERT_EQ(WriteCommandRegister(h_, 2), kOk);
  ASSERT_EQ(WaitFrameDone(h_), kOk);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(GetMessageResult(frame_, i, nullptr, nullptr, nullptr, 0), 0) << i;
  }
  MessageDescription received;
  // Index 1 is the transmit message, the second one added. Its status word and data words must
  // come back as they were given in its description.
  ASSERT_EQ(GetMessageResult(frame_, 1, nullptr, &received, nullptr, 0), 0);
  EXPECT_EQ(received.statusWord1, 0x0800);
  EXPECT_EQ(received.dataWords[0], 0x1111);
  EXPECT_EQ(received.dataWords[2], 0x3333);
}

INSTANTIATE_TEST_SUITE_P(Paths, BackendTable, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<Path>& path) {
                           // Just "external" is replaced, to match the capitals of the other two
                           // names; those are used as they stand.
                           return std::string(path.param.name) == "external" ? "External"
                                                                             : path.param.name;
                         });

}  // namespace
}  // namespace zevl2::testing

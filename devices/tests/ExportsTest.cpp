// The exports as the program binds and calls them, on simulated benches.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DeviceLibrary.h"
#include "ResultCompute.h"
#include "kbench/Bench.h"
#include "kplatform/MessageBox.h"

namespace devices::testing {
namespace {

class ExportsTest : public DeviceLibraryTest {};

TEST_F(ExportsTest, IdentityExports) {
  ASSERT_TRUE(Load(Board()));
  EXPECT_EQ(lib.GetPassword(), 0x4B455354);  // the library's fixed identity, "KEST"
  EXPECT_STREQ(lib.GetLibraryDescription(),
               "Библиотека ZEVL2 с поддержкой протокольного тестера (простого)");
  EXPECT_TRUE(lib.ResetDevice(3));

  struct Case {
    std::uint32_t code;
    bool served;
  };
  const Case cases[] = {
      {0x00140101, true},  {0x0014F101, true},  {0x0014A101, true},  {0xFE140101, true},
      {0x00150101, false}, {0x00140102, false}, {0x00140201, false}, {0x00000101, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib.CheckSignature(c.code), c.served) << std::hex << c.code;
    EXPECT_EQ(lib.GetNumberDevices(c.code), c.served ? 1 : 0) << std::hex << c.code;
    if (!c.served) {
      EXPECT_EQ(lib.OpenDevice(c.code, 0), -1) << std::hex << c.code;
    }
  }
}

// Only boards of kind 2 and 3 count and open; kind 1 (USB) and kind 4 are passed over.
TEST_F(ExportsTest, CountsAndOpensPciTesterBoardsOnly) {
  ASSERT_TRUE(Load(Board(1) + Board(3) + Board(4) + Board(2)));
  EXPECT_EQ(lib.GetNumberDevices(kTester), 2);
  EXPECT_EQ(lib.OpenDevice(kTester, 0), 0);
  EXPECT_EQ(lib.OpenDevice(kTester, 0), 1);
  EXPECT_EQ(lib.OpenDevice(kTester, 0), -1) << "no free board is left";
  EXPECT_TRUE(lib.CloseDevice(0));
  EXPECT_EQ(lib.OpenDevice(kTester, 0), 0) << "the closed slot and its board are free again";
}

TEST_F(ExportsTest, NoBoardMeansNoDevice) {
  ASSERT_TRUE(Load(""));
  EXPECT_EQ(lib.GetNumberDevices(kTester), 0);
  EXPECT_EQ(lib.OpenDevice(kTester, 0), -1);
}

TEST_F(ExportsTest, BoardHeldByAnotherProgramDoesNotOpen) {
  ASSERT_TRUE(Load(Board(3, "held_elsewhere = 1")));
  EXPECT_EQ(lib.OpenDevice(kTester, 0), -1);
}

TEST_F(ExportsTest, CloseDeviceRange) {
  ASSERT_TRUE(Load(Board()));
  EXPECT_FALSE(lib.CloseDevice(8));
  EXPECT_FALSE(lib.CloseDevice(-1));
  EXPECT_TRUE(lib.CloseDevice(5)) << "a closed slot closes again without effect";
}

TEST_F(ExportsTest, StatusQueryOnOpenAndClosedSlots) {
  ASSERT_TRUE(Load(Board()));
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 0);
  for (int slot : {0, 3}) {
    CommandRecord r = Command(250, slot);
    r.VALUE.Int = 9;
    r.name = "old";
    r.libStatus = 77;
    ASSERT_TRUE(Execute(r));
    EXPECT_EQ(r.buff.Peek(1), 1);
    EXPECT_EQ(r.buff.Peek(2), slot == 0 ? 1 : 0);
    EXPECT_EQ(r.buff.Peek(3), 0);
    EXPECT_GE(r.buff.Count(), 4);
    EXPECT_EQ(r.VALUE.Int, 0);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.libStatus, 77) << "the status query leaves the library status alone";
  }
}

TEST_F(ExportsTest, SelectionMarksOnlyTheAddressedSlot) {
  ASSERT_TRUE(Load(Board() + Board()));
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 0);
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 1);
  const auto selected = [&](int slot) {
    CommandRecord q = Command(250, slot);
    Execute(q);
    return q.buff.Peek(3);
  };
  CommandRecord r = Command(251, 1);
  r.buff.At(1) = 1;
  ASSERT_TRUE(Execute(r));
  EXPECT_EQ(selected(0), 0);
  EXPECT_EQ(selected(1), 1);
  r = Command(251, 0);
  r.buff.At(1) = 1;
  ASSERT_TRUE(Execute(r));
  EXPECT_EQ(selected(0), 1);
  EXPECT_EQ(selected(1), 0);
  // Addressed to a closed slot: every flag is cleared, the closed slot refuses the rest.
  r = Command(251, 5);
  r.buff.At(1) = 1;
  EXPECT_FALSE(Execute(r));
  EXPECT_EQ(selected(0), 0);
  EXPECT_EQ(selected(5), 0);
  // Other selection words.
  r = Command(251, 0);
  r.buff.At(1) = 7;
  ASSERT_TRUE(Execute(r));
  EXPECT_EQ(r.VALUE.Int, 1);
  r = Command(251, 0);
  r.buff.At(1) = 2;
  ASSERT_TRUE(Execute(r));
  EXPECT_EQ(r.VALUE.Int, 0);
}

// Only word 1 = 1 moves the selection; 0 sets the configuration register instead, 2 and 3 do
// nothing at all, and every other value is answered with VALUE int 1. The selection is never
// cleared by them: slot 1 stays the selected one throughout.
TEST_F(ExportsTest, SelectionWordsOtherThanMarkKeepTheSelection) {
  ASSERT_TRUE(Load(Board() + Board()));
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 0);
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 1);
  kbench::BoardModel* board = kbench::Bench::Instance().Board(0);
  ASSERT_NE(board, nullptr);
  const auto selected = [&](int slot) {
    CommandRecord q = Command(250, slot);
    Execute(q);
    return q.buff.Peek(3);
  };
  CommandRecord mark = Command(251, 1);
  mark.buff.At(1) = 1;
  ASSERT_TRUE(Execute(mark));
  ASSERT_EQ(selected(1), 1);

  // Bit 0 of the register is the board's own, so a host write of 1 shows as 0x0001 only
  // while the board holds that bit set.
  constexpr std::uint16_t kConfig = 0x5001;
  struct Case {
    std::uint16_t word1;
    std::int32_t value;    // VALUE int afterwards (9 before)
    std::uint16_t config;  // register 1 afterwards
  };
  const Case cases[] = {{0, 9, 1},       {2, 9, kConfig},      {3, 9, kConfig},     {4, 1, kConfig},
                        {7, 1, kConfig}, {0x0101, 1, kConfig}, {0xFFFF, 1, kConfig}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word1);
    board->SetRegister(1, kConfig);
    for (int slot : {0, 1}) {
      CommandRecord r = Command(251, slot);
      r.buff.At(1) = c.word1;
      r.VALUE.Int = 9;
      ASSERT_TRUE(Execute(r));
      EXPECT_EQ(r.VALUE.Int, c.value) << "slot " << slot;
      EXPECT_EQ(selected(0), 0) << "slot " << slot;
      EXPECT_EQ(selected(1), 1) << "slot " << slot;
    }
    EXPECT_EQ(board->ReadRegister(1), c.config);
  }
}

// A refused record is left exactly as it came, and the saved error stays what the last
// dispatched command left.
TEST_F(ExportsTest, RefusalsTouchNeitherRecordNorSavedError) {
  ASSERT_TRUE(Load(Board()));
  ASSERT_EQ(lib.OpenDevice(kTester, 0), 0);
  ASSERT_EQ(lib.OpenDevice(kTester, 0), -1);  // the board is ours already: an adapter error
  CommandRecord closed = Command(0, 1);
  EXPECT_FALSE(Execute(closed));
  const std::int32_t saved = lib.GetLibLastError();
  ASSERT_NE(saved, 0) << "the failed open should have left an error to save";

  CommandRecord good = Command(0, 0);
  good.buff.At(4) = 0x1234;
  good.name = "n";
  good.libStatus = 55;
  CommandRecord badSlotHigh = good;
  badSlotHigh.id = 8;
  CommandRecord badSlotLow = good;
  badSlotLow.id = -1;
  CommandRecord badSignature = good;
  badSignature.SetCommand(good.command + 1);  // sub-kind 1, kind 2
  CommandRecord badQualifier = good;
  badQualifier.SetCommand(good.command ^ 0x00010000u);
  for (CommandRecord* r : {&badSlotHigh, &badSlotLow, &badSignature, &badQualifier}) {
    const CommandRecord before = *r;
    EXPECT_FALSE(Execute(*r));
    EXPECT_TRUE(SameRecord(*r, before));
    EXPECT_EQ(lib.GetLibLastError(), saved);
  }
  // A dispatched command writes the library status field and saves the error anew.
  ASSERT_TRUE(Execute(good));
  EXPECT_EQ(good.libStatus, 0);
}

TEST_F(ExportsTest, ClosedSlotRefusesEveryCommandButTheStatusQuery) {
  ASSERT_TRUE(Load(Board()));
  for (int code : {0, 1, 8, 9, 13, 67, 254}) {
    CommandRecord r = Command(code, 2);
    r.buff.At(0) = 0xFFFF;
    r.dop_name = "PAUSE-12";
    const CommandRecord before = r;
    EXPECT_FALSE(Execute(r)) << code;
    r.libStatus = before.libStatus;
    EXPECT_TRUE(SameRecord(r, before)) << code;
  }
}

// The program never unloads the library: the slots and the adapter library are stopped at the
// process's end, before the driver they talk to goes away.
TEST_F(ExportsTest, ProcessEndsCleanlyWithTheLibraryStillLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, as the program's is
  EXPECT_EXIT(
      {
        const bool opened = Load(Board(), false) && lib.OpenDevice(kTester, 0) == 0;
        std::error_code ignored;
        std::filesystem::remove_all(workFolder, ignored);
        std::exit(opened ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The program's own teardown may close its devices after the library has stopped (its registry
// is destroyed last): the calls answer false instead of reaching destroyed slots.
TEST_F(ExportsTest, CloseAfterTheLibraryStoppedAtProcessEndIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct CloseAtExit {
          Exports* exports = nullptr;
          ~CloseAtExit() {
            if (exports && exports->CloseDevice) exports->CloseDevice(0);
          }
        };
        static CloseAtExit closer;  // built before the library, so destroyed after it stopped
        const bool opened = Load(Board(), false) && lib.OpenDevice(kTester, 0) == 0;
        closer.exports = &lib;
        std::error_code ignored;
        std::filesystem::remove_all(workFolder, ignored);
        std::exit(opened ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without a driver the adapter library does not start: the box, then no device at all.
TEST_F(ExportsTest, NoDriverShowsTheStartFailureBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("KESTRIN_BENCH_LIB", "/nonexistent/libkbench.so", 1);
        platform::ScriptedPresenter boxes;
        int code = 0;
        if (!Load(Board(), false)) code = 3;
        if (code == 0 && lib.GetNumberDevices(kTester) != 0) code = 4;
        if (code == 0 && lib.OpenDevice(kTester, 0) != -1) code = 5;
        if (code == 0 && boxes.Count() != 1) code = 6;
        if (code == 0 && (boxes.Shown()[0].text != "REDUVOZ DON'T STARTUP" ||
                          boxes.Shown()[0].caption != "veskdevices.dll" ||
                          platform::IconOf(boxes.Shown()[0].type) != platform::BoxIcon::Error)) {
          code = 7;
        }
        std::error_code ignored;
        std::filesystem::remove_all(workFolder, ignored);
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

// The guard the export puts around every dispatched command.
TEST(CommandGuard, ExceptionGivesTheBoxAndAnswersTrue) {
  platform::ScriptedPresenter boxes;
  EXPECT_TRUE(RunGuarded([]() -> bool { throw std::runtime_error("inside a command"); }));
  EXPECT_TRUE(RunGuarded([]() -> bool { throw 7; }));
  EXPECT_FALSE(RunGuarded([] { return false; }));
  ASSERT_EQ(boxes.Count(), 2u);
  const auto shown = boxes.Shown();
  EXPECT_EQ(shown[0].text, "Exception!!!");
  EXPECT_EQ(shown[0].caption, "veskdevices.dll");
  EXPECT_EQ(platform::IconOf(shown[0].type), platform::BoxIcon::Warning);
}

}  // namespace
}  // namespace devices::testing

// The simulated bench as the adapter library meets it: bench file, board model and driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/SimDriver.h"
#include "kbench/Bench.h"
#include "kbench/TerminalConfig.h"
#include "kbench/UsbLink.h"
#include "kplatform/D2xx.h"
#include "kplatform/DeviceIo.h"
#include "kplatform/LastError.h"
#include "kplatform/MemoryWindow.h"
#include "kplatform/NamedEvent.h"

extern "C" int KestrinBenchReload(const char* benchFile);
extern "C" int KestrinBenchProblems(char* buffer, int size);
extern "C" int KestrinBenchDescription(char* buffer, int size);
extern "C" platform::d2xx::Status FT_CreateDeviceInfoList(std::uint32_t* count);
extern "C" platform::d2xx::Status FT_GetDeviceInfoList(platform::d2xx::DeviceListNode* nodes,
                                                       std::uint32_t* count);
extern "C" platform::d2xx::Status FT_Open(int index, platform::d2xx::Handle* handle);
extern "C" platform::d2xx::Status FT_Close(platform::d2xx::Handle handle);
extern "C" platform::d2xx::Status FT_Write(platform::d2xx::Handle handle, const void* buffer,
                                           std::uint32_t toWrite, std::uint32_t* written);
extern "C" platform::d2xx::Status FT_GetQueueStatus(platform::d2xx::Handle handle,
                                                    std::uint32_t* queued);

namespace kbench {
namespace {

TEST(BenchFile, KeepsEverySectionAndReadsBoards) {
  const BenchFile file = ParseBenchText(
      "; two boards\n"
      "[board 1]\n"
      "kind = 1\n"
      "ids = 0x5A17, 0x0155, 0x5A17, 8   ; a comment\n"
      "[terminal]\n"
      "address = 5\n"
      "[board 2]\n"
      "Kind = 3\n"
      "rt.busy = 1\n"
      "bad line\n");
  ASSERT_EQ(file.sections.size(), 3u);
  EXPECT_EQ(file.problems, (std::vector<BenchProblem>{{10, "", "нет знака \"=\" в \"bad line\""}}));
  const BenchConfig config = BenchConfigFromFile(file);
  // A key no module reads is kept as written, and named.
  EXPECT_EQ(config.problems.back(), (BenchProblem{9, "rt.busy", "неизвестный ключ"}));
  ASSERT_EQ(config.boards.size(), 2u);
  EXPECT_EQ(config.boards[0].identity.kind, 1);
  EXPECT_EQ(config.boards[0].identity.ids[1], 0x0155);
  EXPECT_EQ(config.boards[0].identity.ids[3], 8);
  EXPECT_EQ(config.boards[0].geometry.testerWords, 0u);
  ASSERT_EQ(config.boards[0].attached.size(), 1u);
  EXPECT_EQ(*config.boards[0].attached[0].Find("address"), "5");
  EXPECT_EQ(config.boards[1].identity.kind, 3);
  EXPECT_EQ(*config.boards[1].section.Find("rt.busy"), "1");
  EXPECT_EQ(config.boards[1].geometry.testerWords, 0x10000u);
}

TEST(BenchFile, RefusesValuesOutOfRange) {
  const BenchConfig config = BenchConfigFromFile(
      ParseBenchText("[board]\nkind = 9\nids = 1, 2, 3\nram_words = 0x7FFFFFFF\n"));
  ASSERT_EQ(config.boards.size(), 1u);
  EXPECT_EQ(config.boards[0].identity.kind, 3);  // the default stays
  EXPECT_EQ(config.problems.size(), 3u);
  EXPECT_LE(config.boards[0].geometry.ramWords, 0x40000u);
}

TEST(BenchFile, BoardsPastTheLimitAreNotBuiltAndTheProblemNamesTheLimit) {
  std::string text;
  for (std::size_t i = 0; i < kMaxBoards + 1000; ++i) {
    text += "[board " + std::to_string(i) + "]\nkind = 3\n[terminal]\naddress = 2\n";
  }
  const BenchConfig config = BenchConfigFromFile(ParseBenchText(text));
  ASSERT_EQ(config.boards.size(), kMaxBoards);
  EXPECT_EQ(config.boards.back().section.name, "board " + std::to_string(kMaxBoards - 1));
  EXPECT_EQ(config.boards.back().attached.size(), 1u);
  ASSERT_EQ(config.problems.size(), 1u);
  EXPECT_EQ(config.problems[0],
            (BenchProblem{static_cast<int>(4 * kMaxBoards + 1), "",
                          "раздел [board " + std::to_string(kMaxBoards) +
                              "] и платы после него не построены: на стенде не более 16 плат"}));
}

TEST(BenchFile, UsbAdaptersStandBesideTheBoardsWithWhatFollowsThem) {
  const BenchConfig config = BenchConfigFromFile(
      ParseBenchText("[board]\nkind = 3\n"
                     "[usb]\nserial = A1\nlink_percent = 250\n[terminal]\naddress = 4\n"
                     "[usb 2]\nlink_percent = lots\n"
                     "[usb 3]\nserial = 0123456789ABCDEFGH\n"
                     "[terminal]\naddress = 6\n"));
  ASSERT_EQ(config.boards.size(), 1u);
  EXPECT_TRUE(config.boards[0].attached.empty());
  ASSERT_EQ(config.usbAdapters.size(), 3u);
  const UsbAdapterConfig& a1 = config.usbAdapters[0];
  EXPECT_EQ(a1.serial, "A1");
  EXPECT_EQ(a1.linkPercent, 250u);
  EXPECT_EQ(a1.board.identity.ids[0], 0x0403);
  EXPECT_EQ(a1.board.identity.ids[1], 0x6001);
  EXPECT_EQ(a1.board.identity.kind, 1);
  EXPECT_EQ(a1.board.geometry.ramWords, 0x1000u);
  EXPECT_EQ(a1.board.geometry.testerWords, 0u);
  ASSERT_EQ(a1.board.attached.size(), 1u);
  EXPECT_EQ(*a1.board.attached[0].Find("address"), "4");
  // A serial of its own when none is given; a value that is no number is a problem.
  EXPECT_EQ(config.usbAdapters[1].serial, "KU1001");
  EXPECT_EQ(config.usbAdapters[1].linkPercent, 100u);
  // The bridge's record has 16 bytes: a longer serial is cut and named.
  EXPECT_EQ(config.usbAdapters[2].serial, "0123456789ABCDE");
  ASSERT_EQ(config.usbAdapters[2].board.attached.size(), 1u);
  ASSERT_EQ(config.problems.size(), 2u);
  EXPECT_EQ(config.problems[0].key, "link_percent");
  EXPECT_EQ(config.problems[0].line, 9);
  EXPECT_EQ(config.problems[1].key, "serial");
  EXPECT_EQ(config.problems[1].line, 11);
}

TEST(BenchFile, NoBoardSectionMeansTheBuiltInBoard) {
  const BenchConfig config = BenchConfigFromFile(ParseBenchText("[terminal]\naddress = 3\n"));
  ASSERT_EQ(config.boards.size(), 1u);
  EXPECT_EQ(config.boards[0].identity.ids[3], 0x10);
  ASSERT_EQ(config.boards[0].attached.size(), 1u);
}

TEST(BoardModel, KeepsReadOnlyBitsAndCallsTheCommandHook) {
  BoardModel board(7, BoardIdentity{}, BoardGeometry{});
  board.SetRegister(1, 0x0009);
  board.WriteRegister(1, 0xF000);
  EXPECT_EQ(board.ReadRegister(1), 0xF009);
  board.WriteRegister(33, 0x0007);
  EXPECT_EQ(board.ReadRegister(33), 0x0307);
  std::uint16_t seen = 0;
  board.SetCommandHook([&](BoardModel& b, std::uint16_t v) {
    seen = v;
    b.WriteRam(5, 0x1234);  // the hook may use the board freely
  });
  const std::uint32_t main = board.WindowToken(Window::Main);
  platform::WindowWrite16(main + 2 * 3, 2);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(platform::WindowRead16(main + 0x40000 + 2 * 5), 0x1234);
  platform::WindowWrite16(main + 0x60000 + 2 * 9, 0xBEEF);
  EXPECT_EQ(board.ReadTester(9), 0xBEEF);
  // Beyond the tester memory nothing is reached.
  platform::WindowWrite16(main + 0x60000 + 2 * 0x10000, 1);
  EXPECT_EQ(platform::WindowRead16(main + 0x60000 + 2 * 0x10000), 0);
  EXPECT_EQ(platform::WindowRead16(board.WindowToken(Window::Extra) + 2), 0x0307);
}

// The board's own accessors reach each register file and memory to its last word; past it a
// write changes nothing and a read gives 0.
TEST(BoardModel, DirectAccessorsStopAtTheEndOfEachMemory) {
  BoardModel board(23, BoardIdentity{}, BoardGeometry{300, 200, 100});
  struct Memory {
    const char* name;
    std::uint32_t size;
    std::uint32_t (*read)(const BoardModel&, std::uint32_t);
    void (*write)(BoardModel&, std::uint32_t, std::uint16_t);
  };
  const Memory memories[] = {
      {"registers", BoardModel::kRegisterCount,
       [](const BoardModel& b, std::uint32_t i) -> std::uint32_t { return b.ReadRegister(i); },
       [](BoardModel& b, std::uint32_t i, std::uint16_t v) { b.SetRegister(i, v); }},
      {"read-only masks", BoardModel::kRegisterCount,
       [](const BoardModel& b, std::uint32_t i) -> std::uint32_t { return b.ReadOnlyMask(i); },
       [](BoardModel& b, std::uint32_t i, std::uint16_t v) { b.SetReadOnlyMask(i, v); }},
      {"RAM", 300,
       [](const BoardModel& b, std::uint32_t i) -> std::uint32_t { return b.ReadRam(i); },
       [](BoardModel& b, std::uint32_t i, std::uint16_t v) { b.WriteRam(i, v); }},
      {"alternate RAM", 200,
       [](const BoardModel& b, std::uint32_t i) -> std::uint32_t { return b.ReadAltRam(i); },
       [](BoardModel& b, std::uint32_t i, std::uint16_t v) { b.WriteAltRam(i, v); }},
      {"tester memory", 100,
       [](const BoardModel& b, std::uint32_t i) -> std::uint32_t { return b.ReadTester(i); },
       [](BoardModel& b, std::uint32_t i, std::uint16_t v) { b.WriteTester(i, v); }},
      {"bank registers", BoardModel::kBankRegisterCount,
       [](const BoardModel& b, std::uint32_t i) { return b.ReadBankRegister(i); },
       [](BoardModel& b, std::uint32_t i, std::uint16_t v) { b.WriteBankRegister(i, v); }},
  };
  for (const Memory& m : memories) {
    m.write(board, m.size - 1, 0xA5A5);
    m.write(board, m.size, 0x5A5A);
    EXPECT_EQ(m.read(board, m.size - 1), 0xA5A5u) << m.name;
    EXPECT_EQ(m.read(board, m.size), 0u) << m.name;
    EXPECT_EQ(m.read(board, 0xFFFFFFFFu), 0u) << m.name;
  }
}

// A block access through the window does what as many single accesses do: same words, same
// board state, same hook calls and read count, at window ends and across into the next window.
TEST(BoardModel, BlockAccessMatchesSingleAccesses) {
  struct Case {
    Window window;
    std::uint32_t offset;
    std::uint32_t count;
  };
  const Case cases[] = {
      {Window::Main, 0x40000, 8},   // RAM
      {Window::Main, 0x5FFFC, 6},   // RAM end into tester memory
      {Window::Main, 0x7FFF8, 8},   // tester memory past the window's end
      {Window::Main, 0x40001, 4},   // odd offset
      {Window::Main, 0, 6},         // registers, the command register among them
      {Window::Main, 0x3FFFC, 4},   // the gap before RAM
      {Window::Main, 0xFFFFFC, 4},  // beyond the window, on into the next token's window
      {Window::Extra, 0, 70},       // extra registers past the window's end
      {Window::Bank, 2, 6},         // bank registers, halves
      {Window::Unused, 0, 4},       // no window
      {Window::Main, 0x40000, 0},   // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.window) << " " << c.offset << " " << c.count);
    BoardModel block(21, BoardIdentity{}, BoardGeometry{});
    BoardModel single(22, BoardIdentity{}, BoardGeometry{});
    std::vector<std::uint16_t> seenBlock, seenSingle;
    block.SetCommandHook([&](BoardModel& b, std::uint16_t v) {
      seenBlock.push_back(v);
      b.WriteRam(1, v);
    });
    single.SetCommandHook([&](BoardModel& b, std::uint16_t v) {
      seenSingle.push_back(v);
      b.WriteRam(1, v);
    });
    std::vector<std::uint16_t> words(c.count);
    for (std::uint32_t k = 0; k < c.count; ++k) words[k] = static_cast<std::uint16_t>(0xA000 + k);
    const std::uint32_t a = block.WindowToken(c.window) + c.offset;
    const std::uint32_t b = single.WindowToken(c.window) + c.offset;
    platform::WindowWriteBlock16(a, words.data(), c.count);
    for (std::uint32_t k = 0; k < c.count; ++k) platform::WindowWrite16(b + 2 * k, words[k]);
    EXPECT_EQ(seenBlock, seenSingle);
    for (unsigned r = 0; r < BoardModel::kRegisterCount; ++r)
      EXPECT_EQ(block.ReadRegister(r), single.ReadRegister(r)) << r;
    for (unsigned r = 0; r < BoardModel::kBankRegisterCount; ++r)
      EXPECT_EQ(block.ReadBankRegister(r), single.ReadBankRegister(r)) << r;
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
      ASSERT_EQ(block.ReadRam(i), single.ReadRam(i)) << i;
      ASSERT_EQ(block.ReadTester(i), single.ReadTester(i)) << i;
      ASSERT_EQ(block.ReadAltRam(i), single.ReadAltRam(i)) << i;
    }
    std::vector<std::uint16_t> got(c.count, 0x5555), want(c.count);
    const std::uint64_t readsBlock = block.HostReads(), readsSingle = single.HostReads();
    platform::WindowReadBlock16(a, got.data(), c.count);
    for (std::uint32_t k = 0; k < c.count; ++k) want[k] = platform::WindowRead16(b + 2 * k);
    EXPECT_EQ(got, want);
    EXPECT_EQ(block.HostReads() - readsBlock, single.HostReads() - readsSingle);
  }
}

// Repeated reads of one word through a held window (a status poll) give what as many single
// reads give and count as as many reads, in every window and at a window's last word.
TEST(BoardModel, RepeatedReadsMatchSingleReads) {
  struct Case {
    Window window;
    std::uint32_t offset;
  };
  const Case cases[] = {
      {Window::Main, 2},                // the configuration register
      {Window::Main, 0x40000 + 2 * 7},  // RAM
      {Window::Main, 0x60000 + 2 * 9},  // tester memory
      {Window::Main, 0x7FFFE},          // the window's last word
      {Window::Main, 0x3FFFC},          // the gap before RAM
      {Window::Extra, 2},               // board kind
      {Window::Bank, 6},                // a bank register's upper half
      {Window::AltRam, 0x20},           // alternate RAM
  };
  BoardModel board(23, BoardIdentity{}, BoardGeometry{});
  board.SetRegister(1, 0x0009);
  board.WriteRam(7, 0x7777);
  board.WriteTester(9, 0x9999);
  board.WriteTester(0xFFFF, 0xFFFE);
  board.WriteBankRegister(1, 0xABCD1234u);
  board.WriteAltRam(0x10, 0x0A10);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.window) << " " << c.offset);
    const std::uint32_t token = board.WindowToken(c.window);
    platform::WindowHold hold;
    hold.Add(token);
    const std::uint16_t single = platform::WindowRead16(token + c.offset);
    std::uint16_t words[6] = {0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555};
    const std::uint64_t before = board.HostReads();
    hold.ReadRepeated16(token + c.offset, words, 6);
    EXPECT_EQ(board.HostReads() - before, 6u);
    for (const std::uint16_t w : words) EXPECT_EQ(w, single);
  }
  EXPECT_EQ(platform::WindowRead16(board.WindowToken(Window::Main) + 0x7FFFE), 0xFFFE);
  EXPECT_EQ(platform::WindowRead16(board.WindowToken(Window::Bank) + 6), 0xABCD);
}

class SimDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSimulatedDriver();
    Bench::Instance().Build(DefaultBenchConfig());
    ResetSimulatedDriver();
  }
  static platform::HANDLE Open(const char* name) {
    return platform::CreateFileA(name, platform::GENERIC_READ | platform::GENERIC_WRITE, 0, nullptr,
                                 platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  static bool Ioctl(platform::HANDLE h, std::uint32_t code, std::uint32_t in, void* out,
                    std::uint32_t outSize) {
    std::uint32_t returned = 0;
    return platform::DeviceIoControl(h, code, &in, 4, out, outSize, &returned, nullptr);
  }
};

TEST_F(SimDriverTest, NtListOpenAndBusy) {
  platform::HANDLE a = Open(driver::kNtDeviceFile);
  platform::HANDLE b = Open("\\\\.\\durorirCTL");
  ASSERT_NE(a, platform::INVALID_HANDLE_VALUE);
  ASSERT_NE(b, platform::INVALID_HANDLE_VALUE);
  std::uint8_t list[driver::kDeviceListBytes];
  std::uint32_t returned = 0;
  ASSERT_TRUE(platform::DeviceIoControl(a, driver::kIoctlDeviceList, nullptr, 0, list, sizeof list,
                                        &returned, nullptr));
  EXPECT_EQ(returned, 1476u);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[4 + 16], 3);  // board kind
  std::uint32_t windows[5];
  ASSERT_TRUE(Ioctl(a, driver::kIoctlOpen, 0, windows, sizeof windows));
  EXPECT_NE(windows[1], 0u);
  EXPECT_FALSE(Ioctl(b, driver::kIoctlOpen, 0, windows, sizeof windows));
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BUSY);
  std::uint32_t openers = 0;
  ASSERT_TRUE(Ioctl(b, driver::kIoctlOpenerCount, 0, &openers, 4));
  EXPECT_EQ(openers, 1u);
  EXPECT_EQ(KestrinBenchReload(nullptr), -1);
  // Closing a session releases what it held, as the end of a program does.
  platform::CloseHandle(a);
  EXPECT_TRUE(Ioctl(b, driver::kIoctlOpen, 0, windows, sizeof windows));
  platform::CloseHandle(b);
}

TEST_F(SimDriverTest, OlderDriverWaitsForTheInterruptOrItsSwitchOff) {
  platform::HANDLE h = Open(driver::kOlderDeviceFile);
  ASSERT_NE(h, platform::INVALID_HANDLE_VALUE);
  std::uint32_t table = 0;
  std::uint32_t returned = 0;
  ASSERT_TRUE(platform::DeviceIoControl(h, driver::kIoctlDeviceList, nullptr, 0, &table, 4,
                                        &returned, nullptr));
  EXPECT_EQ(platform::WindowRead16(table), 1);
  ASSERT_TRUE(Ioctl(h, driver::kIoctlOpen, 0, nullptr, 0));
  EXPECT_EQ(platform::WindowRead8(table + 4 + 12), 1);  // openers, live
  Bench::Instance().Board(0)->RaiseInterrupt();
  EXPECT_TRUE(Ioctl(h, driver::kIoctlWaitInterrupt, 0, nullptr, 0));  // latched, returns at once
  // A switch-off that comes before the wait has begun is not seen by it: as the adapter
  // library does, switch off again until the wait has returned.
  std::atomic<bool> waitReturned{false};
  std::thread off([h, &waitReturned] {
    while (!waitReturned) {
      Ioctl(h, driver::kIoctlInterruptOff, 0, nullptr, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool waited = Ioctl(h, driver::kIoctlWaitInterrupt, 0, nullptr, 0);
  const auto error = platform::GetLastError();
  waitReturned = true;
  off.join();
  EXPECT_FALSE(waited);
  EXPECT_EQ(error, 1223u);
  platform::CloseHandle(h);
}

TEST(SimulatedBridge, ListsWithinTheRoomGivenAndServesOneOpenerAtATime) {
  ResetSimulatedUsb();
  Bench::Instance().Build(
      BenchConfigFromFile(ParseBenchText("[usb]\nserial = A1\nlink_percent = 0\n"
                                         "[usb]\nserial = B2\n")));
  ResetSimulatedUsb();
  std::uint32_t count = 0;
  ASSERT_EQ(FT_CreateDeviceInfoList(&count), platform::d2xx::kOk);
  EXPECT_EQ(count, 2u);
  platform::d2xx::DeviceListNode nodes[2];
  std::memset(nodes, 0x7F, sizeof nodes);
  count = 1;
  ASSERT_EQ(FT_GetDeviceInfoList(nodes, &count), platform::d2xx::kOk);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&nodes[0]) + 16, "A1");
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&nodes[1])[16], 0x7F);  // beyond the room

  platform::d2xx::Handle h = nullptr;
  ASSERT_EQ(FT_Open(0, &h), platform::d2xx::kOk);
  platform::d2xx::Handle again = nullptr;
  EXPECT_NE(FT_Open(0, &again), platform::d2xx::kOk);
  EXPECT_EQ(FT_Open(2, &again), platform::d2xx::kDeviceNotFound);
  // A register read request split over two writes is answered once it is whole.
  const std::uint8_t request[4] = {0xA5, 0x01, 0x06, 0x00};
  std::uint32_t written = 0;
  ASSERT_EQ(FT_Write(h, request, 3, &written), platform::d2xx::kOk);
  std::uint32_t queued = 0;
  ASSERT_EQ(FT_GetQueueStatus(h, &queued), platform::d2xx::kOk);
  EXPECT_EQ(queued, 0u);
  ASSERT_EQ(FT_Write(h, request + 3, 1, &written), platform::d2xx::kOk);
  ASSERT_EQ(FT_GetQueueStatus(h, &queued), platform::d2xx::kOk);
  EXPECT_EQ(queued, 6u);
  EXPECT_EQ(FT_Close(h), platform::d2xx::kOk);
  EXPECT_EQ(FT_GetQueueStatus(h, &queued), platform::d2xx::kInvalidHandle);
  ResetSimulatedUsb();
}

TEST(NamedEvent, OpensByNameAndWakesAWaiter) {
  platform::HANDLE created = platform::CreateEventA(nullptr, false, false, "TEST_EVENT_X");
  platform::HANDLE opened = platform::OpenEventA(platform::SYNCHRONIZE, false, "TEST_EVENT_X");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(platform::OpenEventA(platform::SYNCHRONIZE, false, "NO_SUCH_EVENT"), nullptr);
  EXPECT_EQ(platform::WaitForSingleObject(opened, 0), platform::WAIT_TIMEOUT);
  platform::SetEvent(created);
  EXPECT_EQ(platform::WaitForSingleObject(opened, platform::INFINITE), platform::WAIT_OBJECT_0);
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(platform::WaitForSingleObject(opened, platform::INFINITE, stop.get_token()),
            platform::WAIT_STOP_REQUESTED);
  platform::CloseHandle(created);
  platform::CloseHandle(opened);
  EXPECT_EQ(platform::OpenEventA(platform::SYNCHRONIZE, false, "TEST_EVENT_X"), nullptr);
}

// What the bench did not understand reaches whoever asks, each problem after the file's path
// and with its line: values, unknown keys of what stands on the bus, lines without "=".
TEST(BenchProblems, NameTheFileTheLineAndTheProblem) {
  const std::string path =
      ::testing::TempDir() + "problems-bench-" + std::to_string(::getpid()) + ".ini";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "[board]\nkind = banana\nram_words = -5\n[terminal]\naddress = 1\ncolour = red\n"
        "a line without equals\n",
        f);
    std::fclose(f);
  }
  ASSERT_GE(KestrinBenchReload(path.c_str()), 1);
  const std::vector<std::string> problems = Bench::Instance().Problems();
  auto has = [&](const std::string& part) {
    for (const std::string& p : problems)
      if (p.rfind(part, 0) == 0) return true;
    return false;
  };
  const std::string file = "Файл стенда " + path;
  EXPECT_TRUE(has(file + ", строка 2, ключ kind: значение \"banana\" не число"))
      << ::testing::PrintToString(problems);
  EXPECT_TRUE(has(file + ", строка 3, ключ ram_words: значение \"-5\" меньше 0"));
  EXPECT_TRUE(has(file + ", строка 6, ключ colour: неизвестный ключ"));
  EXPECT_TRUE(has(file + ", строка 7: нет знака \"=\""));
  // The text the platform reads through the export: the same lines.
  char text[4096] = {};
  const int length = KestrinBenchProblems(text, sizeof text);
  std::string joined;
  for (const std::string& p : problems) joined += p + "\n";
  EXPECT_EQ(length, static_cast<int>(joined.size()));
  EXPECT_EQ(std::string(text), joined);
  char small[8] = {};
  EXPECT_EQ(KestrinBenchProblems(small, sizeof small), length);  // cut, and said how long
  EXPECT_EQ(std::string(small), joined.substr(0, 7));

  // A bench file named but missing says so, with its name.
  ::setenv("KESTRIN_BENCH", (path + ".absent").c_str(), 1);
  EXPECT_EQ(KestrinBenchReload(nullptr), 0);
  EXPECT_EQ(
      Bench::Instance().Problems(),
      std::vector<std::string>{"Файл стенда " + path + ".absent не открыт: нет такого файла"});
  // One that is no file to read (a FIFO would block the start, /dev/zero never end) says why.
  const std::string fifo = path + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = path + ".zero";
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  struct Special {
    std::string path;
    std::string kind;
  };
  for (const Special& s : {Special{fifo, "канал"}, Special{zero, "символьное устройство"}}) {
    ::setenv("KESTRIN_BENCH", s.path.c_str(), 1);
    EXPECT_EQ(KestrinBenchReload(nullptr), 0);
    EXPECT_EQ(Bench::Instance().Problems(),
              std::vector<std::string>{"Файл стенда " + s.path + " не открыт: не обычный файл (" +
                                       s.kind + ")"});
    std::remove(s.path.c_str());
  }
  ::unsetenv("KESTRIN_BENCH");
  std::remove(path.c_str());
  KestrinBenchReload(nullptr);
  EXPECT_TRUE(Bench::Instance().Problems().empty());
}

// The line that tells the operator which bench the tests run on: its file, or the built-in
// bench, and the addresses that answer on each board's bus.
TEST(BenchDescription, NamesTheFileAndTheTerminalsOfEachBoard) {
  const std::string path =
      ::testing::TempDir() + "described-bench-" + std::to_string(::getpid()) + ".ini";
  struct Case {
    const char* label;
    const char* text;  // the bench file; null: none (the built-in bench)
    std::string described;
  } const cases[] = {
      {"built-in", nullptr, "Стенд: стенд по умолчанию; оконечное устройство по адресу 1"},
      {"one board",
       "[board]\nkind = 3\n[terminal]\naddress = 1\nno_bcr = 1\n[terminal 2]\naddress = 5\n",
       "Стенд: файл стенда " + path + "; оконечные устройства по адресам 1, 5"},
      {"two boards", "[board]\n[terminal]\naddress = 3\n[board 2]\n[terminal]\npresent = 0\n",
       "Стенд: файл стенда " + path +
           "; плата 1 - оконечное устройство по адресу 3; плата 2 - оконечных устройств нет"},
      {"a file that is missing", "", "Стенд: файл стенда " + path + ".absent; плат нет"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.text && *c.text) {
      std::FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(c.text, f);
      std::fclose(f);
      ASSERT_GE(KestrinBenchReload(path.c_str()), 1);
    } else if (c.text) {
      ::setenv("KESTRIN_BENCH", (path + ".absent").c_str(), 1);
      EXPECT_EQ(KestrinBenchReload(nullptr), 0);
      ::unsetenv("KESTRIN_BENCH");
    } else {
      ASSERT_EQ(KestrinBenchReload(nullptr), 1);
    }
    char text[512] = {};
    const int length = KestrinBenchDescription(text, sizeof text);
    EXPECT_EQ(std::string(text), c.described);
    EXPECT_EQ(length, static_cast<int>(c.described.size()));
  }
  std::remove(path.c_str());
  KestrinBenchReload(nullptr);
}

// Each thing a bench file can get wrong, as the operator reads it: one whole text naming the
// file, the line, the key and what is wrong. The bench is built, so what its installers read
// (terminals, the board's terminal address) is reported too, each once.
TEST(BenchProblems, EachProblemIsOneWholeText) {
  const std::string t = "[board]\nkind = 3\n[terminal]\n";  // terminal keys from line 4
  const std::string f = "Файл стенда bench.ini, строка ";
  struct Case {
    std::string text;
    std::string problem;
  } const cases[] = {
      {"[board]\nkind = 3x\n", f + "2, ключ kind: значение \"3x\" не число"},
      {"[board]\nkind = 9\n", f + "2, ключ kind: значение \"9\" больше 4"},
      {"[board]\n\nram_words = -5\n", f + "3, ключ ram_words: значение \"-5\" меньше 0"},
      {"[board]\nram_words = 0x40001\n",
       f + "2, ключ ram_words: значение \"0x40001\" больше 0x40000"},
      {"[board]\nopeners = 1001\n", f + "2, ключ openers: значение \"1001\" больше 1000"},
      {"[board]\nids = 1, 2, 3\n",
       f + "2, ключ ids: значение \"1, 2, 3\" не четыре числа до 0xFFFF"},
      {"[board]\nknd = 3\n", f + "2, ключ knd: неизвестный ключ"},
      {"[board]\nrt_address = 31\n", f + "2, ключ rt_address: значение \"31\" больше 30"},
      {"[board]\nkind = " + std::string(50, 'x') + "\n",
       f + "2, ключ kind: значение \"" + std::string(40, 'x') + "...\" не число"},
      {"[usb]\nlink_percent = lots\n", f + "2, ключ link_percent: значение \"lots\" не число"},
      {"[usb]\nserial = 0123456789ABCDEFGH\n",
       f + "2, ключ serial: значение длиннее 15 знаков, взято \"0123456789ABCDE\""},
      {"[usb]\nkind = 3\n", f + "2, ключ kind: неизвестный ключ"},
      {"[board\n", f + "1: заголовок раздела без \"]\""},
      {"[board]\nno equals\n", f + "2: нет знака \"=\" в \"no equals\""},
      {"[board]\n= 3\n", f + "2: нет ключа перед знаком \"=\""},
      {"kind = 3\n[board]\n", f + "1: ключи до первого раздела не учтены"},
      {"[board]\n[termnal]\naddress = 2\n",
       f + "2: неизвестный раздел [termnal], его ключи не учтены"},
      {"[terminal]\naddress = 2\n[board]\n",
       f + "1: раздел [terminal] стоит до первой платы и не учтён"},
      {t + "respnse_us = 8\n", f + "4, ключ respnse_us: неизвестный ключ"},
      {t + "response_us = fast\n",
       f + "4, ключ response_us: значение \"fast\" не время в микросекундах от 0 до 1000"},
      {t + "present = 2\n", f + "4, ключ present: значение \"2\" не 0 и не 1"},
      {t + "rx = 1-40\n",
       f + "4, ключ rx: значение \"1-40\" не список чисел и диапазонов от 0 до 31"},
      {t + "rx_counts = 1-33\n",
       f + "4, ключ rx_counts: значение \"1-33\" не список чисел слов от 1 до 32"},
      {t + "rx_counts.40 = 1\n",
       f + "4, ключ rx_counts.40: номер подадреса после точки не от 0 до 31"},
      {t + "busy.3 = 1\n", f + "4, ключ busy.3: у ключа busy не бывает номера подадреса"},
      {t + "data = 1\n", f + "4, ключ data: нужен номер подадреса: data.N"},
      {t + "data.2 = 1, x\n",
       f + "4, ключ data.2: значение \"1, x\" не до 32 слов данных через запятую"},
      {t + "word_count_delta = -40\n",
       f + "4, ключ word_count_delta: значение \"-40\" не число от -32 до 32"},
      {t + "status_flags = 0x800\n", f + "4, ключ status_flags: значение \"0x800\" больше 0x7FF"},
      {t + "mode_faults = 4, 9\n", f + "4, ключ mode_faults: значение \"4, 9\" не список из кодов "
                                       "режима 3, 4, 5, 8, 16, 17, 18, 20, 21"},
      {t + "fault_subaddress = 31\n", f + "4, ключ fault_subaddress: значение \"31\" больше 30"},
      {t + "fault_channel = 2\n", f + "4, ключ fault_channel: значение \"2\" больше 1"},
      // Limits beside a knob that cannot take them: the knob's line, the limit's line.
      {t + "response_us = 14\nfault_channel = 1\n",
       f + "4, ключ response_us: время ответа вне 4-12 мкс действует на все ответы, ограничение "
           "fault_channel (строка 5) к нему не применимо"},
      {t + "fault_subaddress = 2\nfault_channel = 0\nresponse_us = 12.1\n",
       f + "6, ключ response_us: время ответа вне 4-12 мкс действует на все ответы, ограничение "
           "fault_subaddress (строка 4) и fault_channel (строка 5) к нему не применимо"},
      {t + "mode_faults = 4\nfault_subaddress = 2\n",
       f + "4, ключ mode_faults: коды режима считаются подадресом 0, ограничение "
           "fault_subaddress (строка 5) выключило бы этот ключ"},
      {"[board]\nkind = 3\n[terminal 0]\n" +
           [] {
             std::string more;
             for (std::size_t i = 1; i <= kMaxTerminals; ++i)
               more += "[terminal " + std::to_string(i) + "]\n";
             return more;
           }(),
       f + std::to_string(3 + kMaxTerminals) + ": раздел [terminal " +
           std::to_string(kMaxTerminals) +
           "] и терминалы после него не учтены: на шине не более 32 терминалов"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BenchFile file = ParseBenchText(c.text);
    file.path = "bench.ini";
    Bench::Instance().Build(BenchConfigFromFile(std::move(file)));
    EXPECT_EQ(Bench::Instance().Problems(), std::vector<std::string>{c.problem});
  }
  // A file as a whole, and a bench not read from a file.
  EXPECT_EQ(BenchProblemText("benches/x.ini", {0, "", "не открыт: нет такого файла"}),
            "Файл стенда benches/x.ini не открыт: нет такого файла");
  EXPECT_EQ(BenchProblemText("", {2, "kind", "неизвестный ключ"}),
            "Описание стенда, строка 2, ключ kind: неизвестный ключ");
  // The compliant terminal's own keys and the limits that every knob here takes: no problem.
  Bench::Instance().Build(BenchConfigFromFile(
      ParseBenchText(t +
                     "address = 1\nrx = 1-30\nresponse_us = 12\nbusy = 1\nword_count_delta = -1\n"
                     "other_channel = 1\nmode_faults = 4\nfault_subaddress = 0\nfault_channel = 1\n"
                     "[board 2]\nbus = cable\nrt_address = 30\n")));
  EXPECT_EQ(Bench::Instance().Problems(), std::vector<std::string>{});
  Bench::Instance().Build(DefaultBenchConfig());
}

}  // namespace
}  // namespace kbench

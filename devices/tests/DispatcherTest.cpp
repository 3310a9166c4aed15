// The dispatcher's commands on an open slot over the simulated board: what each leaves in the
// adapter's registers, RAM and tester memory, and in the slot's logs.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DeviceLibrary.h"
#include "kbench/Bench.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Process.h"
#include "kplatform/Time.h"
#include "kplatform/WorkFolder.h"

namespace devices::testing {
namespace {

class DispatcherTest : public DeviceLibraryTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Load(Board()));
    ASSERT_EQ(lib.OpenDevice(kTester, 0), 0);
    board_ = kbench::Bench::Instance().Board(0);
    ASSERT_NE(board_, nullptr);
  }
  kbench::BoardModel& Board0() { return *board_; }
  CommandRecord BuiltIn(const std::string& dopName, const std::string& name = "") {
    CommandRecord r = Command(254);
    r.dop_name = dopName;
    r.name = name;
    return r;
  }
  // Ends the frame with a pause, as the test statement PAUSE-12 does.
  void AddPause() {
    CommandRecord r = BuiltIn("PAUSE-12");
    ASSERT_TRUE(Execute(r));
  }
  std::string Read(const std::string& name) {
    std::ifstream in(workFolder + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::uint16_t> Program() {
    std::vector<std::uint16_t> words;
    for (std::uint32_t a = Board0().ReadRegister(4); a < 64; ++a) {
      words.push_back(Board0().ReadTester(a));
      if (words.back() == 0xFFC0) break;
    }
    return words;
  }

  platform::ScriptedPresenter boxes_;
  kbench::BoardModel* board_ = nullptr;
};

constexpr std::uint16_t kJunk = 0x1234;

// Junk in the places the configuration commands clear.
void Dirty(kbench::BoardModel& b) {
  for (std::uint32_t a : {0u, 100u, 256u, 4094u, 4095u}) b.WriteRam(a, kJunk);
  for (std::uint32_t a : {0u, 100u, 4095u, 4096u}) b.WriteTester(a, kJunk);
  b.SetRegister(4, 0x0100);
}

TEST_F(DispatcherTest, ConfigurationCommands) {
  struct Case {
    int code;
    bool ramCleared;     // the monitor's words 0..4094
    bool testerCleared;  // tester memory 0..4095, the start address 0
  };
  for (const Case c : {Case{2, false, true}, Case{3, true, true}, Case{4, true, false}}) {
    SCOPED_TRACE(c.code);
    Dirty(Board0());
    EXPECT_TRUE(Execute(c.code));
    EXPECT_EQ(Board0().ReadRam(256), 0);
    for (std::uint32_t a : {0u, 100u, 4094u}) {
      EXPECT_EQ(Board0().ReadRam(a), c.ramCleared ? 0 : kJunk) << a;
    }
    // ONLY_WM starts what stands in tester memory, so only the others are looked at there.
    if (c.testerCleared) {
      EXPECT_EQ(Board0().ReadRam(4095), kJunk) << "4095 words from 0";
      for (std::uint32_t a : {0u, 100u, 4095u}) EXPECT_EQ(Board0().ReadTester(a), 0) << a;
      EXPECT_EQ(Board0().ReadTester(4096), kJunk);
    }
    EXPECT_EQ(Board0().ReadRegister(4), c.testerCleared ? 0 : 0x0100);
  }
  EXPECT_EQ(Board0().ReadRegister(1) & 0xFFFE, 0x5000) << "ONLY_WM: the monitor configuration";
  EXPECT_EQ(Board0().ReadRegister(3), 2) << "and starts it";
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(DispatcherTest, FrameOfPausesLoadsStartsAndIsWaitedFor) {
  ASSERT_TRUE(Execute(2));
  AddPause();
  AddPause();
  EXPECT_TRUE(Execute(7));
  // Two pause entries (code 7, 20 units, their word) and the end mark, from tester address 0.
  const auto codes = [&] {
    const std::vector<std::uint16_t> p = Program();
    return p.size() == 7 ? std::vector<std::uint16_t>{p[0], p[1], p[3], p[4], p[6]}
                         : std::vector<std::uint16_t>{};
  };
  const std::vector<std::uint16_t> program = {7, 20, 7, 20, 0xFFC0};
  EXPECT_EQ(codes(), program);
  EXPECT_NE(Board0().ReadRegister(3), 2) << "LOAD_FRAME does not start";

  Board0().WriteTester(0, kJunk);
  EXPECT_TRUE(Execute(8));
  EXPECT_EQ(codes(), program) << "START compiles the frame again";
  EXPECT_EQ(Board0().ReadRegister(3), 2);

  CommandRecord wait = Command(9);
  wait.buff.At(0) = 0xFFFF;
  EXPECT_TRUE(Execute(wait));
  wait.buff.At(0) = 30;
  const std::uint32_t before = platform::TickCount();
  EXPECT_TRUE(Execute(wait));
  EXPECT_GE(platform::TickCount() - before, 30u);
  EXPECT_EQ(boxes_.Count(), 0u);
}

// Without a frame, or with one that RESET_FRAME emptied, LOAD_FRAME and START load and start
// nothing, and each says that the frame is empty.
TEST_F(DispatcherTest, WithoutFrameLoadAndStartOnlyReportTheEmptyFrame) {
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built ? "emptied by RESET_FRAME" : "never built");
    boxes_.Clear();
    ASSERT_TRUE(Execute(2));
    if (built) {
      AddPause();
      ASSERT_TRUE(Execute(20));
    }
    Board0().WriteTester(0, kJunk);
    EXPECT_TRUE(Execute(7));
    EXPECT_TRUE(Execute(8));
    EXPECT_EQ(Board0().ReadTester(0), kJunk);
    EXPECT_NE(Board0().ReadRegister(3), 2);
    ASSERT_EQ(boxes_.Count(), 2u);
    for (const auto& box : boxes_.Shown()) {
      EXPECT_EQ(box.text, "Попытка запуска пустого кадра");
      EXPECT_EQ(platform::IconOf(box.type), platform::BoxIcon::Error);
    }
  }
}

TEST_F(DispatcherTest, ResetCommands) {
  ASSERT_TRUE(Execute(2));
  AddPause();
  Board0().WriteRam(256, kJunk);
  EXPECT_TRUE(Execute(20));  // RESET_FRAME: the frame is gone
  EXPECT_EQ(Board0().ReadRam(256), 0);
  Board0().WriteTester(0, kJunk);
  EXPECT_TRUE(Execute(7));
  EXPECT_EQ(Board0().ReadTester(0), kJunk);

  Board0().SetRegister(4, 0x0100);
  Board0().WriteRam(256, kJunk);
  EXPECT_TRUE(Execute(12));  // RESET HOT
  EXPECT_EQ(Board0().ReadRegister(4), 0);
  EXPECT_EQ(Board0().ReadRam(256), 0);

  AddPause();
  EXPECT_TRUE(Execute(67));  // a test's start drops the frame too
  EXPECT_TRUE(Execute(7));
  EXPECT_EQ(Board0().ReadTester(0), kJunk);
}

// Closing the protocol log at a test's end resets the tester, so no frame runs on after it.
TEST_F(DispatcherTest, ClosingTheProtocolLogResetsTheTester) {
  ASSERT_TRUE(Execute(2));
  AddPause();
  ASSERT_TRUE(Execute(8));
  ASSERT_EQ(Board0().ReadRegister(3), 2);
  EXPECT_TRUE(Execute(14));
  EXPECT_EQ(Board0().ReadRegister(3), 1);
}

// Each test numbers its frames from 0, also in a protocol log left open by the test before.
TEST_F(DispatcherTest, ATestsStartNumbersTheFramesAgain) {
  CommandRecord open = Command(13);
  open.name = "t";
  open.dop_name = "frames.log";
  ASSERT_TRUE(Execute(open));
  EXPECT_FALSE(Execute(30));
  EXPECT_FALSE(Execute(30));
  ASSERT_TRUE(Execute(67));
  EXPECT_FALSE(Execute(30));
  const std::string text = Read("frames.log");
  EXPECT_NE(text.find("КАДР #1 __________________\n"
                      "__________________ КАДР #0 __________________\n"),
            std::string::npos)
      << text;
}

// What a stopped test (no closing records) leaves in the slot does not reach the next test.
TEST_F(DispatcherTest, TestStartClearsWhatAStoppedTestLeft) {
  CommandRecord open = Command(13);
  open.name = "first";
  open.dop_name = "first.log";
  ASSERT_TRUE(Execute(open));
  CommandRecord errors = Command(15);
  errors.dop_name = "first-errors.log";
  ASSERT_TRUE(Execute(errors));
  ASSERT_TRUE(Execute(67));
  CommandRecord crit = Command(41);
  crit.buff.At(0) = 5;
  ASSERT_TRUE(Execute(crit));  // recording criteria, then the stop
  ASSERT_TRUE(Execute(43));    // and an alternative left on
  const std::string firstLog = Read("first.log");

  open.name = "second";
  open.dop_name = "second.log";
  ASSERT_TRUE(Execute(open));
  errors.dop_name = "";  // the second test keeps no error log
  ASSERT_TRUE(Execute(errors));
  ASSERT_TRUE(Execute(67));
  CommandRecord autho = Command(45);
  autho.name = "m1";
  const CommandRecord before = autho;
  EXPECT_FALSE(Execute(autho)) << "no criteria are being recorded in the new test";
  EXPECT_TRUE(SameRecord(autho, before));
  EXPECT_FALSE(Execute(30));
  EXPECT_EQ(Read("first.log"), firstLog);
  EXPECT_NE(Read("second.log").find("КАДР #0"), std::string::npos);
}

// The test's closing reset closes the logs even without their own closing records: a frame
// report after it writes no frame header into the protocol log.
TEST_F(DispatcherTest, TestEndResetClosesTheProtocolLog) {
  CommandRecord open = Command(13);
  open.name = "t";
  open.dop_name = "end.log";
  ASSERT_TRUE(Execute(open));
  CommandRecord errors = Command(15);
  errors.dop_name = "end-errors.log";
  ASSERT_TRUE(Execute(errors));
  ASSERT_TRUE(Execute(68));
  EXPECT_FALSE(Execute(30)) << "nothing to check against";
  EXPECT_EQ(Read("end.log").find("КАДР"), std::string::npos) << Read("end.log");
}

TEST_F(DispatcherTest, TestLogsAreHeadedEmptiedAndClosed) {
  std::filesystem::create_directories(workFolder + "/logs");
  std::ofstream(workFolder + "/logs/p.txt") << "old content\n";
  // The log goes to the folder the library was loaded in, wherever the process stands now.
  const std::string elsewhere = workFolder + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  ASSERT_EQ(::chdir(elsewhere.c_str()), 0);

  CommandRecord open = Command(13);
  open.name = "Тест 1";
  open.dop_name = "logs\\p.txt";
  ASSERT_TRUE(Execute(open));
  CommandRecord report = Command(30);
  report.dop_name = "left";
  EXPECT_FALSE(Execute(report)) << "nothing to check against";
  EXPECT_EQ(report.dop_name, "") << "the last failure text, empty so far";
  EXPECT_FALSE(Execute(30));
  EXPECT_TRUE(Execute(14));
  EXPECT_FALSE(Execute(30));  // into a closed log: nothing

  const std::string text = Read("logs/p.txt");
  const std::size_t stampEnd = text.find("\n\n");
  ASSERT_NE(stampEnd, std::string::npos) << text;
  EXPECT_EQ(text.substr(stampEnd + 2),
            "------------------\nТест 1\n------------------\n"
            "__________________ КАДР #0 __________________\n"
            "__________________ КАДР #1 __________________\n");
  EXPECT_EQ(text.find("old content"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(elsewhere + "/logs"));
  EXPECT_TRUE(std::filesystem::exists(workFolder + "/temp.temp"));

  CommandRecord trace = Command(252);
  trace.buff.At(0) = 0xBBBB;
  trace.name = "trace.txt";
  std::ofstream(workFolder + "/trace.txt") << "old trace\n";
  ASSERT_TRUE(Execute(trace));
  EXPECT_FALSE(Execute(30));
  EXPECT_EQ(Read("trace.txt"), "__________________ КАДР #0 __________________\n");
  trace.buff.At(0) = 0xEEEE;
  trace.name = "other.txt";
  ASSERT_TRUE(Execute(trace));
  EXPECT_FALSE(std::filesystem::exists(workFolder + "/other.txt"));
  EXPECT_EQ(boxes_.Count(), 0u);
}

// Names from records stay inside the working folder; a refused one leaves the log closed.
TEST_F(DispatcherTest, LogNamesLeavingTheWorkingFolderAreRefused) {
  const std::string outside = std::filesystem::temp_directory_path() /
                              ("veskdevices-outside-" + std::to_string(::getpid()) + ".txt");
  for (const std::string& name : {outside, std::string("../up.txt"),
                                  std::string("a\\..\\..\\up.txt"), std::string("C:\\x.txt")}) {
    SCOPED_TRACE(name);
    boxes_.Clear();
    CommandRecord open = Command(13);
    open.name = "t";
    open.dop_name = name;
    ASSERT_TRUE(Execute(open));
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].caption, "veskdevices.dll");
    EXPECT_EQ(platform::IconOf(boxes_.Shown()[0].type), platform::BoxIcon::Error);
    EXPECT_FALSE(Execute(30));
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(workFolder).parent_path() / "up.txt"));
}

// The engine hands the test's logs over as full paths, joined with "\\" below the working
// folder: such a path is taken when it leads inside the folder, and refused when it leads out,
// by ".." or by a link.
TEST_F(DispatcherTest, FullPathsAreTakenOnlyInsideTheWorkingFolder) {
  namespace fs = std::filesystem;
  const fs::path outside =
      fs::temp_directory_path() / ("veskdevices-full-" + std::to_string(::getpid()));
  fs::create_directories(outside);
  fs::create_symlink(outside, workFolder + "/away");
  // Each full path opens both logs; read back through the working folder's own name.
  const struct {
    std::string path;
    const char* written;
  } taken[] = {
      {workFolder + "\\TOTAL\\WORK_OUT\\A\\t.txt", "TOTAL/WORK_OUT/A/t.txt"},
      {workFolder + "/TOTAL/REPORTS/B/e.txt", "TOTAL/REPORTS/B/e.txt"},
      {workFolder + "\\TOTAL\\..\\up-inside.txt", "up-inside.txt"},
  };
  const std::string refused[] = {workFolder + "\\..\\climbed.txt",
                                 workFolder + "\\away\\linked.txt",
                                 (outside / "plain.txt").string()};
  const auto open = [this](int code, const std::string& path) {
    boxes_.Clear();
    CommandRecord r = Command(code);
    r.name = "Тест";
    r.dop_name = path;
    EXPECT_TRUE(Execute(r));
    return boxes_.Count();
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(c.path);
    for (int code : {13, 15}) EXPECT_EQ(open(code, c.path), 0u) << code;
    EXPECT_NE(Read(c.written).find("------------------\nТест\n"), std::string::npos);
  }
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    for (int code : {13, 15}) EXPECT_EQ(open(code, path), 1u) << code;
  }
  EXPECT_FALSE(fs::exists(fs::path(workFolder).parent_path() / "climbed.txt"));
  EXPECT_FALSE(fs::exists(outside / "linked.txt"));
  EXPECT_FALSE(fs::exists(outside / "plain.txt"));
  fs::remove_all(outside);
}

// A log never replaces a file the program reads, nor follows a link out of the working folder.
TEST_F(DispatcherTest, LogNamesOfTheProgramsFilesAndLinksLeadingOutAreRefused) {
  namespace fs = std::filesystem;
  const fs::path outside =
      fs::temp_directory_path() / ("veskdevices-beyond-" + std::to_string(::getpid()));
  fs::create_directories(outside);
  const std::string kept = "kept as it was";
  for (const char* name : {"demo.xprj", "vodarozuvu.ini", "bench-of-test.ini", "PLAN.DIZ",
                           "macros.xml", "veskdevices.so"}) {
    std::ofstream(workFolder + "/" + name) << kept;
  }
  std::ofstream(outside / "kept.txt") << kept;
  fs::create_symlink(outside / "kept.txt", workFolder + "/linked.txt");
  fs::create_symlink(outside, workFolder + "/outside");
  fs::create_symlink(outside / "absent.txt", workFolder + "/dangling.txt");
  fs::create_directories(workFolder + "/a-folder.txt");
  std::ofstream(workFolder + "/tool") << kept;
  fs::permissions(workFolder + "/tool", fs::perms::owner_all);

  for (const char* name :
       {"demo.xprj", "vodarozuvu.ini", "bench-of-test.ini", "PLAN.DIZ", "macros.xml",
        "veskdevices.so", "new.Xprj", "linked.txt", "outside/kept.txt", "outside/new.txt",
        "dangling.txt", "a-folder.txt", "tool"}) {
    SCOPED_TRACE(name);
    for (int code : {13, 15}) {  // the protocol log and the error log
      boxes_.Clear();
      CommandRecord open = Command(code);
      open.name = "t";
      open.dop_name = name;
      ASSERT_TRUE(Execute(open));
      ASSERT_EQ(boxes_.Count(), 1u) << code;
      EXPECT_EQ(platform::IconOf(boxes_.Shown()[0].type), platform::BoxIcon::Error);
    }
    EXPECT_FALSE(Execute(30));
  }
  for (const char* name : {"demo.xprj", "vodarozuvu.ini", "bench-of-test.ini", "PLAN.DIZ",
                           "macros.xml", "veskdevices.so", "tool"}) {
    EXPECT_EQ(Read(name), kept) << name;
  }
  EXPECT_EQ(Read("linked.txt"), kept);
  EXPECT_FALSE(fs::exists(outside / "new.txt"));
  EXPECT_FALSE(fs::exists(outside / "absent.txt"));
  EXPECT_FALSE(fs::exists(workFolder + "/new.Xprj"));
  fs::remove_all(outside);

  // A link is not followed even where it stays inside: the file opened is the one the name
  // names, or none, so a link swapped in between a check and the open leads nowhere else.
  fs::create_directories(workFolder + "/logs");
  fs::create_symlink(workFolder + "/logs", workFolder + "/current");
  boxes_.Clear();
  CommandRecord open = Command(13);
  open.name = "t";
  open.dop_name = "current/trace.txt";
  ASSERT_TRUE(Execute(open));
  EXPECT_EQ(boxes_.Count(), 1u);
  EXPECT_FALSE(fs::exists(workFolder + "/logs/trace.txt"));
}

// The program's own files are refused to a test's logs and traces by name, however spelled
// and whatever their extension, and by being the same file under another name; nothing of
// them is lost.
TEST_F(DispatcherTest, TheProgramsOwnFilesAreNoLogOrTrace) {
  namespace fs = std::filesystem;
  const std::string kept = "kept as it was";
  std::ofstream(workFolder + "/Logger.txt") << kept;
  std::ofstream(workFolder + "/project.txt") << kept;
  platform::MarkOwnFile(workFolder + "/Logger.txt");
  platform::MarkOwnFile("project.txt");  // relative to the current folder, the working one
  fs::create_hard_link(workFolder + "/Logger.txt", workFolder + "/journal-copy.txt");
  std::ofstream(workFolder + "/temp.temp") << kept;
  for (const std::string& name :
       {std::string("Logger.txt"), std::string("LOGGER.TXT"), std::string("sub/../Logger.txt"),
        workFolder + "/Logger.txt", std::string("journal-copy.txt"), std::string("project.txt"),
        std::string("temp.temp"), std::string(".\\temp.temp")}) {
    SCOPED_TRACE(name);
    for (int code : {13, 15, 252}) {
      boxes_.Clear();
      CommandRecord open = Command(code);
      open.name = code == 252 ? name : "t";
      open.dop_name = name;
      open.buff.At(0) = code == 252 ? 0xBBBB : 0;
      ASSERT_TRUE(Execute(open));
      ASSERT_EQ(boxes_.Count(), 1u) << code;
      EXPECT_NE(boxes_.Shown()[0].text.find("собственному файлу программы"), std::string::npos)
          << boxes_.Shown()[0].text;
    }
  }
  EXPECT_EQ(Read("Logger.txt"), kept);
  EXPECT_EQ(Read("project.txt"), kept);
  EXPECT_EQ(Read("temp.temp"), kept);
  EXPECT_FALSE(fs::exists(workFolder + "/sub"));
}

// A program the plan runs while the slot's logs are open inherits none of them: beyond its
// standard three, no descriptor of the command interpreter it runs in leads to a file of the
// working folder but the listing it writes itself. (What the process running the tests was
// handed by its own parent may be there too: pipes, /dev/null.)
TEST_F(DispatcherTest, AProgramRunMeanwhileInheritsNoFileOfOurs) {
  for (int code : {13, 15}) {
    CommandRecord open = Command(code);
    open.name = "t";
    open.dop_name = code == 13 ? "protocol.txt" : "errors.txt";
    ASSERT_TRUE(Execute(open));
  }
  CommandRecord trace = Command(252);
  trace.buff.At(0) = 0xBBBB;
  trace.name = "trace.txt";
  ASSERT_TRUE(Execute(trace));
  ASSERT_TRUE(std::filesystem::exists(workFolder + "/protocol.txt"));
  ASSERT_TRUE(std::filesystem::exists(workFolder + "/errors.txt"));
  ASSERT_TRUE(std::filesystem::exists(workFolder + "/trace.txt"));
  // Each descriptor of the interpreter and what it leads to.
  const std::string listing = workFolder + "/descriptors";
  const platform::CommandOutcome outcome = platform::RunCommandLine(
      "cd /proc/$$/fd && for f in *; do echo \"$f $(readlink $f)\"; done > '" + listing + "'",
      nullptr);
  ASSERT_EQ(outcome.status, 0);
  std::ifstream in(listing);
  std::string number, target;
  int lines = 0;
  while (in >> number >> target) {
    ++lines;
    SCOPED_TRACE(number + " " + target);
    if (number == "0" || number == "1" || number == "2") continue;
    EXPECT_TRUE(target == listing || target.rfind(workFolder + "/", 0) != 0);
  }
  EXPECT_GE(lines, 3);
}

TEST_F(DispatcherTest, RecordIsWrittenBackOnNormalEndsOnly) {
  // Numbers without an effect answer true and give the record back as it came.
  for (int code : {0, 10, 11, 100, 253, 255}) {
    CommandRecord r = Command(code);
    r.buff.At(6) = 66;
    r.name = "n";
    r.dop_name = "d";
    r.text3 = "t";
    r.VALUE.Int = -5;
    r.VALUE.Float = 1.5f;
    const CommandRecord before = r;
    EXPECT_TRUE(Execute(r)) << code;
    r.libStatus = before.libStatus;
    EXPECT_TRUE(SameRecord(r, before)) << code;
  }
  CommandRecord query = Command(40);
  query.buff.At(0) = 6;
  query.VALUE.Int = 9;
  EXPECT_TRUE(Execute(query));
  EXPECT_EQ(query.VALUE.Int, 0);

  CommandRecord merge = Command(33);
  merge.buff.At(0) = 9;
  EXPECT_TRUE(Execute(merge));
  EXPECT_EQ(merge.buff.Peek(0), 0) << "no kept results";

  // AUTHO outside CONFIG_CRIT fails untouched; inside an ALTER it is accepted and ignored.
  CommandRecord autho = Command(45);
  autho.buff.At(1) = 4;
  const CommandRecord before = autho;
  EXPECT_FALSE(Execute(autho));
  EXPECT_TRUE(SameRecord(autho, before));
  ASSERT_TRUE(Execute(43));
  EXPECT_TRUE(Execute(autho));
  ASSERT_TRUE(Execute(44));

  // IMPOSE_MESSAGE without a frame: the box, false, the record untouched.
  CommandRecord overlay = Command(54);
  overlay.VALUE.Float = 12.5f;
  const CommandRecord overlayBefore = overlay;
  EXPECT_FALSE(Execute(overlay));
  EXPECT_TRUE(SameRecord(overlay, overlayBefore));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Сообщение не может быть наложено!  ");
  EXPECT_EQ(boxes_.Shown()[0].caption, "Ошибка");
}

}  // namespace
}  // namespace devices::testing

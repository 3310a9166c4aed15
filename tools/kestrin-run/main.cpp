// kestrin-run: runs a node of a working folder's project from the command line, as the
// program's Start runs it, on the same engine and device library, with the operator's
// answers taken from a file; prints each test's verdicts and exits with what they say.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Answers.h"
#include "ConsoleOperator.h"
#include "FailureTexts.h"
#include "RunGuard.h"
#include "RunWalk.h"
#include "SaveVerdicts.h"
#include "kengine/JournalCodes.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/RunFolderLock.h"
#include "kengine/TotalManager.h"
#include "kplatform/DeviceIo.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/WorkFolder.h"
#include "ktools/ToolSettings.h"
#include "ktools/ToolText.h"

namespace {

using kestrin_run::Tell;

constexpr const char* kUsage =
    "usage: kestrin-run [--folder DIR] --node GUID [--channels A|B|AB] [--answers FILE]\n"
    "                   [--timeout SECONDS] [--save]\n"
    "       kestrin-run --help\n";

// Promises what other code keeps: the exit statuses come from ExitStatus, RunProject and Run
// together, the order of the answers from RunWalk::Run, the end by a signal from main. A change
// there has to be carried over here.
constexpr const char* kHelp =
    "Runs the node GUID of the project of the working folder DIR (default: the current one)\n"
    "as the program's Start runs the selected node: the node and every node below it in tree\n"
    "order, on channel A, then on channel B (--channels: default AB). The project is the one\n"
    "the settings file vodarozuvu.ini names, loaded with its devices and loader library as the\n"
    "program loads it; the bench is bench.ini of the folder, or the file KESTRIN_BENCH names.\n"
    "\n"
    "Answers (--answers FILE, UTF-8, one a line, used in order; blank lines and lines starting\n"
    "with # are skipped):\n"
    "  box OK|CANCEL|ABORT|RETRY|IGNORE|YES|NO|TRYAGAIN|CONTINUE\n"
    "                  the next message box: a test's DEVICE Display OUT box, or a question of\n"
    "                  the engine or a library (a box with one button only reports: it is told\n"
    "                  on stderr and takes no answer)\n"
    "  value NUMBER    the next value entry (DEVICE Display IN), written as the value entry\n"
    "                  takes it: digits and a point or comma\n"
    "  exclude         the next value entry: \"Исключить измерение\" (where it is offered)\n"
    "  cancel          the next value entry: \"Отмена теста\"\n"
    "Every test runs once per channel, so each of its boxes and value entries is asked once\n"
    "per channel: with both channels the file needs the test's answers twice, those of\n"
    "channel A's pass first (all tests on A, then all on B).\n"
    "A request with no answer left, or whose next answer does not fit it, is refused: it is\n"
    "told on stderr, the test is ended and counts as not run; the answer stays for the next\n"
    "request.\n"
    "\n"
    "Prints one line per test the run reached (a node with a file of its own), in run order,\n"
    "each as soon as the test has run on every channel asked:\n"
    "  GUID<TAB>name<TAB>A: <verdict><TAB>B: <verdict>\n"
    "with the state text the tree shows (a channel not asked is left out), then \"Итого: ...\"\n"
    "with the channels counted by verdict (norm, excluded, failed, no verdict, not done,\n"
    "switched off). Each test's end on each channel, requests, the engine's errors and the\n"
    "journal's error lines go to stderr. The journal is appended to Logger.txt of the folder\n"
    "at the end, as the program appends it.\n"
    "--timeout SECONDS stops a test that runs longer than that on one channel, as the\n"
    "window's Stop stops it: the test is not done (no verdict on that channel), the reason is\n"
    "told on stderr and journaled, and the run goes on with the next test. A test caught\n"
    "inside one statement (a device that does not return) cannot be stopped so.\n"
    "--save writes into the project file, as it stands when the run ends (read again under\n"
    "the project file's lock, which the program and kestrin-project take too), the verdicts\n"
    "of the tests that ran to their end, on the channels they ran on, and the verdicts of the\n"
    "groups above them; everything else stays as the file holds it (another run's verdicts,\n"
    "nodes added or removed meanwhile). A test stopped, over its time or with a refused\n"
    "request keeps the verdict the file holds. Without --save the project file is not\n"
    "written.\n"
    "\n"
    "SIGINT (Ctrl-C), SIGTERM or SIGHUP (a closed terminal, a dropped remote session) stops\n"
    "the run as the window's Stop does: the test under way ends before its next statement\n"
    "without a verdict, the rest is not run; the lines and the summary so far are printed,\n"
    "the journal is appended (with the stop's line) and, with --save, the verdicts of the\n"
    "finished tests are saved; then the runner ends by that signal (the shell shows 130, 143\n"
    "or 129). A second signal ends it at once.\n"
    "A standard output that can no longer be written (its reader went, as with \"| head\")\n"
    "stops the printing, which is told on stderr; the run goes on to its end, is journaled\n"
    "and, with --save, saved, and exits as below. A file that the file size limit (ulimit -f)\n"
    "stops is told as a failed write (\"файл слишком велик\"); a project file that could not\n"
    "be saved so stays as it was.\n"
    "One run per working folder at a time: a run started while another goes on there (the\n"
    "window's or another kestrin-run's) is refused at once and runs nothing; the folder's\n"
    "lock is its file .kestrin-run.lock, held while the run lasts and let go when the run\n"
    "ends, however it ends. Editing the project meanwhile stays free.\n"
    "\n"
    "Exit status: 0 every test that ran passed (passed, passed with excluded parts, or\n"
    "excluded by the run: nothing to judge) or judged nothing (\"-\"); 1 a test failed and\n"
    "none could not run; 2 (over 1) the run could not be done, nothing was run, a test\n"
    "could not run, or what ran was not all kept (usage, folder, settings, project or bench\n"
    "file, another run going on in the folder, unknown GUID, a node with no test below it\n"
    "that runs on the channels asked, a test not built, a test in which the engine reported\n"
    "an error, even one an answer let it go on from, a cancelled value entry, a refused\n"
    "request, a test over its --timeout, a failed save, a test whose verdicts --save could\n"
    "not write as the file no longer holds it, the journal not written to Logger.txt).\n"
    "\n"
    "What only the window does: pause, the other run modes, excluding a test from a channel\n"
    "and clearing results (the runner runs what the project holds), step debugging, the\n"
    "terminal configuration, device and settings dialogs, the results viewer, the printed\n"
    "report, the demonstration project offered after a failed load, the event window with the\n"
    "tests' descriptions and the progress indicator (DEBUG values are told on stderr). A saved\n"
    "file is the one loaded (the window asks for a name). Edit the project's test tree with\n"
    "kestrin-project.\n";

// The command line once main has checked it; Run and RunProject only read it. An empty folder
// means the current one, and an empty answers name leaves the run with no answers, so that its
// first request needing one is refused.
struct Options {
  std::string folder;
  std::string node;  // UTF-8, as given
  // Never both false: main takes only A, B, AB or BA for --channels, and without that option both
  // stay on.
  bool channelA = true;
  bool channelB = true;
  std::string answers;
  bool save = false;
  std::chrono::milliseconds timeout{0};  // zero: none
  std::string timeoutText;               // as given
};

int Usage(const std::string& problem) {
  return ktools::Usage(kestrin_run::kToolName, problem, kUsage);
}

// Each journal entry that is an error, told once, as the journal file writes it.
class JournalErrors {
 public:
  // Goes on from where the last call ended, so it can follow any step that may journal something:
  // with 5 entries seen and 7 there now, only those at indexes 5 and 6 are looked at. This relies
  // on the journal growing at its end only.
  void TellNew() {
    const std::vector<kengine::LogEntry> entries = kengine::Register::Instance().journal.Entries();
    for (std::size_t i = told_; i < entries.size(); ++i) {
      const kengine::LogEntry& e = entries[i];
      // A place or a code, either one alone, makes an entry an error; with neither it is an
      // ordinary line and is passed over.
      if (e.where.empty() && e.code == kengine::kJournalNoCode) continue;
      Tell(platform::FormatN(8192, "журнал: ERROR: %s  - #%d : %s", e.where.c_str(), e.code,
                             kestrin_run::OneLine(e.text).c_str()));
    }
    told_ = entries.size();
  }

 private:
  std::size_t told_ = 0;
};

// Tells a text of several lines, one line each.
void TellLines(const std::string& cp1251) { ktools::TellLines(kestrin_run::kToolName, cp1251); }

// The verdicts of the run into the project file as it stands now; false when that failed or a
// test's verdicts could not be written.
bool Save(const std::string& path, const std::vector<kestrin_run::TestVerdicts>& tests,
          JournalErrors& journal) {
  // One finished channel of one test is enough to go on to the file. With none the project file is
  // not even opened, and that is no failure of the save: the exit status is left to what the tests
  // gave.
  bool anyFinished = false;
  for (const kestrin_run::TestVerdicts& t : tests) anyFinished |= t.a.finished || t.b.finished;
  if (!anyFinished) {
    Tell("--save: ни один тест не выполнен до конца; файл проекта не записан");
    return true;
  }
  // The file with its folder, so that a failure names it as kestrin-project does; the settings
  // file names it relative to the working folder, which is the current one.
  const std::string file = platform::FullNativePath(path);
  std::string why;
  std::vector<std::string> notSaved;
  const bool saved = kestrin_run::SaveVerdicts(file, tests, &notSaved, &why);
  // Whatever errors were journaled while the file was read and written come out before the
  // messages below that sum up the save.
  journal.TellNew();
  for (const std::string& guid : notSaved) {
    Tell("--save: в файле проекта больше нет теста " + guid +
         " этого прогона (удалён или теперь из другого файла); его результаты не сохранены");
  }
  // The reason may be empty: SaveVerdicts clears it when the document could not be prepared for
  // writing.
  if (!saved) TellLines(kgui::SaveFailureText(file, why));
  // A test the file no longer holds makes this false even when the verdicts of the others were
  // written, and RunProject turns that into status 2.
  return saved && notSaved.empty();
}

int RunProject(const Options& o, kestrin_run::Answers& answers, kengine::TotalManager& manager,
               kestrin_run::ConsoleOperator& console, kestrin_run::RunGuard& guard) {
  // Declared before the walk, whose afterNode callback keeps a reference to it. The one object
  // serves the load, the run and the save, so that no error is told twice.
  JournalErrors journal;
  std::string path;
  // The settings file named as the program names it.
  if (!ktools::ProjectOfSettings(&path)) {
    TellLines(ktools::SettingsFailureText(ktools::SettingsPath::kProgram));
    return 2;
  }
  // Set before the load, so that requests made during it reach the console as well. The callback
  // refers to the console object of Run, which replaces it before that object goes.
  manager.SetConsoleOutput([&console](kshared::CommandRecord* r) { return console.Request(r); });
  // Preset to a failure: when LoadProject throws, the code keeps this value and the check for
  // kLoaded below ends the run, with no second path for exceptions.
  kengine::LoadCode code = kengine::LoadCode::kException;
  try {
    code = manager.LoadProject(path);
  } catch (...) {
    Tell("Сбой загрузки/инициализации. Проверьте наличие всех файлов.");
  }
  journal.TellNew();
  // Asked before the load code is looked at, so bench problems end the run even if the project
  // itself loaded, and are told in place of a load failure when there are both.
  if (const std::vector<std::string> problems = platform::BenchProblems(); !problems.empty()) {
    TellLines(kgui::BenchProblemsText(problems, true));
    return 2;
  }
  if (code != kengine::LoadCode::kLoaded) {
    TellLines(kgui::LoadFailureText(kgui::LoadStatusText(code), path));
    return 2;
  }
  kengine::Project* project = kengine::Register::Instance().GetProject();
  // The tree is searched in Windows-1251, while the command line gave UTF-8. main has already
  // turned away a GUID that the strict conversion does not take.
  const std::string guid = platform::Utf8ToCp1251(o.node);
  kengine::NodeTree* node = project->tree.FindById(guid);
  if (!node) {
    Tell("Тест не найден! Узла с тестом (GUID = " + guid + ") в проекте " + path + " нет.");
    return 2;
  }

  kestrin_run::WalkSetup setup;
  setup.channelA = o.channelA;
  setup.channelB = o.channelB;
  setup.guard = &guard;
  setup.limitText = o.timeoutText;
  setup.out = stdout;
  // RunWalk calls this as soon as the engine returns from a node, before it tells that node's
  // verdict. The message for a test that was not built points to the journal lines above it, so it
  // depends on this order.
  setup.afterNode = [&journal] { journal.TellNew(); };
  kestrin_run::RunWalk walk(manager, console, project->tree, std::move(setup));
  const bool completed = walk.Run(node);
  // Needed after a stopped run too: tests that have run on A but not yet on B are still waiting to
  // be printed, and the summary comes only from here.
  walk.PrintRest();
  const std::vector<kestrin_run::TestVerdicts>& tests = walk.Verdicts();
  int exit = kestrin_run::ExitStatus(tests);
  // Neither case need show in the verdicts: a run stopped between two tests may have only passed
  // ones so far, and a box refused while the project loaded belongs to no test. Without this line
  // such runs could exit with 0.
  if (!completed || console.RefusedOutsideTests()) exit = 2;
  // Asks for the signal and not for completed, as a signal may also arrive once the last test is
  // over, when the walk still counts as complete. It comes first so that a run stopped before its
  // first test is not told as a node without tests.
  if (const int signal = kestrin_run::RunGuard::Signal(); signal != 0) {
    Tell(std::string("Остановлено пользователем! (") + kestrin_run::RunGuard::SignalName(signal) +
         ")");
    // Journaled as the window journals its Stop: which test it cut short, if any.
    manager.JournalStop();
  } else if (completed && !kestrin_run::AnythingRan(tests)) {
    Tell("В выбранном фрагменте нет исполняемого теста: под узлом " + guid +
         " нет теста, выполняемого на заданных каналах (тестов нет или все отключены)");
  }
  // Answers left over are told but do not touch the exit status; the line number helps to find
  // where the file and the requests parted. The answers object must be the one the console takes
  // from, or the count would say nothing about this run.
  std::optional<kestrin_run::Answer> first;
  if (const std::size_t left = answers.Left(&first); left != 0) {
    Tell("не использовано ответов: " + std::to_string(left) + ", первый из них в строке " +
         std::to_string(first->line) + " файла ответов");
  }
  // Done also after a stop or a failed test, since the tests that did finish are to be kept. A
  // failed save raises 0 or 1 to 2, while a good one leaves the status as it was.
  if (o.save && !Save(path, tests, journal)) exit = 2;
  return exit;
}

int Run(const Options& o) {
  kestrin_run::Answers answers;
  std::string why;
  // Read before the folder is entered: a relative name is the caller's.
  if (!o.answers.empty() && !answers.Load(o.answers, &why)) {
    Tell("файл ответов: " + why);
    return 2;
  }
  if (!o.folder.empty() && !ktools::EnterFolder(o.folder, &why)) {
    Tell("не удалось перейти в рабочую папку " + why);
    return 2;
  }
  // The working folder is the current one, as for the program. One run in it at a time: a
  // second would mix its test logs and journal with this one's.
  const std::string workFolder = platform::CurrentFolder();
  const kengine::RunFolderLock folderLock(workFolder);
  if (folderLock.Taken() == kengine::RunFolderLock::State::kBusy) {
    TellLines(folderLock.Problem());
    return 2;
  }
  // Only a lock held by another run ends this one. If it could not be taken for some other reason,
  // the notice is told and the run goes on without it.
  if (!folderLock.Held()) Tell(folderLock.UnheldNotice());
  // The order of the locals matters, as they are destroyed in reverse: the guard goes first and
  // joins its thread, which may call the manager until then, then the console, which refers to the
  // manager and the answers. The folder lock, declared earlier, is let go after all three.
  kengine::TotalManager manager;
  kestrin_run::ConsoleOperator console(answers, manager);
  // From here on a signal stops the run, and what ran is kept.
  kestrin_run::RunGuard guard(manager, o.timeout);
  if (!guard.Start(&why)) {
    Tell(why);
    return 2;
  }
  platform::SetMessagePresenter(
      [&console](const platform::MessageBoxRequest& box) { return console.Present(box); });
  manager.SetWorkFolder(workFolder);
  const std::string journalPath = platform::JoinBackslash({manager.GetWorkFolder(), "Logger.txt"});
  platform::MarkOwnFile(journalPath);

  // Whatever this returns, the steps below are still done: a project that failed to load leaves
  // its errors in the journal, and a signal its stop line, and both are to reach Logger.txt.
  int exit = RunProject(o, answers, manager, console, guard);

  std::string error;
  if (!kengine::Register::Instance().journal.Save(journalPath, true, &error)) {
    Tell("(!) Журнал не записан в файл " + error);
    // What ran is not all kept.
    exit = 2;
  }
  // Closed while the device libraries are intact, as the program closes them at its end.
  kengine::Register::Instance().devices.Clear();
  // Both callbacks refer to the console, which is destroyed before the manager, and the message
  // presenter belongs to the whole process. They are therefore replaced here, while the console
  // still exists, and only after the devices have been closed.
  manager.SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
  platform::SetMessagePresenter({});
  return exit;
}

// "--timeout SECONDS": a positive number of seconds (a point for fractions), at most a day.
bool ParseTimeout(std::string_view text, std::chrono::milliseconds* limit) {
  if (text.empty() || text.size() > 32) return false;
  // Keeps out what strtod would take as well: leading blanks, a sign, an exponent, hexadecimal,
  // inf and nan.
  for (const char c : text)
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  // strtod needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double seconds = std::strtod(copy.c_str(), &end);
  // The end check refuses what the character check lets through: in 1.2.3 the conversion stops at
  // the second point, and a lone point converts nothing. After that 2.5 gives 2500 ms, while
  // 0.0004 rounds to 0 and is lifted to 1, as a limit of zero would mean none. A refused text
  // leaves *limit alone.
  if (end != copy.c_str() + copy.size() || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > 86400)
    return false;
  *limit = std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is printed, the help included, so that a reader that has gone makes the write
  // fail instead of ending the process.
  kestrin_run::RunGuard::LetWritesFail();
  Options o;
  bool channelsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but stands last matches none of the branches below and ends in
    // the refusal of an incomplete argument. Otherwise the next argument is taken as the value
    // whatever it looks like.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      ktools::PrintHelp(kUsage, kHelp);
      return 0;
    }
    if (arg == "--folder" && hasValue) {
      o.folder = argv[++i];
    } else if (arg == "--node" && hasValue) {
      // Given twice, the last one counts, as with the folder, the answers and the timeout; only a
      // second --channels is refused.
      o.node = argv[++i];
    } else if (arg == "--channels" && hasValue && !channelsGiven) {
      const std::string_view c = argv[++i];
      channelsGiven = true;
      // BA is taken as AB: the letters only choose the channels, and the pass on A comes first
      // either way.
      if (c != "A" && c != "B" && c != "AB" && c != "BA")
        return Usage("--channels takes A, B or AB");
      o.channelA = c.find('A') != std::string_view::npos;
      o.channelB = c.find('B') != std::string_view::npos;
    } else if (arg == "--answers" && hasValue) {
      o.answers = platform::ProgramPath(argv[++i]);
    } else if (arg == "--timeout" && hasValue) {
      // Kept as typed next to the parsed limit, so that the message about a test over its time
      // repeats the caller's own figure.
      o.timeoutText = argv[++i];
      if (!ParseTimeout(o.timeoutText, &o.timeout))
        return Usage("--timeout takes a number of seconds, more than 0 and at most 86400");
    } else if (arg == "--save") {
      o.save = true;
    } else {
      return Usage("unknown or incomplete argument \"" + platform::ProgramPath(std::string(arg)) +
                   "\"");
    }
  }
  // Checked after the loop, as the options may come in any order; an empty GUID is refused like a
  // missing one.
  if (o.node.empty()) return Usage("--node GUID is required");
  std::string cp1251;
  std::size_t bad = 0;
  // Only the yes or no is used here; RunProject converts the GUID again for its search.
  if (!platform::StrictUtf8ToCp1251(o.node, &cp1251, &bad))
    return Usage("--node is not UTF-8 text");
  const int exit = Run(o);
  // By now Run has returned, so the journal is written, the watcher's thread has ended and the
  // folder lock is free. The handlers outlive the guard, so a signal that came as late as the save
  // is seen here too.
  if (const int signal = kestrin_run::RunGuard::Signal(); signal != 0) {
    // Ended by the signal that stopped the run, now that what ran is kept, so that a calling
    // shell or script sees it stopped (and a shell loop stops too).
    std::fflush(nullptr);
    // With the default action back, the raise ends the process by the signal itself, and the
    // status Run returned is not used.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return exit;
}

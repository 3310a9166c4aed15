// kestrin-run: runs a node of a working folder's project from the command line, as the
// program's Start runs it, on the same engine and device library, with the operator's
// answers taken from a file; prints each test's verdicts and exits with what they say.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Answers.h"
#include "AppSettings.h"
#include "ConsoleOperator.h"
#include "FailureTexts.h"
#include "RunWalk.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/TotalManager.h"
#include "kplatform/DeviceIo.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/WorkFolder.h"

// The program's settings record; the runner reads the same file into its own.
AppSettings theSettings;

namespace {

using kestrin_run::Tell;

constexpr const char* kUsage =
    "usage: kestrin-run [--folder DIR] --node GUID [--channels A|B|AB] [--answers FILE] [--save]\n"
    "       kestrin-run --help\n";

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
    "A request with no answer left, or whose next answer does not fit it, is refused: it is\n"
    "told on stderr, the test is ended and counts as not run; the answer stays for the next\n"
    "request.\n"
    "\n"
    "Prints one line per test the run reached (a node with a file of its own), in run order:\n"
    "  GUID<TAB>name<TAB>A: <verdict><TAB>B: <verdict>\n"
    "with the state text the tree shows (a channel not asked is left out), then \"Итого: ...\".\n"
    "Requests, the engine's errors and the journal's error lines go to stderr. The journal is\n"
    "appended to Logger.txt of the folder at the end, as the program appends it.\n"
    "--save writes the verdicts into the project file it loaded, as the program's Save writes\n"
    "it; without --save the project file is not written.\n"
    "\n"
    "Exit status: 0 every test that ran passed (passed, passed with excluded parts, excluded),\n"
    "1 a test failed, 2 the run could not be done or a test could not run (usage, folder,\n"
    "settings, project or bench file, unknown GUID, a test not built or ended by an error, a\n"
    "refused request, a failed save).\n"
    "\n"
    "What only the window does: pause and stop (Ctrl-C ends the runner at once, the journal of\n"
    "the run unwritten, the project file untouched), the other run modes, excluding a test\n"
    "from a channel and clearing results (the runner runs what the project holds), step\n"
    "debugging, the terminal configuration, device and settings dialogs, the results viewer,\n"
    "the printed report, the demonstration project offered after a failed load, the event\n"
    "window with the tests' descriptions and the progress indicator (DEBUG values are told on\n"
    "stderr). A saved file is the one loaded (the window asks for a name). Edit the project's\n"
    "test tree with kestrin-project.\n";

struct Options {
  std::string folder;
  std::string node;  // UTF-8, as given
  bool channelA = true;
  bool channelB = true;
  std::string answers;
  bool save = false;
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "kestrin-run: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Each journal entry that is an error, told once, as the journal file writes it.
class JournalErrors {
 public:
  void TellNew() {
    const std::vector<kengine::LogEntry> entries = kengine::Register::Instance().journal.Entries();
    for (std::size_t i = told_; i < entries.size(); ++i) {
      const kengine::LogEntry& e = entries[i];
      if (e.where.empty() && e.code == 0) continue;
      Tell(platform::FormatN(8192, "journal: ERROR: %s  - #%d : %s", e.where.c_str(), e.code,
                             kestrin_run::OneLine(e.text).c_str()));
    }
    told_ = entries.size();
  }

 private:
  std::size_t told_ = 0;
};

// Tells a text of several lines, one line each.
void TellLines(const std::string& cp1251) {
  std::size_t start = 0;
  while (start <= cp1251.size()) {
    const std::size_t end = cp1251.find('\n', start);
    const std::string line = cp1251.substr(start, end - start);
    if (!line.empty()) Tell(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

int RunProject(const Options& o, kestrin_run::Answers& answers, kengine::TotalManager& manager,
               kestrin_run::ConsoleOperator& console) {
  JournalErrors journal;
  if (!SettingsService().LoadSettingsFile(kSettingsFileName)) {
    TellLines("Ошибка при загрузке установочного файла\n" +
              kgui::SettingsFailure(kSettingsFileName));
    return 2;
  }
  manager.SetConsoleOutput([&console](kshared::CommandRecord* r) { return console.Request(r); });
  const std::string path = theSettings.LoadCurrent ? theSettings.Current : theSettings.Default;
  kengine::LoadCode code = kengine::LoadCode::kException;
  try {
    code = manager.LoadProject(path);
  } catch (...) {
    Tell("Сбой загрузки/инициализации. Проверьте наличие всех файлов.");
  }
  journal.TellNew();
  if (const std::vector<std::string> problems = platform::BenchProblems(); !problems.empty()) {
    TellLines(kgui::BenchProblemsText(problems, true));
    return 2;
  }
  if (code != kengine::LoadCode::kLoaded) {
    TellLines(kgui::LoadFailureText(kgui::LoadStatusText(code), path));
    return 2;
  }
  kengine::Project* project = kengine::Register::Instance().GetProject();
  const std::string guid = platform::Utf8ToCp1251(o.node);
  kengine::NodeTree* node = project->tree.FindById(guid);
  if (!node) {
    Tell("Тест не найден! Узла с тестом (GUID = " + guid + ") в проекте " + path + " нет.");
    return 2;
  }

  kestrin_run::RunWalk walk(manager, console, project->tree, [&journal] { journal.TellNew(); });
  const bool completed = walk.Run(node, o.channelA, o.channelB);
  walk.Print(stdout, o.channelA, o.channelB);
  std::fflush(stdout);
  int exit = walk.ExitCode();
  if (!completed || console.RefusedOutsideTests()) exit = 2;
  std::optional<kestrin_run::Answer> first;
  if (const std::size_t left = answers.Left(&first); left != 0) {
    Tell(std::to_string(left) + " answer(s) not used, the first on answers line " +
         std::to_string(first->line));
  }

  if (o.save) {
    std::string why;
    bool saved = false;
    try {
      saved = manager.SaveProject(path, &why);
    } catch (const std::exception&) {
      why.clear();  // the document could not be prepared: no cause of the file system's
    }
    journal.TellNew();
    if (!saved) {
      TellLines(kgui::SaveFailureText(path, why));
      exit = 2;
    }
  }
  return exit;
}

int Run(const Options& o) {
  kestrin_run::Answers answers;
  std::string why;
  // Read before the folder is entered: a relative name is the caller's.
  if (!o.answers.empty() && !answers.Load(o.answers, &why)) {
    Tell("answers file: " + why);
    return 2;
  }
  if (!o.folder.empty() && ::chdir(o.folder.c_str()) != 0) {
    const int error = errno;
    Tell("cannot enter the working folder " + platform::Utf8ToCp1251(o.folder) + ": " +
         std::strerror(error));
    return 2;
  }
  kengine::TotalManager manager;
  kestrin_run::ConsoleOperator console(answers, manager);
  platform::SetMessagePresenter(
      [&console](const platform::MessageBoxRequest& box) { return console.Present(box); });
  // The working folder is the current one, as for the program.
  manager.SetWorkFolder(platform::CurrentFolder());
  const std::string journalPath = platform::JoinBackslash({manager.GetWorkFolder(), "Logger.txt"});
  platform::MarkOwnFile(journalPath);

  const int exit = RunProject(o, answers, manager, console);

  std::string error;
  if (!kengine::Register::Instance().journal.Save(journalPath, true, &error))
    Tell("(!) Журнал не записан в файл " + error);
  // Closed while the device libraries are intact, as the program closes them at its end.
  kengine::Register::Instance().devices.Clear();
  manager.SetConsoleOutput([](kshared::CommandRecord*) { return 1; });
  platform::SetMessagePresenter({});
  return exit;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool channelsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(("\n" + platform::Cp1251ToUtf8(kHelp)).c_str(), stdout);
      return 0;
    }
    if (arg == "--folder" && hasValue) {
      o.folder = argv[++i];
    } else if (arg == "--node" && hasValue) {
      o.node = argv[++i];
    } else if (arg == "--channels" && hasValue && !channelsGiven) {
      const std::string_view c = argv[++i];
      channelsGiven = true;
      if (c != "A" && c != "B" && c != "AB" && c != "BA")
        return Usage("--channels takes A, B or AB");
      o.channelA = c.find('A') != std::string_view::npos;
      o.channelB = c.find('B') != std::string_view::npos;
    } else if (arg == "--answers" && hasValue) {
      o.answers = argv[++i];
    } else if (arg == "--save") {
      o.save = true;
    } else {
      return Usage("unknown or incomplete argument \"" + std::string(arg) + "\"");
    }
  }
  if (o.node.empty()) return Usage("--node GUID is required");
  std::string cp1251;
  std::size_t bad = 0;
  if (!platform::StrictUtf8ToCp1251(o.node, &cp1251, &bad))
    return Usage("--node is not UTF-8 text");
  return Run(o);
}

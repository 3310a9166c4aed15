// kestrin-project: the test tree of a project file: lists it, adds a test node or a group under
// a group, removes a node with its subtree, writing the file as the program writes it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "FailureTexts.h"
#include "ProjectEdit.h"
#include "kengine/ConfigurationManager.h"
#include "kengine/DllConnector.h"
#include "kengine/MissingTest.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"
#include "ktools/ToolSettings.h"
#include "ktools/ToolText.h"
#include "quillor/Exports.h"

namespace {

using kengine::NodeTree;

constexpr std::string_view kTool = "kestrin-project";

constexpr const char* kUsage =
    "usage: kestrin-project [--folder DIR | --project FILE.xprj] list\n"
    "       kestrin-project [--folder DIR | --project FILE.xprj] add --under GUID --file F.diz\n"
    "                       --id GUID --name NAME [--rewrite]\n"
    "       kestrin-project [--folder DIR | --project FILE.xprj] add-group --under GUID\n"
    "                       --id GUID --name NAME [--kind KIND] [--rewrite]\n"
    "       kestrin-project [--folder DIR | --project FILE.xprj] remove --id GUID [--rewrite]\n"
    "       kestrin-project --help\n";

constexpr const char* kHelp =
    "The test tree of a project: the project the settings file vodarozuvu.ini of the working\n"
    "folder DIR names (default: the current folder), or the project file FILE.xprj, whose\n"
    "folder is then the working folder.\n"
    "\n"
    "list    the tree, two blanks of indent per level, one node a line:\n"
    "          GUID<TAB>name<TAB>file (- for a group)<TAB>A: <verdict><TAB>B: <verdict>\n"
    "        with the state texts the tree shows, and \"<TAB>не исполняется\" for a node that\n"
    "        is not to run.\n"
    "add     appends a test node as the last child of the group --under: the test GUID --id of\n"
    "        the file --file under the project's TOTAL/TESTPLANS folder, shown as --name\n"
    "        (names are UTF-8 and must be Windows-1251 text). The node is to run, of the\n"
    "        group's kind of test and of unit (protocol and terminal when the group's are no\n"
    "        test's), with no verdict yet. Refused: an unknown group or one that is a test, a\n"
    "        GUID the tree holds already, a file that is not there, a text Windows-1251 cannot\n"
    "        hold or with a line break. A GUID the loader does not find in the file is only\n"
    "        warned of, with the reason when the file does not read: the node may be written\n"
    "        before its test.\n"
    "add-group  appends a group --id shown as --name as the last child of the group --under,\n"
    "        of the kind --kind (ELECTRIC, PROTOCOL, NOISE, TOTAL or EXCLUDE; default the\n"
    "        kind of the group --under) and of the unit of the group --under. The printed\n"
    "        report shows the tests of the electrical, the protocol and the noise group it\n"
    "        finds: a group of that kind among the children of the tree's root, or the first\n"
    "        child of one of them, looked for in order up to the first child without children;\n"
    "        a test is printed when it stands in such a group.\n"
    "remove  removes the node --id with everything below it (not the tree's root).\n"
    "\n"
    "After every change the groups' verdicts are computed again from the tests below them, as\n"
    "after a run; a group left without children has no verdict.\n"
    "\n"
    "The file is written as the program writes it (Windows-1251, through a temporary file\n"
    "renamed over it), with the tree's changed node alone changed: a file whose tree the\n"
    "program did not write (edited by hand) is refused, and --rewrite then writes the whole\n"
    "file as the program's Save does (which, as there, keeps no modification date and no\n"
    "second terminal's parameters). A file the program wrote (the window's Save, kestrin-run\n"
    "--save, this tool) is always taken. The result is read back by the engine before it is\n"
    "written. A change holds the project's lock file, FILE.xprj.lock beside the project (a\n"
    "shorter name for a project name too long to take it), from its read to its write, as\n"
    "every program that writes the file does; one that finds it held waits, so changes made\n"
    "at once are all kept. Exit status: 0 done (warnings included), 2 refused or failed.\n";

struct Options {
  std::string folder, project;  // the system's form, as given
  std::string command;
  std::string under, file, id, name, kind;  // UTF-8, as given
  bool rewrite = false;
};

// Tells a Windows-1251 text on stderr as the terminal shows it, one line of it a line.
void Tell(const std::string& cp1251) { ktools::TellLines(kTool, cp1251); }

int Usage(const std::string& problem) { return ktools::Usage(kTool, problem, kUsage); }

// The argument as the project file holds it, or a refusal: not UTF-8, a character that
// Windows-1251 lacks, a line break or another control character.
bool Cp1251Argument(const char* option, const std::string& utf8, std::string* cp1251,
                    std::string* why) {
  std::size_t bad = 0;
  if (!platform::StrictUtf8ToCp1251(utf8, cp1251, &bad)) {
    *why =
        std::string(option) + ": текст не в кодировке UTF-8 (байт " + std::to_string(bad + 1) + ")";
    return false;
  }
  if (platform::Cp1251ToUtf8(*cp1251) != utf8) {
    // Echoed as given: the Windows-1251 form would show "?" for what it lacks.
    *why = std::string(option) + " \"" + platform::SystemToCp1251(utf8) +
           "\": в кодировке Windows-1251 нет некоторых его знаков";
    return false;
  }
  for (const char c : *cp1251) {
    if (static_cast<unsigned char>(c) < 0x20) {
      *why = std::string(option) + ": в тексте перевод строки или другой управляющий знак";
      return false;
    }
  }
  if (cp1251->empty()) {
    *why = std::string(option) + ": пустое значение";
    return false;
  }
  return true;
}

void List(const NodeTree& node, int depth) {
  // Steps are no rows of the tree, and the file keeps none.
  if (node.level == NodeTree::kStep) return;
  std::string line = std::string(2 * static_cast<std::size_t>(depth), ' ') + node.guid + "\t" +
                     node.name + "\t" + (node.fileName.empty() ? "-" : node.fileName) +
                     "\tA: " + ktools::Trimmed(node.ShortStateText(true)) +
                     "\tB: " + ktools::Trimmed(node.ShortStateText(false));
  if (!node.enabled) line += "\tне исполняется";
  std::fputs((ktools::ForTerminal(line) + "\n").c_str(), stdout);
  for (const NodeTree& child : node.children) List(child, depth + 1);
}

// Whether the project's loader, bound as the engine binds it, finds the test in the file;
// *why says what kept it from looking when it could not.
bool LoaderFindsTest(const kengine::Project& project, const std::string& workFolder,
                     const std::string& testPath, const std::string& guid, std::string* why) {
  const std::string file = kengine::ConfigurationManager::LoaderLibraryFile(project.configuration);
  const std::string library = kengine::DllConnector::PathOf(file, workFolder);
  kengine::DllConnector loader;
  if (!loader.Connect(file, workFolder)) {
    *why = "библиотека загрузчика " + library + " не загружается";
    return false;
  }
  const auto find = loader.Get<quillor::FindCommandsSetFn>("FindCommandsSet");
  const auto release = loader.Get<quillor::ReleaseCommandsSetFn>("ReleaseCommandsSet");
  if (!find || !release) {
    *why = library + " - не библиотека загрузчика";
    return false;
  }
  why->clear();
  const bool found = find(guid, testPath);
  if (found) {
    release();
    return true;
  }
  // The loader only answers that it found nothing; the file's reader tells why.
  const kengine::MissingTest missing = kengine::WhyTestMissing(testPath, guid);
  if (!missing.fileReads) *why = missing.cause;
  return false;
}

// A group left without children judged nothing: its verdict goes, unless the operator switched
// the channel off.
void ForgetVerdictOf(NodeTree& group) {
  if (group.level != NodeTree::kHierarchy || !group.children.empty()) return;
  for (const bool channel : {true, false}) {
    kengine::Result& r = group.result;
    if (r.State(channel) == kengine::ResultState::Excluded && !r.RunExcluded(channel)) continue;
    r.State(channel) = kengine::ResultState::NotRun;
    r.RunExcluded(channel) = false;
  }
}

// The group --under, or a refusal told: none of that GUID, or a test. what is what is added,
// as the refusal says it ("тест", "группа").
NodeTree* GroupToAddTo(kestrin_project::ProjectEdit& edit, const std::string& under,
                       const std::string& what) {
  NodeTree* group = edit.project().tree.FindById(under);
  if (!group) {
    Tell("в дереве проекта " + edit.path() + " нет группы " + under);
    return nullptr;
  }
  if (group->level != NodeTree::kHierarchy) {
    Tell(under + " \"" + group->name + "\" - тест, а не группа: " + what +
         " добавляется только в группу");
    return nullptr;
  }
  return group;
}

// The refusal of a GUID the tree holds already.
void TellTaken(const std::string& id, const NodeTree& same) {
  Tell("в дереве уже есть узел " + id + " (\"" + same.name + "\"): GUID называет один узел");
}

// Writes the edit, groups recomputed first; false when it is refused or fails (told).
bool WriteEdit(kestrin_project::ProjectEdit& edit, bool rewrite) {
  // Every group's verdict from the tests below it, as a run leaves them.
  edit.project().tree.RecomputeGroups();
  std::string why;
  if (edit.Write(rewrite, &why)) return true;
  Tell(edit.path() + ": " + why);
  return false;
}

int Add(const Options& o, kestrin_project::ProjectEdit& edit, const std::string& workFolder) {
  std::string under, file, id, name, why;
  if (!Cp1251Argument("--under", o.under, &under, &why) ||
      !Cp1251Argument("--file", o.file, &file, &why) || !Cp1251Argument("--id", o.id, &id, &why) ||
      !Cp1251Argument("--name", o.name, &name, &why))
    return Usage(why);
  kengine::Project& project = edit.project();
  NodeTree* group = GroupToAddTo(edit, under, "тест");
  if (!group) return 2;
  if (const NodeTree* same = project.tree.FindById(id)) {
    TellTaken(id, *same);
    return 2;
  }
  // Where the engine looks for the test when it runs the node.
  const std::string plans =
      kengine::ConfigurationManager::TestPlansFolder(project.configuration, workFolder);
  std::string testPath;
  if (!platform::ConfinedJoin(plans, file, &testPath, &why)) {
    Tell("--file " + file + ": файл теста должен лежать в папке " + platform::NativePath(plans) +
         " (полное имя, имя с диском и \"..\", выводящие из папки, не принимаются)");
    return 2;
  }
  if (!platform::FileExists(platform::NativePath(testPath))) {
    Tell("файла " + file + " нет в папке " + platform::NativePath(plans) +
         ": узел назвал бы тест, который не запустить");
    return 2;
  }
  const std::string loaderPath =
      kengine::ConfigurationManager::TestFilePath(project.configuration, workFolder, file);
  if (!LoaderFindsTest(project, workFolder, loaderPath, id, &why)) {
    Tell(why.empty() ? "предупреждение: загрузчик не находит тест " + id + " в файле " + file +
                           " (или не может его перевести); узел всё равно добавлен"
                     : "предупреждение: загрузчик не находит тест " + id + ": " + why +
                           "; узел всё равно добавлен");
  }

  NodeTree node;
  node.level = NodeTree::kUndertest;
  node.guid = id;
  node.name = name;
  node.fileName = file;
  node.enabled = true;
  // A test's kind is one of the three kinds of test; a group of all of them (or of excluded
  // ones) gives none.
  node.kind = group->kind >= NodeTree::kElectric && group->kind <= NodeTree::kNoise
                  ? group->kind
                  : static_cast<int>(NodeTree::kProtocol);
  node.unitKind = group->unitKind >= NodeTree::kBC && group->unitKind <= NodeTree::kUser
                      ? group->unitKind
                      : static_cast<int>(NodeTree::kRT);
  group->children.push_back(std::move(node));
  if (!WriteEdit(edit, o.rewrite)) return 2;
  Tell("добавлен тест " + id + " \"" + name + "\" (" + file + ") в группу " + under + " \"" +
       group->name + "\"");
  return 0;
}

// The kind named as the tree names it, -1 for none.
int KindNamed(const std::string& text) {
  for (int kind = NodeTree::kElectric; kind <= NodeTree::kExclude; ++kind)
    if (NodeTree::KindName(kind) == text) return kind;
  return -1;
}

int AddGroup(const Options& o, kestrin_project::ProjectEdit& edit) {
  std::string under, id, name, why;
  if (!Cp1251Argument("--under", o.under, &under, &why) ||
      !Cp1251Argument("--id", o.id, &id, &why) || !Cp1251Argument("--name", o.name, &name, &why))
    return Usage(why);
  int kind = -1;
  if (!o.kind.empty() && (kind = KindNamed(o.kind)) < 0)
    return Usage("--kind \"" + platform::SystemToCp1251(o.kind) +
                 "\": допустимы ELECTRIC, PROTOCOL, NOISE, TOTAL и EXCLUDE");
  kengine::Project& project = edit.project();
  NodeTree* parent = GroupToAddTo(edit, under, "группа");
  if (!parent) return 2;
  if (const NodeTree* same = project.tree.FindById(id)) {
    TellTaken(id, *same);
    return 2;
  }
  NodeTree group;
  group.level = NodeTree::kHierarchy;
  group.guid = id;
  group.name = name;
  group.enabled = true;
  group.kind = kind > 0 ? kind : parent->kind;
  group.unitKind = parent->unitKind;
  parent->children.push_back(std::move(group));
  if (!WriteEdit(edit, o.rewrite)) return 2;
  Tell("добавлена группа " + id + " \"" + name + "\" (" +
       NodeTree::KindName(parent->children.back().kind) + ") в группу " + under + " \"" +
       parent->name + "\"");
  return 0;
}

int Remove(const Options& o, kestrin_project::ProjectEdit& edit) {
  std::string id, why;
  if (!Cp1251Argument("--id", o.id, &id, &why)) return Usage(why);
  kengine::Project& project = edit.project();
  NodeTree* node = project.tree.FindById(id);
  if (!node) {
    Tell("в дереве проекта " + edit.path() + " нет узла " + id);
    return 2;
  }
  NodeTree* parent = project.tree.ParentOf(node);
  if (!parent) {
    Tell(id + " - корень дерева: корень проекта не удаляется");
    return 2;
  }
  const std::string name = node->name;
  const int tests = node->CountTests();
  parent->children.erase(parent->children.begin() + (node - parent->children.data()));
  ForgetVerdictOf(*parent);
  if (!WriteEdit(edit, o.rewrite)) return 2;
  Tell("удалён узел " + id + " \"" + name + "\", тестов в нём: " + std::to_string(tests));
  if (project.tree.FindById(id)) Tell("предупреждение: в дереве остался ещё один узел " + id);
  return 0;
}

// For a project named by a link that leads nowhere, what it leads to; "" for any other path.
std::string DanglingLinkText(const std::string& path) {
  const std::string native = platform::SystemPath(path);
  struct stat st {};
  if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
  if (::stat(native.c_str(), &st) == 0) return {};
  const int error = errno;
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(native.c_str(), target.data(), target.size());
  target.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return "ссылка " + platform::NativePath(path) + " ведёт на " + platform::ProgramPath(target) +
         ": " + platform::SystemErrorText(error);
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit is told as the write's failure, naming the project, instead of ending
  // the tool without a word.
  ::signal(SIGXFSZ, SIG_IGN);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    std::string* value = arg == "--folder"    ? &o.folder
                         : arg == "--project" ? &o.project
                         : arg == "--under"   ? &o.under
                         : arg == "--file"    ? &o.file
                         : arg == "--id"      ? &o.id
                         : arg == "--name"    ? &o.name
                         : arg == "--kind"    ? &o.kind
                                              : nullptr;
    if (arg == "--help" || arg == "-h") {
      ktools::PrintHelp(kUsage, kHelp);
      return 0;
    }
    if (value && hasValue) {
      *value = argv[++i];
    } else if (arg == "--rewrite") {
      o.rewrite = true;
    } else if (!value && o.command.empty() &&
               (arg == "list" || arg == "add" || arg == "add-group" || arg == "remove")) {
      o.command = arg;
    } else {
      return Usage("неизвестный или неполный аргумент \"" +
                   platform::ProgramPath(std::string(arg)) + "\"");
    }
  }
  if (o.command.empty()) return Usage("не указана команда: list, add, add-group или remove");
  if (!o.folder.empty() && !o.project.empty())
    return Usage("--folder или --project: только одно из двух");
  const bool adds = o.command == "add";
  if (adds && (o.under.empty() || o.file.empty() || o.id.empty() || o.name.empty()))
    return Usage("команде add нужны --under, --file, --id и --name");
  const bool addsGroup = o.command == "add-group";
  if (addsGroup && (o.under.empty() || o.id.empty() || o.name.empty() || !o.file.empty()))
    return Usage("команде add-group нужны --under, --id и --name (и не нужен --file)");
  if (!addsGroup && !o.kind.empty()) return Usage("--kind принимает только команда add-group");
  if (o.command == "remove" && o.id.empty()) return Usage("команде remove нужен --id");
  if (o.command == "list" && (!o.id.empty() || !o.under.empty() || o.rewrite))
    return Usage("команде list узел не указывается");

  // The working folder is the current one while the tool works, as for the program.
  std::string folder = o.folder;
  std::string path;
  if (!o.project.empty()) {
    folder = platform::FolderOf(o.project);
    if (folder.empty() && o.project.front() == '/') folder = "/";
    path = o.project.substr(folder.size());  // the folder is a beginning of the name
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.erase(0, 1);
    // From the command line, held as the program holds a path.
    path = platform::ProgramPath(path);
  }
  std::string why;
  if (!folder.empty() && !ktools::EnterFolder(folder, &why)) {
    Tell("нельзя перейти в папку " + why);
    return 2;
  }
  const std::string workFolder = platform::CurrentFolder();
  // The settings file's path told as the system writes paths.
  if (o.project.empty() && !ktools::ProjectOfSettings(&path)) {
    Tell(ktools::SettingsFailureText(ktools::SettingsPath::kSystem));
    return 2;
  }
  // Every message names the file with its folder.
  if (!path.empty() && path.front() != '/' && path.front() != '\\') path = workFolder + "/" + path;

  kestrin_project::ProjectEdit edit;
  // A change reads the file under its lock and keeps it to the write: no other writer's change
  // made in between is lost.
  const bool changes = o.command != "list";
  const auto waiting = [&path] {
    Tell("ожидание файла блокировки " + kengine::ProjectFileLock::LockFileOf(path) +
         ": проект записывает другая программа");
  };
  if (!edit.Load(path, changes, &why, waiting)) {
    if (const std::string dangling = DanglingLinkText(path); !dangling.empty()) {
      Tell(kgui::LoadStatusText(kengine::LoadCode::kProjectFailed) + "\nФайл проекта: " + path +
           "\nПричина: " + dangling);
    } else if (kgui::ProjectReadProblem(path).empty()) {
      Tell(path + ": " + why);
    } else {
      Tell(kgui::LoadFailureText(kgui::LoadStatusText(kengine::LoadCode::kProjectFailed), path));
    }
    return 2;
  }
  if (o.command == "list") {
    List(edit.project().tree, 0);
    return 0;
  }
  if (addsGroup) return AddGroup(o, edit);
  return adds ? Add(o, edit, workFolder) : Remove(o, edit);
}

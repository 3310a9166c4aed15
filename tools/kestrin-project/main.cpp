// kestrin-project: the test tree of a project file: lists it, adds a test node under a group,
// removes a node with its subtree, writing the file as the program writes it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AppSettings.h"
#include "FailureTexts.h"
#include "ProjectEdit.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kplatform/DynamicLibrary.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "quillor/Exports.h"

// The program's settings record, read here for the project a working folder names.
AppSettings theSettings;

namespace {

using kengine::NodeTree;

constexpr const char* kUsage =
    "usage: kestrin-project [--folder DIR | --project FILE.xprj] list\n"
    "       kestrin-project [--folder DIR | --project FILE.xprj] add --under GUID --file F.diz\n"
    "                       --id GUID --name NAME [--rewrite]\n"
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
    "        warned of: the node may be written before its test.\n"
    "remove  removes the node --id with everything below it (not the tree's root).\n"
    "\n"
    "The file is written as the program writes it (Windows-1251, through a temporary file\n"
    "renamed over it), with the tree's changed node alone changed: a file whose tree the\n"
    "program did not write (edited by hand) is refused, and --rewrite then writes the whole\n"
    "file as the program's Save does (which, as there, keeps no modification date and no\n"
    "second terminal's parameters). The result is read back by the engine before it is\n"
    "written. Exit status: 0 done (warnings included), 2 refused or failed.\n";

struct Options {
  std::string folder;
  std::string project;
  std::string command;
  std::string under, file, id, name;  // UTF-8, as given
  bool rewrite = false;
};

// Tells a Windows-1251 text on stderr in UTF-8, one line of it a line.
void Tell(const std::string& cp1251) {
  std::size_t start = 0;
  while (start <= cp1251.size()) {
    const std::size_t end = cp1251.find('\n', start);
    const std::string line = cp1251.substr(start, end - start);
    if (!line.empty())
      std::fputs(("kestrin-project: " + platform::Cp1251ToUtf8(line) + "\n").c_str(), stderr);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "kestrin-project: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// The argument as the project file holds it, or a refusal: not UTF-8, a character that
// Windows-1251 lacks, a line break or another control character.
bool Cp1251Argument(const char* option, const std::string& utf8, std::string* cp1251,
                    std::string* why) {
  std::size_t bad = 0;
  if (!platform::StrictUtf8ToCp1251(utf8, cp1251, &bad)) {
    *why = std::string(option) + " is not UTF-8 text (byte " + std::to_string(bad + 1) + ")";
    return false;
  }
  if (platform::Cp1251ToUtf8(*cp1251) != utf8) {
    *why = std::string(option) + " \"" + *cp1251 + "\" has characters that Windows-1251 lacks";
    return false;
  }
  for (const char c : *cp1251) {
    if (static_cast<unsigned char>(c) < 0x20) {
      *why = std::string(option) + " holds a line break or another control character";
      return false;
    }
  }
  if (cp1251->empty()) {
    *why = std::string(option) + " is empty";
    return false;
  }
  return true;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void List(const NodeTree& node, int depth) {
  // Steps are no rows of the tree, and the file keeps none.
  if (node.level == NodeTree::kStep) return;
  std::string line = std::string(2 * static_cast<std::size_t>(depth), ' ') + node.guid + "\t" +
                     node.name + "\t" + (node.fileName.empty() ? "-" : node.fileName) +
                     "\tA: " + Trimmed(node.ShortStateText(true)) +
                     "\tB: " + Trimmed(node.ShortStateText(false));
  if (!node.enabled) line += "\tне исполняется";
  std::fputs((platform::Cp1251ToUtf8(line) + "\n").c_str(), stdout);
  for (const NodeTree& child : node.children) List(child, depth + 1);
}

// The node's parent in the tree below root, null for none (the root itself, or not found).
NodeTree* ParentOf(NodeTree& root, const NodeTree* node) {
  for (NodeTree& child : root.children) {
    if (&child == node) return &root;
    if (NodeTree* parent = ParentOf(child, node)) return parent;
  }
  return nullptr;
}

int CountTests(const NodeTree& node) {
  int n = node.fileName.empty() ? 0 : 1;
  for (const NodeTree& child : node.children) n += CountTests(child);
  return n;
}

// Whether the project's loader finds the test in the file; *why says what kept it from
// looking when it could not.
bool LoaderFindsTest(const kengine::Project& project, const std::string& workFolder,
                     const std::string& testPath, const std::string& guid, std::string* why) {
  const kengine::Configuration& c = project.configuration;
  const std::string library =
      platform::JoinBackslash({workFolder, c.folders[kengine::Configuration::kTotal],
                               c.folders[kengine::Configuration::kLoaderLibrary],
                               c.files[kengine::Configuration::kLoaderFile]});
  platform::ModuleHandle module = platform::LoadLibrary(library);
  if (!module) {
    *why = "the loader library " + library + " does not load";
    return false;
  }
  const auto find = platform::GetProc<quillor::FindCommandsSetFn>(module, "FindCommandsSet");
  const auto release =
      platform::GetProc<quillor::ReleaseCommandsSetFn>(module, "ReleaseCommandsSet");
  if (!find || !release) {
    *why = library + " is no loader library";
    return false;
  }
  why->clear();
  const bool found = find(guid, testPath);
  if (found) release();
  return found;
}

int Add(const Options& o, kestrin_project::ProjectEdit& edit, const std::string& workFolder) {
  std::string under, file, id, name, why;
  if (!Cp1251Argument("--under", o.under, &under, &why) ||
      !Cp1251Argument("--file", o.file, &file, &why) || !Cp1251Argument("--id", o.id, &id, &why) ||
      !Cp1251Argument("--name", o.name, &name, &why))
    return Usage(why);
  kengine::Project& project = edit.project();
  NodeTree* group = project.tree.FindById(under);
  if (!group) {
    Tell("no group " + under + " in the tree of " + edit.path());
    return 2;
  }
  if (group->level != NodeTree::kHierarchy) {
    Tell(under + " \"" + group->name + "\" is a test, not a group: a test goes under a group");
    return 2;
  }
  if (const NodeTree* same = project.tree.FindById(id)) {
    Tell("the tree holds " + id + " already (\"" + same->name + "\"): a GUID names one node");
    return 2;
  }
  // Where the engine looks for the test when it runs the node.
  const kengine::Configuration& c = project.configuration;
  const std::string plans =
      platform::JoinDoubleSlash({workFolder, c.folders[kengine::Configuration::kTotal],
                                 c.folders[kengine::Configuration::kTestPlans]});
  std::string testPath;
  if (!platform::ConfinedJoin(plans, file, &testPath, &why)) {
    Tell("--file " + file + ": " + why);
    return 2;
  }
  if (!platform::FileExists(platform::NativePath(testPath))) {
    Tell("no file " + file + " in " + platform::NativePath(plans) +
         ": the node would name a test that cannot run");
    return 2;
  }
  if (!LoaderFindsTest(project, workFolder, platform::JoinDoubleSlash({plans, file}), id, &why)) {
    Tell(why.empty() ? "warning: the loader finds no test " + id + " in " + file +
                           " (or it does not translate); the node is added all the same"
                     : "warning: the test is not looked for: " + why);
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
  if (!edit.Write(o.rewrite, &why)) {
    Tell(edit.path() + ": " + why);
    return 2;
  }
  Tell("added " + id + " \"" + name + "\" (" + file + ") under " + under + " \"" + group->name +
       "\"");
  return 0;
}

int Remove(const Options& o, kestrin_project::ProjectEdit& edit) {
  std::string id, why;
  if (!Cp1251Argument("--id", o.id, &id, &why)) return Usage(why);
  kengine::Project& project = edit.project();
  NodeTree* node = project.tree.FindById(id);
  if (!node) {
    Tell("no node " + id + " in the tree of " + edit.path());
    return 2;
  }
  NodeTree* parent = ParentOf(project.tree, node);
  if (!parent) {
    Tell(id + " is the tree's root: a project keeps its root");
    return 2;
  }
  const std::string name = node->name;
  const int tests = CountTests(*node);
  parent->children.erase(parent->children.begin() + (node - parent->children.data()));
  if (!edit.Write(o.rewrite, &why)) {
    Tell(edit.path() + ": " + why);
    return 2;
  }
  Tell("removed " + id + " \"" + name + "\" with " + std::to_string(tests) + " test(s)");
  if (project.tree.FindById(id)) Tell("warning: another node " + id + " is still in the tree");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
                                              : nullptr;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(("\n" + platform::Cp1251ToUtf8(kHelp)).c_str(), stdout);
      return 0;
    }
    if (value && hasValue) {
      *value = argv[++i];
    } else if (arg == "--rewrite") {
      o.rewrite = true;
    } else if (!value && o.command.empty() && (arg == "list" || arg == "add" || arg == "remove")) {
      o.command = arg;
    } else {
      return Usage("unknown or incomplete argument \"" + std::string(arg) + "\"");
    }
  }
  if (o.command.empty()) return Usage("list, add or remove?");
  if (!o.folder.empty() && !o.project.empty()) return Usage("--folder or --project, not both");
  const bool adds = o.command == "add";
  if (adds && (o.under.empty() || o.file.empty() || o.id.empty() || o.name.empty()))
    return Usage("add takes --under, --file, --id and --name");
  if (o.command == "remove" && o.id.empty()) return Usage("remove takes --id");
  if (o.command == "list" && (!o.id.empty() || !o.under.empty() || o.rewrite))
    return Usage("list takes no node");

  // The working folder is the current one while the tool works, as for the program.
  std::string folder = o.folder;
  std::string path;
  if (!o.project.empty()) {
    folder = platform::FolderOf(o.project);
    path = o.project.substr(folder.size());
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) path.erase(0, 1);
  }
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    const int error = errno;
    Tell("cannot enter the folder " + platform::Utf8ToCp1251(folder) + ": " + std::strerror(error));
    return 2;
  }
  const std::string workFolder = platform::CurrentFolder();
  if (o.project.empty()) {
    if (!SettingsService().LoadSettingsFile(kSettingsFileName)) {
      Tell("Ошибка при загрузке установочного файла\n" + kgui::SettingsFailure(kSettingsFileName));
      return 2;
    }
    path = theSettings.LoadCurrent ? theSettings.Current : theSettings.Default;
  }

  kestrin_project::ProjectEdit edit;
  std::string why;
  if (!edit.Load(path, &why)) {
    if (kgui::ProjectReadProblem(path).empty()) {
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
  return adds ? Add(o, edit, workFolder) : Remove(o, edit);
}

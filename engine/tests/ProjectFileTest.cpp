// The project file: the fixture loads to the expected model, saves and reloads to the same
// model, saves byte-identically twice, and bad files give the reader's error texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProjectFileTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kxml/Xml.h"

namespace kengine {

namespace fs = std::filesystem;

namespace {

// The tests only read this file. Whatever they edit or save goes to a path under the test's own
// folder, so the fixture reaches the next test unchanged.
const std::string kFixture = std::string(KENGINE_TEST_DATA) + "/project_full.xprj";
// Start of the message for a missing or unusable element or attribute. The tests append the name
// they expect and compare the whole string, so a change to the reader's wording shows up here
// first.
const std::string kParsePrefix = "Ошибка при разборе сущности - ";

// Reads in binary mode, because the save tests compare files byte for byte. A path that cannot be
// opened gives "" and no failure, so the tests assert that Save succeeded before they compare two
// results of this function.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// data is written out before a following Load opens the path. The length comes from the string, so
// zero bytes inside data are written too.
void Spit(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Gives each test a folder of its own. The name joins the process number and the test's name, so
// test processes running side by side do not meet in the same files.
class ProjectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("kengine_proj_" + std::to_string(::getpid()) + "_" + info->name());
    // A run that died before TearDown may have left a folder of this name. Clearing it first
    // matters to tests that expect a target file to be absent.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An empty name gives the folder itself with a trailing separator, which one test uses to try
  // loading a folder.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Loads text written to a file; the message of the error thrown, or "" when it loads.
  std::string LoadError(const std::string& text) {
    const std::string path = Path("case.xprj");
    Spit(path, text);
    // A new Project for each call, so nothing from an earlier text can fill in for what this one
    // lacks. The tests call this in loops over many texts.
    Project p;
    try {
      p.Load(path);
    } catch (const ExC& e) {
      // Origin and code are checked here for every refused text, so callers compare the message
      // alone. An exception of another type is not caught and fails the test.
      EXPECT_EQ(e.Origin(), "Проект (Project)");
      EXPECT_EQ(e.Code(), 0);
      return e.Message();
    }
    return "";
  }

  fs::path dir_;
};

// The size check must come before the loop, since b is indexed by a's count. A fatal assertion
// returns from this helper only: the calling test goes on and still reports its other differences.
void ExpectSameItems(const std::vector<ResultItem>& a, const std::vector<ResultItem>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Copies, because the field left out of the comparison has to be blanked before the items' own
    // equality is used. A field that equality covers is then checked without being named here.
    ResultItem x = a[i], y = b[i];
    x.extraText = y.extraText = "";  // not stored
    EXPECT_EQ(x, y) << "item " << i;
  }
}

// Calls itself for each pair of children. The trace entries pile up with the recursion, so a
// failure deep in the tree prints the chain of GUIDs from the root down to the node that differs.
// Children are paired by position, so their order counts as part of the model.
void ExpectSameNode(const NodeTree& a, const NodeTree& b) {
  SCOPED_TRACE(a.guid);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.fileName, b.fileName);
  EXPECT_EQ(a.guid, b.guid);
  EXPECT_EQ(a.enabled, b.enabled);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.unitKind, b.unitKind);
  EXPECT_EQ(a.level, b.level);
  const Result& r = a.result;
  const Result& s = b.result;
  EXPECT_EQ(r.stateA, s.stateA);
  EXPECT_EQ(r.stateB, s.stateB);
  EXPECT_EQ(r.textA, s.textA);
  EXPECT_EQ(r.textB, s.textB);
  EXPECT_EQ(r.initialStateA, s.initialStateA);
  EXPECT_EQ(r.initialStateB, s.initialStateB);
  EXPECT_EQ(r.initialTextA, s.initialTextA);
  EXPECT_EQ(r.initialTextB, s.initialTextB);
  ExpectSameItems(r.itemsA, s.itemsA);
  ExpectSameItems(r.itemsB, s.itemsB);
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) ExpectSameNode(a.children[i], b.children[i]);
}

// Leaves out filePath and modificationDate on purpose of the comparison: the first differs when
// the two projects come from different files, and the second is written by Save but not read back
// by Load. Comparing either would fail for projects that are otherwise equal.
void ExpectSameProject(const Project& a, const Project& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.description, b.description);
  EXPECT_TRUE(a.configuration == b.configuration);
  // Entries are paired by index, so the order of devices in the map and of the libraries within a
  // device must survive a save as well as their values.
  ASSERT_EQ(a.libraryMap.Entries().size(), b.libraryMap.Entries().size());
  for (std::size_t i = 0; i < a.libraryMap.Entries().size(); ++i) {
    EXPECT_EQ(a.libraryMap.Entries()[i].code, b.libraryMap.Entries()[i].code);
    EXPECT_EQ(a.libraryMap.Entries()[i].files, b.libraryMap.Entries()[i].files);
  }
  EXPECT_EQ(a.obligatoryDevices, b.obligatoryDevices);
  EXPECT_EQ(a.optionalDevices, b.optionalDevices);
  EXPECT_EQ(a.deviceName, b.deviceName);
  EXPECT_EQ(a.deviceMaker, b.deviceMaker);
  EXPECT_EQ(a.chip, b.chip);
  EXPECT_EQ(a.trd, b.trd);
  EXPECT_EQ(a.persons, b.persons);
  ExpectSameNode(a.tree, b.tree);
}

// text with the first occurrence of from replaced by to.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  // A fatal assertion leaves this function only. The caller then goes on with the text unedited,
  // and the named search string in the output tells which edit did not apply.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The fixture's text with one edit: the first occurrence of from replaced by to.
std::string FixtureWith(const std::string& from, const std::string& to) {
  std::string text = Slurp(kFixture);
  const auto at = text.find(from);
  // The function returns a value, so a fatal assertion, which returns void, cannot be used here.
  // The failure is recorded and the text comes back unedited, with the check below keeping npos
  // away from replace.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The fixture with the first element of that name (and its subtree) removed.
std::string FixtureWithout(const std::string& tag) {
  TiXmlDocument doc;
  EXPECT_TRUE(kxml::LoadFile(doc, kFixture, nullptr));
  // Depth-first search for the element.
  std::vector<TiXmlNode*> stack{&doc};
  // An explicit stack replaces recursion. Each node taken off has its children examined, and those
  // that do not match are pushed to be searched in their turn.
  while (!stack.empty()) {
    TiXmlNode* n = stack.back();
    stack.pop_back();
    // Going from the last child to the first leaves the first child on top of the stack, so
    // subtrees are opened in document order. For DEVICE this means OBLIGATORY is searched before
    // OPTIONAL.
    for (TiXmlNode* c = n->LastChild(); c; c = c->PreviousSibling()) {
      if (c->ToElement() && c->ValueStr() == tag) {
        // RemoveChild deletes the node with its subtree, so c must not be touched afterwards.
        // Returning at once also leaves the siblings' links out of it.
        n->RemoveChild(c);
        return kxml::Print(doc);
      }
      stack.push_back(c);
    }
  }
  // A tag the fixture does not contain is a failure, so a misspelt name in a test's table cannot
  // pass as a text that loads.
  ADD_FAILURE() << "no element " << tag;
  return kxml::Print(doc);
}

TEST_F(ProjectFile, FixtureLoadsEveryPartOfTheModel) {
  Project p;
  ASSERT_TRUE(p.Load(kFixture));
  EXPECT_EQ(p.filePath, kFixture);
  EXPECT_EQ(p.name, "Проверка ОУ изделия «Волна»");
  EXPECT_EQ(p.date, "12.03.2024");
  EXPECT_EQ(p.modificationDate, "") << "never read back";
  EXPECT_EQ(p.description, "Испытания по ГОСТ Р 51765-2001, канал А и Б");

  const Configuration& c = p.configuration;
  EXPECT_EQ(c.folders[Configuration::kTotal], "TOTAL");
  EXPECT_EQ(c.folders[Configuration::kReports], "Отчёты");
  EXPECT_EQ(c.files[Configuration::kLoaderFile], "Quillor.dll");
  EXPECT_EQ(c.files[Configuration::kWorkOutFile], "work.txt");
  EXPECT_EQ(c.address, 5);
  EXPECT_TRUE(c.coupling);
  EXPECT_TRUE(c.illegalCommandDetection);
  EXPECT_TRUE(c.broadcastReception);
  EXPECT_FALSE(c.broadcastValid);
  EXPECT_TRUE(c.wrapAround);
  EXPECT_EQ(c.wrapReceiveSubaddress, 30);
  EXPECT_TRUE(c.statusME && !c.statusSRB && c.statusBCR && c.statusBUSY && c.selfTest &&
              !c.statusDBA);
  // 0 means the code is allowed and 1 that it is not. The second argument picks the broadcast
  // lists, the third the lists ending in _0 rather than _31: code 0 stands in NON_BROAD_0 but not
  // in NON_BROAD_31, hence 0 and then 1.
  EXPECT_EQ(c.IsModeCodeAllowed(0, false, true), 0);
  EXPECT_EQ(c.IsModeCodeAllowed(0, false, false), 1);
  EXPECT_EQ(c.IsModeCodeAllowed(1, true, true), 0);
  EXPECT_EQ(c.IsModeCodeAllowed(1, true, false), 1);
  // The arguments are transmit, broadcast, subaddress and word count. Several checks come in pairs
  // around the place where a table changes, such as 16 and 17 words for subaddress 22, so a
  // reading shifted by one position or taken from another table fails.
  EXPECT_EQ(c.GetWordCount(false, false, 20, 32), 1);
  EXPECT_EQ(c.GetWordCount(false, false, 22, 16), 1);
  EXPECT_EQ(c.GetWordCount(false, false, 22, 17), 0);
  EXPECT_EQ(c.GetWordCount(false, true, 3, 1), 1);
  EXPECT_EQ(c.GetWordCount(false, true, 4, 1), 0);
  EXPECT_EQ(c.GetWordCount(true, false, 26, 4), 1);
  EXPECT_EQ(c.GetWordCount(true, false, 26, 5), 0) << "a short SA text ends in not implemented";
  EXPECT_EQ(c.address2, 2);

  EXPECT_EQ(p.obligatoryDevices, (std::vector<std::uint32_t>{0x00140101}));
  EXPECT_EQ(p.optionalDevices, (std::vector<std::uint32_t>{0x00140103, 0x00140603}));
  // NextLibrary takes no code: it goes on from the device given to FirstLibrary. The two calls
  // must stay together and in this order.
  EXPECT_EQ(p.libraryMap.FirstLibrary(0x00140101), "veskdevices.dll");
  EXPECT_EQ(p.libraryMap.NextLibrary(), "veskdevices_old.dll");
  EXPECT_EQ(p.libraryMap.LibraryCount(0x00140603), 3);

  EXPECT_EQ(p.deviceName, "Блок связи БС-12");
  EXPECT_EQ(p.trd, "ТУ 6382-014-2024");
  EXPECT_EQ(p.persons, (std::vector<std::string>{"Иванов И.И.", "Петрова А.С."}));

  const NodeTree& root = p.tree;
  EXPECT_EQ(root.guid, "ROOT");
  EXPECT_EQ(root.level, NodeTree::kHierarchy);
  EXPECT_EQ(root.kind, NodeTree::kTotal);
  ASSERT_EQ(root.children.size(), 3u);
  NodeTree copy = p.tree;
  const NodeTree* data = copy.FindById("P-5.2");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->fileName, "protocol//data.diz");
  EXPECT_EQ(data->result.stateA, ResultState::Failed);
  EXPECT_EQ(data->result.textA, "Сбой");
  ASSERT_EQ(data->result.itemsA.size(), 3u);
  ASSERT_EQ(data->result.itemsB.size(), 1u);
  // The same item the save test spells out as a RES_A element: config="169", result="1" read as
  // Fault, pn_error="3" and pn_busy="1". A change to the fixture's item has to be made in both
  // tests.
  const ResultItem& second = data->result.itemsA[1];
  EXPECT_EQ(second.config, 169);
  EXPECT_EQ(second.result, ResultMark::Fault);
  EXPECT_EQ(second.errors, 3);
  EXPECT_EQ(second.busy, 1);
  EXPECT_TRUE(data->result.itemsA[2].information);
  EXPECT_EQ(data->result.itemsA[2].prefix, "<< ");
  ASSERT_EQ(data->children.size(), 2u);
  EXPECT_EQ(data->children[0].result.stateB, ResultState::Excluded);
  EXPECT_EQ(data->children[0].result.initialTextB, "Откл.");
  EXPECT_EQ(data->children[1].kind, NodeTree::kExclude) << "a disabled test is excluded";
  const NodeTree* amplitude = copy.FindById("E-4.1");
  ASSERT_NE(amplitude, nullptr);
  EXPECT_TRUE(amplitude->result.itemsB[0].electrical);
  // The measured value stays text, decimal comma included. It is compared as a string, not as a
  // number.
  EXPECT_EQ(amplitude->result.itemsB[0].value, "21,1");
  EXPECT_EQ(amplitude->result.itemsB[0].unit, "В");
}

TEST_F(ProjectFile, SaveAndReloadGiveTheSameModelAndTheSameBytes) {
  Project original;
  original.Load(kFixture);
  const std::string first = Path("first.xprj");
  const std::string second = Path("second.xprj");
  ASSERT_TRUE(original.Save(first));
  EXPECT_EQ(original.filePath, kFixture) << "saving elsewhere keeps the file path";

  Project reloaded;
  ASSERT_TRUE(reloaded.Load(first));
  ExpectSameProject(original, reloaded);
  ASSERT_TRUE(reloaded.Save(second));
  // The byte comparison goes further than the model's: attribute order, indentation and anything
  // written that ExpectSameProject does not look at must also come out the same after a reload.
  EXPECT_EQ(Slurp(first), Slurp(second));
  // Saving over itself changes nothing either.
  ASSERT_TRUE(reloaded.Save(second));
  EXPECT_EQ(Slurp(first), Slurp(second));
}

TEST_F(ProjectFile, SavedFileHasTheElementOrderAndValueFormats) {
  Project p;
  p.Load(kFixture);
  const std::string path = Path("out.xprj");
  ASSERT_TRUE(p.Save(path));
  // The text holds the file's raw bytes, and the file is Windows-1251. The Cyrillic literals
  // searched for in this source must therefore compile to Windows-1251 bytes too; as UTF-8 they
  // would not be found.
  const std::string text = Slurp(path);
  // rfind with position 0 can match only at the very start, so a result of 0 means "begins with".
  // The same form is used for prefixes throughout these tests.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\n"
                       "<!-- Проект проверки ОУ: стенд №2 -->\n<FILE_PROJECT name=",
                       0),
            0u)
      << text.substr(0, 120);
  std::size_t at = 0;
  // Each search starts where the previous tag was found, so a tag that stands too early in the
  // file is not seen and fails just like an absent one. Tags written with a trailing space are
  // those that carry attributes.
  for (const char* tag :
       {"<DESCRIPTION>",  "<FOLDERS>",       "<TOTAL>",    "<WORK_OUT>",   "<FILENAMES>",
        "<LOADER_TESTS>", "<CONFIGURATION>", "<COMMON ",   "<DWA ",        "<ISB ",
        "<IMC>",          "<NON_BROAD_0>",   "<BROAD_31>", "<LC>",         "<REC_NON_BROAD>",
        "<REC_BROAD>",    "<TRM_NON_BROAD>", "<DEVICES>",  "<OBLIGATORY>", "<OPTIONAL>",
        "<TREE_TESTS>",   "<SETUPS>",        "<DATA>",     "<PARAMETERS ", "<DETECTION>",
        "<NAME_DEVICE>",  "<TRD>",           "<PERSONAL "}) {
    const auto next = text.find(tag, at);
    ASSERT_NE(next, std::string::npos) << tag << " missing or out of order";
    at = next;
  }
  // Whole elements as they must appear in the file. The DEVICE piece includes its line breaks and
  // leading spaces, so it pins the indentation too, while the others pin attribute order, number
  // formats and the space before "/>".
  for (const char* piece :
       {"<COMMON address=\"5\" coupling=\"transformator\" illegal_command_detection=\"yes\" "
        "broadcast=\"yes\" valid_broad=\"no\" />",
        "<DWA enable=\"yes\" SA_REC=\"30\" SA_TRM=\"30\" />",
        "<ISB ME=\"yes\" SRB=\"no\" BCR=\"yes\" BUSY=\"yes\" SELFCONTROL=\"yes\" DBA=\"no\" />",
        "<NON_BROAD_0>00,01,02,03,04,05,08,16,17,18</NON_BROAD_0>",
        "<NON_BROAD_31>02,04,05,08,16,17</NON_BROAD_31>", "<BROAD_31>04,05,08</BROAD_31>",
        "<SA num=\"26\">++++----------------------------</SA>",
        "<DEVICE signature=\"0x00140101\">\n                "
        "<LIBRARY_ACTIVE>veskdevices.dll</LIBRARY_ACTIVE>\n"
        "                <LIBRARY>veskdevices_old.dll</LIBRARY>",
        "<DATA>00,01,02,03,04,05,06,07,08,09,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,"
        "26,27,28,29,30,31</DATA>",
        "<PARAMETERS address2=\"2\" sa=\"1\" sa2=\"1\" />", "<PERSONAL number=\"2\">",
        "<NODE type=\"undertest\" GUID=\"P-5.3\" name=\"Недопустимые команды\" "
        "filename=\"protocol//illegal.diz\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" "
        "execution=\"yes\">",
        // An empty initial text took the current state and text when the file was read.
        "<RESULT chA=\"FAIL\" chB=\"?\" str_A=\"PR_ERR\" str_B=\"\" begin_chA=\"FAIL\" "
        "begin_chB=\"?\" begin_str_A=\"PR_ERR\" begin_str_B=\"\" />",
        "<RES_A config=\"169\" name_mess=\"ОУ-КШ ПА2 СД1\" view_mess=\"Передача 1 слова данных\" "
        "result=\"1\" crit=\"5\" it_info=\"0\" electro=\"0\" preff_info=\"\" suff_info=\"\" "
        "pn_total=\"10\" pn_error=\"3\" pn_busy=\"1\" el_diap=\"\" el_unit=\"\" el_val=\"\" />"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
}

TEST_F(ProjectFile, SavingOverAProjectKeepsDeclarationCommentsAndOtherAttributes) {
  const std::string path = Path("project.xprj");
  // Works on a copy, since this test saves to the very path it loaded from.
  fs::copy_file(kFixture, path);
  Project p;
  p.Load(path);
  p.name = "Новое имя";
  // Checked in the saved text only. It does not disturb the model comparison at the end, because
  // ExpectSameProject does not look at this field.
  p.modificationDate = "19.03.2024";
  ASSERT_TRUE(p.Save(path));
  const std::string text = Slurp(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\n"
                       "<!-- Проект проверки ОУ: стенд №2 -->\n"
                       "<FILE_PROJECT name=\"Новое имя\" date=\"12.03.2024\" "
                       "date_modification=\"19.03.2024\" revision=\"7\">",
                       0),
            0u)
      << text.substr(0, 200);
  EXPECT_NE(text.find("</FILE_PROJECT>\n<!-- конец файла -->"), std::string::npos);
  Project again;
  again.Load(path);
  ExpectSameProject(p, again);
}

TEST_F(ProjectFile, WhatLiesOutsideTheProjectComesFromTheLoadNeverFromTheTarget) {
  Project p;
  p.Load(kFixture);
  // A new file, another kind of document, a broken file and another project with comments of
  // its own: each becomes the loaded project with the loaded file's declaration and comments.
  for (const char* existing : {"", "<SETTINGS><A/></SETTINGS>", "<FILE_PROJECT><trunc",
                               "<?xml version=\"1.0\"?><!-- чужой --><FILE_PROJECT x=\"1\"/>"}) {
    const std::string path = Path("target.xprj");
    fs::remove(path);
    // The empty string stands for a target that does not exist: the path was just removed and
    // nothing is written back, so Save has to create the file. The other three texts are in place
    // when Save runs.
    if (*existing) Spit(path, existing);
    ASSERT_TRUE(p.Save(path)) << existing;
    const std::string text = Slurp(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\n"
                         "<!-- Проект проверки ОУ: стенд №2 -->\n<FILE_PROJECT name=",
                         0),
              0u)
        << existing;
    // The revision attribute has no field checked in the model, yet it must appear, since the
    // loaded file had it. The checks after it look for traces of the target's former contents: its
    // root element, its comment and its own attribute.
    EXPECT_NE(text.find("revision=\"7\""), std::string::npos);
    EXPECT_EQ(text.find("SETTINGS"), std::string::npos);
    EXPECT_EQ(text.find("чужой"), std::string::npos);
    EXPECT_EQ(text.find(" x=\"1\""), std::string::npos);
    Project back;
    back.Load(path);
    ExpectSameProject(p, back);
  }
}

TEST_F(ProjectFile, AProjectNotLoadedFromAFileStartsFromTheSkeleton) {
  Project p;
  p.name = "Новый";
  const std::string path = Path("new.xprj");
  // The target is a project file with a comment of its own. As p was never loaded, it has no
  // declaration, comments or extra attributes to carry over, and those of the target must not be
  // picked up instead.
  Spit(path, "<?xml version=\"1.0\"?><!-- старый --><FILE_PROJECT/>");
  ASSERT_TRUE(p.Save(path));
  const std::string text = Slurp(path);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\n"
                       "<FILE_PROJECT name=\"Новый\" date=\"\" date_modification=\"\">\n",
                       0),
            0u)
      << text.substr(0, 120);
  EXPECT_EQ(text.find("старый"), std::string::npos);
}

TEST_F(ProjectFile, FailedSaveAnswersFalseJournalsAndLeavesTheOldFile) {
  Project p;
  p.Load(kFixture);
  // The journal belongs to a single instance shared by the whole process and may already hold
  // entries from other tests, so the count is compared with the one taken here, not with zero.
  const std::size_t before = Register::Instance().journal.Size();
  EXPECT_FALSE(p.Save(Path("no/such/folder/p.xprj")));
  const auto entries = Register::Instance().journal.Entries();
  // Exactly one entry for one failed save. Its text is checked only as far as the path, which
  // leaves open whatever is added after it.
  ASSERT_EQ(entries.size(), before + 1);
  EXPECT_EQ(entries.back().where, "Проект (Project)");
  EXPECT_EQ(entries.back().text.rfind(
                "Ошибка при сохранении в файл - " + Path("no/such/folder/p.xprj"), 0),
            0u);

  // A folder in the file's place cannot be replaced: the save fails and the folder stays.
  const std::string blocked = Path("blocked.xprj");
  // The inner folder makes the blocking folder non-empty, so the check below shows that its
  // contents stayed too, not just something of the same name.
  fs::create_directories(fs::path(blocked) / "inside");
  EXPECT_FALSE(p.Save(blocked));
  EXPECT_TRUE(fs::is_directory(fs::path(blocked) / "inside"));
  // Runs after both failed saves. No entry of the test's folder may have a name containing ".tmp",
  // so a save that writes a temporary file first has to remove it when the last step fails.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << "left behind: " << entry.path();
  }
}

struct MissingCase {
  const char* tag;     // element removed from the fixture
  const char* detail;  // what the error names
};

// Each row takes the fixture, drops one element with everything below it and loads the rest. The
// expected name is that of the dropped element itself, so the reader must notice the gap at that
// point and not at some later element.
TEST_F(ProjectFile, MissingRequiredElementsAreNamedInTheError) {
  const MissingCase cases[] = {
      {"FOLDERS", "FOLDERS"},
      {"TOTAL", "TOTAL"},
      {"REPORTS", "REPORTS"},
      {"FILENAMES", "FILENAMES"},
      {"LOADER_TESTS", "LOADER_TESTS"},
      {"CONFIGURATION", "CONFIGURATION"},
      {"COMMON", "COMMON"},
      {"DWA", "DWA"},
      {"ISB", "ISB"},
      {"IMC", "IMC"},
      {"NON_BROAD_0", "NON_BROAD_0"},
      {"BROAD_31", "BROAD_31"},
      {"LC", "LC"},
      {"REC_NON_BROAD", "REC_NON_BROAD"},
      {"REC_BROAD", "REC_BROAD"},
      {"TRM_NON_BROAD", "TRM_NON_BROAD"},
      {"DEVICES", "DEVICES"},
      {"OBLIGATORY", "OBLIGATORY"},
      {"OPTIONAL", "OPTIONAL"},
      {"LIBRARY_ACTIVE", "LIBRARY_ACTIVE"},
      {"TREE_TESTS", "TREE_TESTS"},
      {"SETUPS", "SETUPS"},
      {"DETECTION", "DETECTION"},
      {"NAME_DEVICE", "NAME_DEVICE"},
      {"TRD", "TRD"},
      {"PERSONAL", "PERSONAL"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadError(FixtureWithout(c.tag)), kParsePrefix + c.detail) << c.tag;
  }
  // The first DEVICE is the only obligatory one; an OBLIGATORY without one is refused.
  EXPECT_EQ(LoadError(FixtureWithout("DEVICE")), kParsePrefix + "DEVICE");
  // Not required: the description, the data words and the RT-RT parameters.
  for (const char* tag : {"DESCRIPTION", "DATA", "PARAMETERS"}) {
    // An empty message means that the load succeeded without the element.
    EXPECT_EQ(LoadError(FixtureWithout(tag)), "") << tag;
  }
}

// The line numbers in the expected messages are those of the fixture file. The edits stay within
// one line and do not shift them, but adding or removing a line above a node in the fixture means
// updating the numbers here.
TEST_F(ProjectFile, ANodeWithoutItsUnitKindIsALoadErrorNamingIt) {
  // The root loses type_of_tm: before, the load went on with the root alone and the next save
  // made the loss of the four nodes below it permanent.
  EXPECT_EQ(
      LoadError(FixtureWith("type_of_test=\"TOTAL\" type_of_tm=\"RT\"", "type_of_test=\"TOTAL\"")),
      kParsePrefix + "type_of_tm (NODE \"Испытания ОУ\", строка 148)");
  EXPECT_EQ(LoadError(FixtureWith("type_of_test=\"PROTOCOL\" type_of_tm=\"RT\"",
                                  "type_of_test=\"PROTOCOL\"")),
            kParsePrefix + "type_of_tm (NODE \"Протокольные испытания\", строка 159)");
  // After a node whose subtree the reader has read and given back: still the node's own line.
  EXPECT_EQ(LoadError(FixtureWith("filename=\"protocol//illegal.diz\" type_of_test=\"PROTOCOL\" "
                                  "type_of_tm=\"RT\"",
                                  "filename=\"protocol//illegal.diz\" type_of_test=\"PROTOCOL\"")),
            kParsePrefix + "type_of_tm (NODE \"Недопустимые команды\", строка 175)");
}

TEST_F(ProjectFile, ElementTextsSurviveSaveAndReloadByteForByte) {
  Project original;
  original.Load(kFixture);
  original.description = "  two  spaces\tand a tab ";
  original.deviceName = " ОУ-1 ";
  // The "&#x20;" is meant as six plain characters, not as a reference. TinyXML's own printer lets
  // a hexadecimal reference through unescaped, and it would then read back as a space, so this
  // value fails unless the ampersand is escaped on saving.
  original.deviceMaker = "a & b &#x20; <c>";
  // A text of white space alone. TinyXML by itself treats such text as blank and drops it, so the
  // value survives only if saving or loading takes care of it.
  original.chip = "\n";
  // Two of the three entries are blanks. If they were dropped or trimmed, the list would come back
  // shorter or with altered names.
  original.persons = {" ", "Иванов  И.И.", "  "};
  original.configuration.folders[0] = "TOTAL ";
  const std::string first = Path("first.xprj");
  const std::string second = Path("second.xprj");
  ASSERT_TRUE(original.Save(first));
  Project reloaded;
  ASSERT_TRUE(reloaded.Load(first));
  EXPECT_EQ(reloaded.description, original.description);
  EXPECT_EQ(reloaded.deviceName, original.deviceName);
  EXPECT_EQ(reloaded.deviceMaker, original.deviceMaker);
  EXPECT_EQ(reloaded.chip, original.chip);
  EXPECT_EQ(reloaded.persons, original.persons);
  EXPECT_EQ(reloaded.configuration.folders[0], "TOTAL ");
  ASSERT_TRUE(reloaded.Save(second));
  EXPECT_EQ(Slurp(first), Slurp(second));
}

TEST_F(ProjectFile, StructuralErrorsOfTheReader) {
  struct Case {
    const char* from;
    const char* to;
    const char* error;  // "" when the file loads
  };
  // Each edit touches one place in the fixture. 0x1FFFFFFFF needs 33 bits and does not fit the
  // 32-bit device code, so it is refused like text that is no number. 1311235 is 0x00140203
  // written in decimal, and only its being accepted is checked.
  const Case cases[] = {
      // The first table loses its last SA: 29 are too few.
      {"<SA num=\"30\">--------------------------------</SA>\n            </REC_NON_BROAD>",
       "</REC_NON_BROAD>", "SA"},
      // A 31st SA is ignored.
      {"</REC_BROAD>", "<SA num=\"31\">++++++++++++++++++++++++++++++++</SA></REC_BROAD>", ""},
      {"<DEVICE signature=\"0x00140103\">", "<DEVICE>", "signature"},
      {"signature=\"0x00140103\"", "signature=\"0x1FFFFFFFF\"", "signature"},
      {"signature=\"0x00140103\"", "signature=\"прибор\"", "signature"},
      {"signature=\"0x00140103\"", "signature=\"1311235\"", ""},  // decimal
      {"<FILE_PROJECT ", "<OTHER_ROOT ", "FILE_PROJECT"},
      // TRM_NON_BROAD must follow REC_BROAD.
      {"<REC_BROAD>", "<REC_BROAD_X>", "REC_BROAD"},
  };
  for (const auto& c : cases) {
    std::string text = FixtureWith(c.from, c.to);
    // The closing tag has to be renamed with the opening one. Otherwise the text would not be well
    // formed, and the parser's error would come instead of the reader's complaint about the name.
    if (std::string(c.from) == "<FILE_PROJECT ") {
      text.replace(text.find("</FILE_PROJECT>"), 15, "</OTHER_ROOT>");
    }
    if (std::string(c.from) == "<REC_BROAD>") {
      text.replace(text.find("</REC_BROAD>"), 12, "</REC_BROAD_X>");
    }
    const std::string expected = *c.error ? kParsePrefix + c.error : "";
    EXPECT_EQ(LoadError(text), expected) << c.from << " -> " << c.to;
  }
}

// A project file another editor saved as UTF-8 reads as the Windows-1251 one it was made
// from, and saves as Windows-1251 again; an encoding we do not read is refused by name.
TEST_F(ProjectFile, Utf8FilesAreConvertedOnReadingAndOtherEncodingsRefused) {
  const std::string original = Slurp(kFixture);
  std::string utf8 = platform::Cp1251ToUtf8(original);
  const std::size_t declared = utf8.find("encoding=\"Windows-1251\"");
  ASSERT_NE(declared, std::string::npos);
  utf8.replace(declared, 24, "encoding=\"UTF-8\"");
  // The three bytes put in front are the UTF-8 byte order mark, which must not end up in the text
  // or upset the reading of the declaration.
  Spit(Path("utf8.xprj"), "\xEF\xBB\xBF" + utf8);

  Project reference, converted;
  ASSERT_TRUE(reference.Load(kFixture));
  ASSERT_TRUE(converted.Load(Path("utf8.xprj")));
  EXPECT_EQ(converted.name, reference.name);
  EXPECT_EQ(converted.description, reference.description);
  EXPECT_EQ(converted.tree.name, reference.tree.name);
  ASSERT_TRUE(reference.Save(Path("reference.xprj")));
  ASSERT_TRUE(converted.Save(Path("converted.xprj")));
  // Comparing with the fixture's own saved copy covers every text in the file, beyond the three
  // fields compared above. Any character converted wrongly on the way would make the bytes differ.
  EXPECT_EQ(Slurp(Path("converted.xprj")), Slurp(Path("reference.xprj")));
  EXPECT_EQ(
      Slurp(Path("converted.xprj")).rfind("<?xml version=\"1.0\" encoding=\"Windows-1251\"", 0),
      0u);

  std::string koi = original;
  koi.replace(koi.find("encoding=\"Windows-1251\""), 24, "encoding=\"KOI8-R\"");
  // The full message also contains the path of the file, so only the part naming the encoding is
  // searched for.
  EXPECT_NE(LoadError(koi).find("кодировка \"KOI8-R\" не поддерживается"), std::string::npos);
}

TEST_F(ProjectFile, UnreadableFilesAreReportedAndNeverCrash) {
  Project p;
  const std::string missing = Path("missing.xprj");
  try {
    p.Load(missing);
    FAIL() << "a missing file loads";
  } catch (const ExC& e) {
    EXPECT_EQ(e.Message(),
              "Файл документа: " + missing + " не загружен! (нет такого файла или папки)");
  }
  // The path is kept even though the load failed.
  EXPECT_EQ(p.filePath, missing);
  // A folder in the file's place is told as a folder, not as an empty document.
  try {
    Project q;
    q.Load(Path(""));
    FAIL() << "a folder loads";
  } catch (const ExC& e) {
    EXPECT_EQ(e.Message(),
              "Файл документа: " + Path("") + " не загружен! (указана папка, а не файл)");
  }

  // Every cut of the file inside FILE_PROJECT is an error; none may crash or throw anything
  // else (the sanitizer build watches for reads outside the text).
  const std::string text = Slurp(kFixture);
  // The closing tag has 15 characters; adding 14 stops just before its ">". Even the longest cut
  // therefore leaves the root element open, and the shortest, cut 0, is an empty file.
  const std::size_t end = text.find("</FILE_PROJECT>") + 14;
  for (std::size_t cut = 0; cut < end; cut += 37) {
    const std::string message = LoadError(text.substr(0, cut));
    // The expected start is that of the file-level error, not kParsePrefix: a truncated text has
    // to be refused as a document before any element of it is read into the project.
    EXPECT_EQ(message.rfind("Файл документа: ", 0), 0u) << "cut at " << cut << ": " << message;
  }
  // The length is given explicitly because the literal begins with a zero byte, at which the plain
  // constructor would stop and produce an empty string.
  EXPECT_NE(LoadError(std::string("\0\0\xFF<", 4)), "");

  // A tree nested far deeper than any project would exhaust the parser's stack: refused.
  std::string deep = text.substr(0, text.find("<TREE_TESTS>") + 12);
  // These levels are all closed again below, so the text is well formed and its depth is the one
  // thing wrong with it.
  for (int i = 0; i < 100000; ++i) deep += "<NODE type_of_tm=\"RT\"><RESULT/>";
  for (int i = 0; i < 100000; ++i) deep += "</NODE>";
  deep += text.substr(text.find("</TREE_TESTS>"));
  EXPECT_EQ(LoadError(deep).rfind("Файл документа: ", 0), 0u);
}

// Files that are no project are refused at once with the reason, never waited on or read
// without end: a FIFO (opening it would wait for a writer), /dev/zero behind a link (it never
// ends), a file past the size bound; and a tree hidden from the depth check by a UTF-8 spelling.
TEST_F(ProjectFile, SpecialHugeAndHostileFilesAreRefusedWithTheirReason) {
  const std::string fifo = Path("fifo.xprj");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = Path("zero.xprj");
  fs::create_symlink("/dev/zero", zero);
  const std::string huge = Path("huge.xprj");
  Spit(huge, Slurp(kFixture));
  // Makes the file one byte longer than the bound without writing the data: 268435456 is allowed,
  // 268435457 is not. The fixture's text at the front means the file starts out as a proper
  // project.
  fs::resize_file(huge, platform::kMaxReadSize + 1);
  const std::string text = Slurp(kFixture);
  const std::size_t inTree = text.find("<TREE_TESTS>") + 12;
  // Puts a byte order mark in front and opens the given number of NODE elements inside the tree
  // without closing them. The text is thus malformed as well, and the expected reason shows that
  // the depth check speaks first.
  auto marked = [&](int levels) {
    std::string deep = "\xEF\xBB\xBF" + text.substr(0, inTree);
    for (int i = 0; i < levels; ++i) deep += "<NODE>";
    return deep + text.substr(inTree);
  };
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string deepMarked = Path("marked.xprj");
  const std::string deepOverlong = Path("overlong.xprj");
  struct Case {
    std::string path;
    std::string reason;
  };
  // Both depths lie far above the limit of 1000 levels named in the message, and the reason must
  // be the same for each.
  for (int levels : {10000, 100000}) {
    Spit(deepMarked, marked(levels));
    // The fixture's own Windows-1251 text is no UTF-8: the overlong levels stand alone.
    std::string overlong = utf8 + "<FILE_PROJECT><TREE_TESTS>";
    // The bytes C0 BC are an overlong UTF-8 spelling of "<" (0x3C). A check that looks for the
    // plain character sees no elements here, while a lenient decoder would turn them into deep
    // nesting, so the sequence itself must be refused.
    for (int i = 0; i < levels; ++i) overlong += "\xC0\xBCNODE>";
    Spit(deepOverlong, overlong);
    // The last case's position is a byte offset counted from 0. "<FILE_PROJECT>" has 14 characters
    // and "<TREE_TESTS>" 12, so the first C0 byte stands 26 bytes after the end of the
    // declaration.
    const Case cases[] = {
        {fifo, "это не обычный файл (устройство, канал или сокет)"},
        {zero, "это не обычный файл (устройство, канал или сокет)"},
        {huge, "Файл " + huge + " слишком велик: 268435457 байт, допустимо не более 268435456"},
        {deepMarked, "элементы вложены глубже 1000 уровней"},
        {deepOverlong,
         "недопустимая последовательность UTF-8 в байте " + std::to_string(utf8.size() + 26)},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + " " + std::to_string(levels));
      Project p;
      try {
        p.Load(c.path);
        ADD_FAILURE() << "loaded";
      } catch (const ExC& e) {
        EXPECT_EQ(e.Message(), "Файл документа: " + c.path + " не загружен! (" + c.reason + ")");
      }
    }
  }
  // Still a FIFO after the attempts, so the load neither removed it nor put a regular file in its
  // place.
  EXPECT_TRUE(fs::is_fifo(fifo)) << "nothing lost";
}

TEST_F(ProjectFile, NestingCheckSkipsCommentsCdataAndQuotedValues) {
  // Deep-looking text inside comments, CDATA and attribute values does not count.
  std::string noise = "<!--";
  // 3000 is three times the limit of 1000 levels, so counting even one of these stretches as
  // nesting would refuse the file.
  for (int i = 0; i < 3000; ++i) noise += "<a>";
  noise += "--><![CDATA[";
  for (int i = 0; i < 3000; ++i) noise += "<b>";
  noise += "]]>";
  std::string text = FixtureWith("<DESCRIPTION>", "<DESCRIPTION>" + noise);
  // A run of ">" inside quotes must not be taken for the ends of tags.
  Replace(text, "name_mess=\"Амплитуда\"", "name_mess=\"" + std::string(3000, '>') + "\"");
  EXPECT_EQ(LoadError(text), "");
}

TEST_F(ProjectFile, OddValuesGiveSafeReadings) {
  // Huge, negative, non-numeric and absent values: the load succeeds with the readings below.
  std::string text = FixtureWith("address=\"5\"", "address=\"261\"");
  // Two bad numbers with different outcomes: the first is too large to be read as an integer, so
  // the field keeps its default 0, while -1 is read and then cut to 8 bits, which gives 255.
  Replace(text, "SA_REC=\"30\"", "SA_REC=\"99999999999999999999999\"");
  Replace(text, "SA_TRM=\"30\"", "SA_TRM=\"-1\"");
  Replace(text, "config=\"169\"", "config=\"123456789012\"");
  Replace(text, "pn_error=\"3\"", "pn_error=\"много\"");
  // Removes the states and texts of both channels from the first element that matches, which
  // belongs to node P-5.3. The checks below expect NotRun for the absent states and an empty text
  // for channel A.
  Replace(text, "<RESULT chA=\"FAIL\" chB=\"?\" str_A=\"PR_ERR\" str_B=\"\"", "<RESULT");
  Replace(text, "GUID=\"G-NOISE\" name=\"Помехоустойчивость\" filename=\"\"", "GUID=\"G-NOISE\"");
  const std::string path = Path("odd.xprj");
  Spit(path, text);
  Project p;
  ASSERT_NO_THROW(p.Load(path));
  EXPECT_EQ(p.configuration.address, 5) << "low 8 bits of 261";
  EXPECT_EQ(p.configuration.wrapReceiveSubaddress, 0) << "out of range keeps the default";
  EXPECT_EQ(p.configuration.wrapTransmitSubaddress, 255) << "low 8 bits of -1";
  NodeTree& tree = p.tree;
  const NodeTree* data = tree.FindById("P-5.2");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->result.itemsA[1].config, 165) << "unreadable integers keep the previous item's";
  EXPECT_EQ(data->result.itemsA[1].errors, 0);
  const NodeTree* illegal = tree.FindById("P-5.3");
  ASSERT_NE(illegal, nullptr);
  EXPECT_EQ(illegal->result.stateA, ResultState::NotRun);
  EXPECT_EQ(illegal->result.stateB, ResultState::NotRun);
  EXPECT_EQ(illegal->result.textA, "");
  const NodeTree* noise = tree.FindById("G-NOISE");
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(noise->name, "");
  EXPECT_EQ(noise->fileName, "");
}

TEST_F(ProjectFile, ModeCodeListsWordCountsAndSignatures) {
  // Codes 2, 4, 5 and 8 are left out here on purpose of the check below: they must be allowed even
  // when the list does not name them.
  std::string text = FixtureWith("<NON_BROAD_0>00,01,02,03,04,05,08,16,17,18</NON_BROAD_0>",
                                 "<NON_BROAD_0>01,03</NON_BROAD_0>");
  Replace(text, "<BROAD_31>04,05,08</BROAD_31>", "<BROAD_31 />");
  Replace(text, "<SA num=\"1\">++++++++++++++++++++++++++++++++</SA>",
          "<SA num=\"1\">++++++++++++++++++++</SA>");
  const auto optional = text.find("<OPTIONAL>");
  // Cuts from the opening tag through the closing one, whose 11 characters are added to its
  // position. The empty element put in next takes its place, since a file with no OPTIONAL at all
  // is refused.
  text.erase(optional, text.find("</OPTIONAL>") + 11 - optional);
  Replace(text, "</OBLIGATORY>", "</OBLIGATORY><OPTIONAL/>");
  Replace(text, "<PARAMETERS address2=\"2\" sa=\"1\" sa2=\"1\" />",
          "<PARAMETERS address2=\"9\" sa=\"7\" sa2=\"8\" />");
  const std::string path = Path("codes.xprj");
  Spit(path, text);
  Project p;
  ASSERT_NO_THROW(p.Load(path));
  const Configuration& c = p.configuration;
  for (int code : {1, 3, 2, 4, 5, 8}) EXPECT_EQ(c.IsModeCodeAllowed(code, false, true), 0) << code;
  for (int code : {0, 6, 7, 16, 17, 18, 19, 20, 21})
    EXPECT_EQ(c.IsModeCodeAllowed(code, false, true), 1) << code;
  // A third answer besides 0 and 1. Code 9 is neither allowed nor merely not implemented, so
  // callers must not treat the result as a yes or no.
  EXPECT_EQ(c.IsModeCodeAllowed(9, false, true), 2);
  EXPECT_EQ(c.IsModeCodeAllowed(1, true, false), 1) << "an empty list implements none";
  EXPECT_EQ(c.IsModeCodeAllowed(4, true, false), 0) << "but 4, 5 and 8 stay";
  // The shortened text has 20 marks, so 20 is the last word count implemented and 21 to 32, past
  // its end, are not.
  EXPECT_EQ(c.GetWordCount(false, false, 1, 20), 1);
  for (int wc = 21; wc <= 32; ++wc) EXPECT_EQ(c.GetWordCount(false, false, 1, wc), 0) << wc;
  EXPECT_TRUE(p.optionalDevices.empty()) << "an empty OPTIONAL is accepted";
  EXPECT_EQ(c.address2, 2) << "PARAMETERS is not read";
  EXPECT_EQ(c.rtrtSubaddress, 1);

  const std::string out = Path("codes_out.xprj");
  ASSERT_TRUE(p.Save(out));
  const std::string saved = Slurp(out);
  // The list "01,03" is saved with the codes that are allowed regardless, 02, 04, 05 and 08, in
  // ascending order. For the same reason the empty BROAD_31 comes out as 04,05,08.
  EXPECT_NE(saved.find("<NON_BROAD_0>01,02,03,04,05,08</NON_BROAD_0>"), std::string::npos);
  EXPECT_NE(saved.find("<BROAD_31>04,05,08</BROAD_31>"), std::string::npos);
  // The 20 marks read are padded with 12 minus signs, so a subaddress is saved with all 32
  // positions whatever the length it was read from.
  EXPECT_NE(saved.find("<SA num=\"1\">++++++++++++++++++++------------</SA>"), std::string::npos);
  EXPECT_NE(saved.find("<OPTIONAL />"), std::string::npos);
  EXPECT_NE(saved.find("<PARAMETERS address2=\"2\" sa=\"1\" sa2=\"1\" />"), std::string::npos);
}

// Every yes/no attribute of COMMON, DWA and ISB, and the coupling, with the one text that reads
// as true and the field it sets.
struct FlagAttribute {
  const char* element;
  const char* attribute;
  const char* trueText;
  // A pointer to member, so one loop can check any flag of any configuration through the table.
  bool Configuration::*field;
};
// Rows are told apart by address: the helper and the test compare &flag with &tested. Loops over
// this table must bind by reference, as a copied row would match none and the tested flag would be
// written at its true text.
const FlagAttribute kFlagAttributes[] = {
    {"COMMON", "coupling", "transformator", &Configuration::coupling},
    {"COMMON", "illegal_command_detection", "yes", &Configuration::illegalCommandDetection},
    {"COMMON", "broadcast", "yes", &Configuration::broadcastReception},
    {"COMMON", "valid_broad", "yes", &Configuration::broadcastValid},
    {"DWA", "enable", "yes", &Configuration::wrapAround},
    {"ISB", "ME", "yes", &Configuration::statusME},
    {"ISB", "SRB", "yes", &Configuration::statusSRB},
    {"ISB", "BCR", "yes", &Configuration::statusBCR},
    {"ISB", "BUSY", "yes", &Configuration::statusBUSY},
    {"ISB", "SELFCONTROL", "yes", &Configuration::selfTest},
    {"ISB", "DBA", "yes", &Configuration::statusDBA},
};

// The fixture with COMMON, DWA and ISB written anew: every flag at its true text but the one
// tested, which is written as value (nullptr: left out).
std::string FixtureWithFlag(const FlagAttribute& tested, const char* value) {
  std::string text = Slurp(kFixture);
  const std::pair<std::string, std::string> elements[] = {
      {"COMMON", " address=\"5\""}, {"DWA", " SA_REC=\"30\" SA_TRM=\"30\""}, {"ISB", ""}};
  // The subaddresses and the address keep the fixture's values, so the flags are the only thing
  // that varies between texts.
  for (const auto& [element, numbers] : elements) {
    std::string line = "<" + element + numbers;
    for (const FlagAttribute& flag : kFlagAttributes) {
      // The tested row takes the given value, the others their true text. A null pointer fails the
      // condition below and leaves the attribute out, while "" still writes it with an empty
      // value.
      const char* written = &flag == &tested ? value : flag.trueText;
      if (element == flag.element && written) {
        line += std::string(" ") + flag.attribute + "=\"" + written + "\"";
      }
    }
    // The trailing space keeps a longer element name from matching. The replacement runs through
    // the next "/>", so it relies on these three elements being written as empty ones in the
    // fixture.
    const auto begin = text.find("<" + element + " ");
    EXPECT_NE(begin, std::string::npos) << element;
    if (begin != std::string::npos)
      text.replace(begin, text.find("/>", begin) + 2 - begin, line + " />");
  }
  return text;
}

// Only the true text reads true, and the other flags keep theirs.
TEST_F(ProjectFile, AFlagIsTrueExactlyWhenItsTextIsTheTrueOne) {
  // Empty, the other value; another case; more than the text; other words for yes; absent.
  const std::vector<const char*> falseTexts = {
      "",     "-",    "no",   "nontransformator", "YES", "Yes",  "Transformator",
      " yes", "yes ", "yes1", "transformator ",   "1",   "true", "да",
      nullptr};
  const std::string path = Path("flags.xprj");
  for (const FlagAttribute& tested : kFlagAttributes) {
    for (const char* value : falseTexts) {
      SCOPED_TRACE(std::string(tested.attribute) +
                   (value ? "=\"" + std::string(value) + "\"" : " absent"));
      Spit(path, FixtureWithFlag(tested, value));
      Project p;
      ASSERT_NO_THROW(p.Load(path));
      for (const FlagAttribute& flag : kFlagAttributes) {
        // Expects true for every flag except the tested one, so the check also catches an
        // attribute that is read into a neighbour's field.
        EXPECT_EQ(p.configuration.*flag.field, &flag != &tested) << flag.attribute;
      }
    }
  }
}

// Only "+" marks a word count implemented: any other character, a blank, a Cyrillic letter or
// no character at all (past the end of a short text) marks it not implemented, in each table.
TEST_F(ProjectFile, AWordCountIsImplementedExactlyWhereItsCharacterIsPlus) {
  // The positions counted from 1 depend on "±" being a single byte. If it took two, the last two
  // plus signs would move from 17 and 20 to 18 and 21, and the list below would no longer fit.
  const std::string odd = "+x+1*+0-=+o# +Y±+.y+";  // 20 characters, "±" one byte
  const std::vector<int> implemented = {1, 3, 6, 10, 14, 17, 20};
  std::string text = Slurp(kFixture);
  // The same edit three times: each one changes the first full row for subaddress 2 still left, so
  // the second round reaches the second table and the third round the last one.
  for (int table = 0; table < 3; ++table) {
    Replace(text, "<SA num=\"2\">++++++++++++++++++++++++++++++++</SA>",
            "<SA num=\"2\">" + odd + "</SA>");
  }
  const std::string path = Path("counts.xprj");
  Spit(path, text);
  Project p;
  ASSERT_NO_THROW(p.Load(path));
  // The three pairs match the three tables of the file: receive, broadcast receive and transmit.
  // There is no table for a broadcast transmit, so that pair is not asked for.
  for (const auto& [transmit, broadcast] :
       {std::pair{false, false}, {false, true}, {true, false}}) {
    for (int wc = 1; wc <= 32; ++wc) {
      SCOPED_TRACE(::testing::Message() << "transmit " << transmit << " broadcast " << broadcast
                                        << " word count " << wc);
      const bool plus = std::find(implemented.begin(), implemented.end(), wc) != implemented.end();
      EXPECT_EQ(p.configuration.GetWordCount(transmit, broadcast, 2, wc), plus ? 1 : 0);
      // The neighbours keep their full tables: the odd text moves nothing.
      EXPECT_EQ(p.configuration.GetWordCount(transmit, broadcast, 1, wc), 1);
      EXPECT_EQ(p.configuration.GetWordCount(transmit, broadcast, 3, wc), 1);
    }
  }
}

TEST_F(ProjectFile, RepeatedDeviceListsItsLibrariesOnceAndStaysStable) {
  // Gives an optional device the signature of the obligatory one. Of its libraries one is already
  // known for that signature, one is new and one is empty.
  std::string text = FixtureWith(
      "<DEVICE signature=\"0x00140103\">\n                "
      "<LIBRARY_ACTIVE>scope.dll</LIBRARY_ACTIVE>",
      "<DEVICE signature=\"0x00140101\">\n                "
      "<LIBRARY_ACTIVE>veskdevices.dll</LIBRARY_ACTIVE>"
      "<LIBRARY>extra.dll</LIBRARY><LIBRARY></LIBRARY>");
  const std::string path = Path("twice.xprj");
  Spit(path, text);
  Project p;
  p.Load(path);
  EXPECT_EQ(p.obligatoryDevices, (std::vector<std::uint32_t>{0x00140101}));
  // The repeated code stays in the optional list; merging applies to the library map alone.
  EXPECT_EQ(p.optionalDevices, (std::vector<std::uint32_t>{0x00140101, 0x00140603}));
  // Three, not five: veskdevices.dll is not added a second time, the empty name is skipped, and
  // extra.dll joins the two from the first element.
  EXPECT_EQ(p.libraryMap.LibraryCount(0x00140101), 3);
  ASSERT_TRUE(p.Save(path));
  Project again;
  again.Load(path);
  ExpectSameProject(p, again);
  // The libraries known first keep their places and the new one goes to the end. After a save and
  // a reload the list has not grown, although the device is again listed twice.
  EXPECT_EQ(again.libraryMap.Entries()[0].files,
            (std::vector<std::string>{"veskdevices.dll", "veskdevices_old.dll", "extra.dll"}));
}

}  // namespace

}  // namespace kengine

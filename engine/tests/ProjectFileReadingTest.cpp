// How the project file's reader finds what it reads: the word-count tables by their order after
// the first one, and the unit's texts, which an empty element does not overwrite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kengine/Project.h"
#include "kplatform/Path.h"
#include "kxml/Xml.h"

namespace kengine {
namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(KENGINE_TEST_DATA) + "/project_full.xprj";
const std::string kParsePrefix = "Ошибка при разборе сущности - ";

// The first element of that name, depth first.
TiXmlElement* FindElement(TiXmlNode* node, const std::string& tag) {
  for (TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (c->ToElement() && c->ValueStr() == tag) return c->ToElement();
    if (TiXmlElement* found = FindElement(c, tag)) return found;
  }
  return nullptr;
}

class ProjectFileReading : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("kengine_reading_" + std::to_string(::getpid()) + "_" + info->name() + ".xprj");
    ASSERT_TRUE(kxml::LoadFile(doc_, kFixture, nullptr));
  }
  void TearDown() override { fs::remove(path_); }

  // Loads the document as edited into project; the error's message, "" when it loads.
  std::string Load(Project& project) {
    EXPECT_TRUE(kxml::SaveFile(doc_, path_.string(), nullptr));
    try {
      project.Load(path_.string());
    } catch (const ExC& e) {
      return e.Message();
    }
    return "";
  }

  TiXmlDocument doc_;
  fs::path path_;
};

// One table under LC: the fixture's own of that name, or a copy of it whose every subaddress
// reads fill (a decoy that must not be the one read).
struct Table {
  const char* tag;
  char fill = 0;
};

// The fixture's tables: the receive table marks subaddress 22 up to 16 words, the broadcast one
// subaddress 3 and not 4, the transmit one subaddress 26 up to 4 words.
TEST_F(ProjectFileReading, TheSecondAndThirdWordCountTablesAreTheNextOfTheirNameInOrder) {
  struct Case {
    const char* what;
    std::vector<Table> tables;
    const char* error;  // "" when the file loads
  };
  const Case cases[] = {
      {"in order", {{"REC_NON_BROAD"}, {"REC_BROAD"}, {"TRM_NON_BROAD"}}, ""},
      {"broadcast first", {{"REC_BROAD"}, {"REC_NON_BROAD"}, {"TRM_NON_BROAD"}}, "REC_BROAD"},
      {"broadcast last", {{"REC_NON_BROAD"}, {"TRM_NON_BROAD"}, {"REC_BROAD"}}, "TRM_NON_BROAD"},
      {"a broadcast table before the first is not the one read",
       {{"REC_BROAD", '-'}, {"REC_NON_BROAD"}, {"REC_BROAD"}, {"TRM_NON_BROAD"}},
       ""},
      {"a transmit table before the broadcast one is not the one read",
       {{"REC_NON_BROAD"}, {"TRM_NON_BROAD", '+'}, {"REC_BROAD"}, {"TRM_NON_BROAD"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(kxml::LoadFile(doc_, kFixture, nullptr));
    TiXmlElement* lc = FindElement(&doc_, "LC");
    ASSERT_NE(lc, nullptr);
    std::vector<TiXmlNode*> own;
    for (const char* tag : {"REC_NON_BROAD", "REC_BROAD", "TRM_NON_BROAD"}) {
      TiXmlElement* table = lc->FirstChildElement(tag);
      ASSERT_NE(table, nullptr) << tag;
      own.push_back(table->Clone());
    }
    lc->Clear();
    for (const Table& t : c.tables) {
      const std::string tag = t.tag;
      TiXmlNode* copy = (tag == "REC_NON_BROAD" ? own[0]
                         : tag == "REC_BROAD"   ? own[1]
                                                : own[2])
                            ->Clone();
      if (t.fill) {
        for (TiXmlElement* sa = copy->FirstChildElement("SA"); sa;
             sa = sa->NextSiblingElement("SA")) {
          sa->Clear();
          sa->LinkEndChild(new TiXmlText(std::string(32, t.fill)));
        }
      }
      lc->LinkEndChild(copy);
    }
    for (TiXmlNode* table : own) delete table;

    Project p;
    const std::string error = Load(p);
    EXPECT_EQ(error, *c.error ? kParsePrefix + c.error : "");
    if (*c.error) continue;
    // Read as numbers, so a failure shows them as such.
    auto count = [&p](bool transmit, bool broadcast, int subaddress, int words) {
      return static_cast<int>(p.configuration.GetWordCount(transmit, broadcast, subaddress, words));
    };
    EXPECT_EQ(count(false, false, 22, 16), 1);
    EXPECT_EQ(count(false, false, 22, 17), 0);
    EXPECT_EQ(count(false, true, 3, 1), 1);
    EXPECT_EQ(count(false, true, 4, 1), 0);
    EXPECT_EQ(count(true, false, 26, 4), 1);
    EXPECT_EQ(count(true, false, 26, 5), 0);
  }
}

// An empty element of the unit's four texts leaves what the project held; the others are read.
TEST_F(ProjectFileReading, AnEmptyUnitTextLeavesTheFieldAsItWas) {
  const char* const tags[] = {"NAME_DEVICE", "MAKER_DEVICE", "CHIP", "TRD"};
  const std::vector<std::string> fixture = {"Блок связи БС-12", "АО «Приборист»", "1895ВА2Т",
                                            "ТУ 6382-014-2024"};
  for (int empty = 0; empty < 4; ++empty) {
    SCOPED_TRACE(tags[empty]);
    ASSERT_TRUE(kxml::LoadFile(doc_, kFixture, nullptr));
    TiXmlElement* element = FindElement(&doc_, tags[empty]);
    ASSERT_NE(element, nullptr);
    element->Clear();
    Project p;
    p.deviceName = "прежнее имя";
    p.deviceMaker = "прежний изготовитель";
    p.chip = "прежняя микросхема";
    p.trd = "прежние ТУ";
    const std::vector<std::string> before = {p.deviceName, p.deviceMaker, p.chip, p.trd};
    ASSERT_EQ(Load(p), "");
    const std::vector<std::string> read = {p.deviceName, p.deviceMaker, p.chip, p.trd};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read[i], i == empty ? before[i] : fixture[i]) << tags[i];
  }
}

// A project file that TinyXML would misread is refused by what it is, in the load's message:
// a document type definition with declarations inside it, a file of bytes that is no XML.
TEST_F(ProjectFileReading, AFileTinyXmlWouldMisreadIsToldByWhatItIs) {
  std::string fixture;
  ASSERT_TRUE(platform::ReadFile(kFixture, &fixture));
  const std::size_t root = fixture.find("<FILE_PROJECT");
  ASSERT_NE(root, std::string::npos);
  std::string random(1 << 20, '\0');
  std::mt19937 bytes(7);
  for (char& c : random) c = static_cast<char>(bytes() & 0xFF);
  random[0] = '\x01';
  const struct {
    const char* what;
    std::string text;
    const char* why;
  } cases[] = {
      {"DOCTYPE",
       fixture.substr(0, root) + "<!DOCTYPE FILE_PROJECT [\n  <!ENTITY maker \"АО\">\n]>\n" +
           fixture.substr(root),
       "определение типа документа (DOCTYPE) с внутренними объявлениями не поддерживается"},
      {"random bytes", random,
       "файл не является текстом XML (текст XML начинается со знака \"<\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::WriteFileAtomic(path_.string(), c.text, nullptr));
    Project p;
    try {
      p.Load(path_.string());
      ADD_FAILURE() << "loaded";
    } catch (const ExC& e) {
      EXPECT_EQ(e.Message(), "Файл документа: " + path_.string() + " не загружен! (" + c.why + ")");
    }
  }
}

}  // namespace
}  // namespace kengine

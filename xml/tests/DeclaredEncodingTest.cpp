// Documents are Windows-1251 inside whatever their file's declared encoding: UTF-8 is
// converted on reading, any other encoding refused with its name.
#include <gtest/gtest.h>

#include <string>

#include "kxml/Xml.h"

namespace {

// "Тест" in Windows-1251 and in UTF-8.
const std::string kCp1251 = "\xD2\xE5\xF1\xF2";
const std::string kUtf8 = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";
const std::string kMark = "\xEF\xBB\xBF";

TEST(DeclaredEncodingTest, ReadsWindows1251AndUtf8AndRefusesOthers) {
  struct Case {
    const char* label;
    std::string text;
    bool parses;
    std::string name;      // the root's attribute as read
    std::string declared;  // the declaration's encoding afterwards ("" none)
    std::string why;       // a part of the reason when refused
  };
  const Case cases[] = {
      {"declared windows-1251",
       "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><R n=\"" + kCp1251 + "\"/>", true, kCp1251,
       "Windows-1251", ""},
      {"no declaration", "<R n=\"" + kCp1251 + "\"/>", true, kCp1251, "", ""},
      {"declared UTF-8", "<?xml version='1.0' encoding='UTF-8' ?>\n<R n=\"" + kUtf8 + "\"/>", true,
       kCp1251, "Windows-1251", ""},
      {"byte-order mark, declared utf-8",
       kMark + "<?xml version=\"1.0\" encoding = \"utf-8\"?><R n=\"" + kUtf8 + "\"/>", true,
       kCp1251, "Windows-1251", ""},
      {"byte-order mark alone", kMark + "<R n=\"" + kUtf8 + "\"/>", true, kCp1251, "", ""},
      {"KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><R n=\"x\"/>", false, "", "",
       "кодировка \"KOI8-R\" не поддерживается"},
      {"UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><R/>", false, "", "", "\"UTF-16\""},
      {"byte-order mark, declared windows-1251",
       kMark + "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><R n=\"" + kCp1251 + "\"/>", true,
       kCp1251, "Windows-1251", ""},
      // Not UTF-8: the reason names the offset of the first bad byte in the file.
      {"overlong \"<\"", "<?xml version='1.0' encoding='UTF-8'?><R n=\"\xC0\xBC\"/>", false, "", "",
       "UTF-8 в байте 44"},
      {"overlong after a mark", kMark + "<R n=\"a\xE0\x80\xBC\"/>", false, "", "",
       "UTF-8 в байте 10"},
      {"stray continuation byte", kMark + "<R n=\"\x80\"/>", false, "", "", "UTF-8 в байте 9"},
      {"sequence cut short", kMark + "<R n=\"\xD0\"/>", false, "", "", "UTF-8 в байте 9"},
      {"surrogate", kMark + "<R n=\"\xED\xA0\x80\"/>", false, "", "", "UTF-8 в байте 9"},
      {"past U+10FFFF", kMark + "<R n=\"\xF4\x90\x80\x80\"/>", false, "", "", "UTF-8 в байте 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TiXmlDocument doc;
    std::string why;
    ASSERT_EQ(kxml::Parse(doc, c.text, &why), c.parses) << why;
    if (!c.parses) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(kxml::AttributeOr(doc.RootElement(), "n"), c.name);
    const TiXmlDeclaration* declaration =
        doc.FirstChild() ? doc.FirstChild()->ToDeclaration() : nullptr;
    EXPECT_EQ(declaration ? std::string(declaration->Encoding()) : std::string(), c.declared);
    // What a save writes states what it holds.
    const bool states = kxml::Print(doc).find("encoding=\"Windows-1251\"") != std::string::npos;
    EXPECT_EQ(states, !c.declared.empty());
  }
}

// The other names of the two encodings read as the names they stand for.
TEST(DeclaredEncodingTest, OtherNamesOfTheTwoEncodingsAreHonoured) {
  struct Case {
    const char* encoding;
    const std::string* value;
  };
  const Case cases[] = {{"utf8", &kUtf8},     {"UTF8", &kUtf8},       {"cp1251", &kCp1251},
                        {"CP1251", &kCp1251}, {"x-cp1251", &kCp1251}, {"X-CP1251", &kCp1251}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    TiXmlDocument doc;
    std::string why;
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                             "\"?><R n=\"" + *c.value + "\"/>";
    ASSERT_TRUE(kxml::Parse(doc, text, &why)) << why;
    EXPECT_EQ(kxml::AttributeOr(doc.RootElement(), "n"), kCp1251);
  }
}

}  // namespace

#include "kxml/Xml.h"

#include "kplatform/Text.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(XmlTest, WhiteSpaceIsCondensedInText) {
  TiXmlDocument doc;
  ASSERT_TRUE(kxml::Parse(doc, "<DATA>  0x1   0x2\n\t 0x3  </DATA>", nullptr));
  EXPECT_EQ(kxml::TextOf(doc.FirstChildElement("DATA")), "0x1 0x2 0x3");
}

TEST(XmlTest, AttributesKeepTheirOrderAndValues) {
  TiXmlDocument doc;
  ASSERT_TRUE(kxml::Parse(doc, "<TEST id=\"T1\" name=\"Тест\" n=\"-12\"/>", nullptr));
  const TiXmlElement* e = doc.RootElement();
  std::vector<std::string> names;
  for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
    names.emplace_back(a->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "n"}));
  EXPECT_EQ(e->FirstAttribute()->Next()->Value(), std::string("Тест"));
  EXPECT_EQ(kxml::AttributeOr(e, "n"), "-12");
  EXPECT_EQ(kxml::AttributeOr(e, "absent", "-"), "-");
  EXPECT_EQ(kxml::AttributeOr(nullptr, "id"), "");
}

TEST(XmlTest, TextOfFirstChildOnly) {
  TiXmlDocument doc;
  ASSERT_TRUE(kxml::Parse(doc, "<A><B/>text</A><C>first<B/>second</C><D/>", nullptr));
  EXPECT_EQ(kxml::TextOf(doc.FirstChildElement("A")), "") << "first child is an element";
  EXPECT_EQ(kxml::TextOf(doc.FirstChildElement("C")), "first");
  EXPECT_EQ(kxml::TextOf(doc.FirstChildElement("D")), "");
  EXPECT_EQ(kxml::TextOf(nullptr), "");
}

TEST(XmlTest, Cp1251BytesCommentsCdataAndDeclarationSurviveARoundTrip) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\n"
      "<!-- комментарий -->\n"
      "<FILE_PROJECT name=\"Проект №1\">\n"
      "    <NOTE>\n"
      "        <![CDATA[a < b & c]]>\n"
      "    </NOTE>\n"
      "    <TEXT>Ёлка ё</TEXT>\n"
      "</FILE_PROJECT>\n";
  TiXmlDocument doc;
  std::string why;
  ASSERT_TRUE(kxml::Parse(doc, text, &why)) << why;
  EXPECT_EQ(kxml::TextOf(doc.RootElement()->FirstChildElement("TEXT")), "Ёлка ё");
  EXPECT_EQ(kxml::TextOf(doc.RootElement()->FirstChildElement("NOTE")), "a < b & c");
  EXPECT_EQ(kxml::Print(doc), text);
}

TEST(XmlTest, PrintedTextsReadBackByteForByteThroughCondensing) {
  const char* const texts[] = {" ",        "   ",          " lead",   "trail ", "a  b",
                               " a b  c ", "a\tb\n c\r\n", "\t\r\n ", "&#x41;", "&amp; &#x20;",
                               "&",        "<x> \"'",      "Ёлка  ё", "a b"};
  for (const char* text : texts) {
    TiXmlDocument doc;
    auto* root = new TiXmlElement("ROOT");
    doc.LinkEndChild(root);
    auto* alone = new TiXmlElement("ALONE");
    alone->LinkEndChild(new TiXmlText(text));
    root->LinkEndChild(alone);
    // A text beside an element is printed on its own line, indented.
    auto* mixed = new TiXmlElement("MIXED");
    mixed->LinkEndChild(new TiXmlText(text));
    mixed->LinkEndChild(new TiXmlElement("B"));
    root->LinkEndChild(mixed);
    TiXmlDocument back;
    std::string why;
    ASSERT_TRUE(kxml::Parse(back, kxml::Print(doc), &why)) << why;
    EXPECT_EQ(kxml::TextOf(back.RootElement()->FirstChildElement("ALONE")), text)
        << kxml::Print(doc);
    EXPECT_EQ(kxml::TextOf(back.RootElement()->FirstChildElement("MIXED")), text)
        << kxml::Print(doc);
  }
}

TEST(XmlTest, PrintLaysOutAsTinyXmlDoesWhereTextsNeedNoCare) {
  TiXmlDocument doc;
  std::string why;
  ASSERT_TRUE(kxml::Parse(doc,
                          "<?xml version=\"1.0\" ?><!DOCTYPE x><A k=\"v &amp; &lt;\"><E/>"
                          "<T>a b &amp; &lt;c&gt;</T><M>t<B/></M><![CDATA[ c ]]><!-- n --></A>",
                          &why))
      << why;
  TiXmlPrinter tiny;
  tiny.SetIndent("    ");
  tiny.SetLineBreak("\n");
  doc.Accept(&tiny);
  EXPECT_EQ(kxml::Print(doc), tiny.Str());
}

TEST(XmlTest, TruncatedAndMissingFilesAreErrorsNotCrashes) {
  TiXmlDocument doc;
  std::string why;
  for (const char* bad : {"<A><B></A>", "<A attr=\"\xCE", "<", "\xEF\xBB", ""}) {
    EXPECT_FALSE(kxml::Parse(doc, bad, &why)) << bad;
    EXPECT_FALSE(why.empty());
  }
  EXPECT_FALSE(kxml::LoadFile(doc, "/nonexistent/x.xprj", &why));
  EXPECT_EQ(why, "Файл /nonexistent/x.xprj не найден");
}

// Nested elements behind a prologue that a naive scan of the text misreads.
std::string Nested(const std::string& prologue, int levels) {
  std::string text = prologue;
  for (int i = 0; i < levels; ++i) text += "<a>";
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

const char* const kHostilePrologues[] = {
    "",
    "<?xml version='><!--' ?>",
    "<?xml version='</a></a></a></a></a></a></a></a>' ?>",
    "<?xml encoding=\"><![CDATA[\" ?>",
    "<?xml standalone='>' ?><!-- -- > --><!DOCTYPE x>",
    "<!-- <a> --><![CDATA[</a></a>]]>",
};

TEST(XmlTest, NestingBeyondTheLimitIsRefusedHoweverTheTextIsSpelled) {
  for (const char* prologue : kHostilePrologues) {
    for (int levels : {1001, 20000, 50000}) {
      TiXmlDocument doc;
      std::string why;
      EXPECT_FALSE(kxml::Parse(doc, Nested(prologue, levels), &why)) << prologue << " " << levels;
      EXPECT_EQ(why, "элементы вложены глубже 1000 уровней") << prologue << " " << levels;
      EXPECT_EQ(doc.FirstChild(), nullptr) << "the refused tree is not kept";
    }
  }
  // Deep and never closed: TinyXML has built the levels before it finds the ends missing.
  std::string unclosed;
  for (int i = 0; i < 100000; ++i) unclosed += "<b x='1'>";
  TiXmlDocument doc;
  std::string why;
  EXPECT_FALSE(kxml::Parse(doc, unclosed, &why));
  EXPECT_EQ(why, "элементы вложены глубже 1000 уровней");
}

// A UTF-8 file hides its nesting from a scan of its bytes as they stand: behind a byte-order
// mark, or with "<" spelled as the overlong C0 BC that a lenient decoder would make "<". Both
// are refused before the parser, by the reason of the check before it: the depth scan of the
// converted text, or the UTF-8 check.
TEST(XmlTest, NestingHiddenByAUtf8SpellingIsRefusedBeforeTheParser) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  auto overlong = [](const std::string& head, int levels) {
    std::string text = head + "<r>";
    for (int i = 0; i < levels; ++i)
      text +=
          "\xC0\xBC"
          "a>";
    return text + "</r>";
  };
  struct Case {
    const char* label;
    std::string text;
    const char* why;
  };
  for (int levels : {10000, 100000}) {
    const Case cases[] = {
        {"mark", mark + Nested("", levels), "элементы вложены глубже 1000 уровней"},
        {"mark and declaration", mark + Nested(declared, levels),
         "элементы вложены глубже 1000 уровней"},
        {"overlong, declared", overlong(declared, levels),
         "недопустимая последовательность UTF-8 в байте 41"},
        {"overlong, marked", overlong(mark, levels),
         "недопустимая последовательность UTF-8 в байте 6"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " " + std::to_string(levels));
      TiXmlDocument doc;
      std::string why;
      EXPECT_FALSE(kxml::Parse(doc, c.text, &why));
      EXPECT_EQ(why, c.why);
      EXPECT_EQ(doc.FirstChild(), nullptr);
      EXPECT_FALSE(kxml::ParseAndRead(c.text, &why, [](const TiXmlDocument&) {}));
      EXPECT_EQ(why, c.why);
    }
  }
}

TEST(XmlTest, NestingUpToTheLimitLoads) {
  for (const char* prologue : kHostilePrologues) {
    TiXmlDocument doc;
    std::string why;
    ASSERT_TRUE(kxml::Parse(doc, Nested(prologue, 1000), &why)) << prologue << ": " << why;
    int depth = 0;
    for (const TiXmlElement* e = doc.RootElement(); e; e = e->FirstChildElement()) ++depth;
    EXPECT_EQ(depth, 1000) << prologue;
  }
}

}  // namespace

// The reader sees the parsed document, small (parsed on the caller's stack) or large (on a
// parsing thread of its own); what it throws reaches the caller; a text that does not parse
// is never handed to it.
TEST(XmlTest, ParseAndReadHandsTheDocumentToTheReaderAndItsExceptionsToTheCaller) {
  std::string large = "<ROOT>";
  for (int i = 0; i < 2000; ++i) large += "<ITEM n=\"" + std::to_string(i) + "\"/>";
  large += "</ROOT>";
  for (const std::string& text : {std::string("<ROOT><ITEM n=\"0\"/></ROOT>"), large}) {
    int items = 0;
    std::string why;
    ASSERT_TRUE(kxml::ParseAndRead(text, &why, [&](const TiXmlDocument& doc) {
      for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("ITEM"); e;
           e = e->NextSiblingElement("ITEM")) {
        ++items;
      }
    })) << why;
    EXPECT_EQ(items, text == large ? 2000 : 1);
    EXPECT_THROW(kxml::ParseAndRead(text, &why,
                                    [](const TiXmlDocument&) { throw std::runtime_error("no"); }),
                 std::runtime_error);
  }
  bool called = false;
  std::string why;
  EXPECT_FALSE(kxml::ParseAndRead("<ROOT><open></ROOT>", &why,
                                  [&](const TiXmlDocument&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(
      kxml::ParseAndRead("<!-- no root -->", &why, [&](const TiXmlDocument&) { called = true; }));
  EXPECT_FALSE(called);
  EXPECT_EQ(why, "в документе нет корневого элемента");
}

// A reader finds the line of any node, whether the document was parsed on the caller's stack or
// (larger) on a thread of its own; a document from Parse gives the same lines.
TEST(XmlTest, RowOfGivesTheLineOfANodeToAReader) {
  for (const int more : {0, 300}) {
    std::string text = "<ROOT>\n<A/>\n\n<B>\n  <C/>\n</B>\n";
    for (int i = 0; i < more; ++i) text += "<X/>\n";
    text += "<D/></ROOT>";
    SCOPED_TRACE(more);
    auto rows = [](const TiXmlDocument& doc) {
      const TiXmlElement* root = doc.RootElement();
      const TiXmlElement* b = root->FirstChildElement("B");
      return std::vector<int>{kxml::RowOf(root), kxml::RowOf(root->FirstChildElement("A")),
                              kxml::RowOf(b), kxml::RowOf(b->FirstChildElement("C")),
                              kxml::RowOf(root->FirstChildElement("D"))};
    };
    const std::vector<int> expected{1, 2, 4, 5, 7 + more};
    std::vector<int> read;
    std::string why;
    ASSERT_TRUE(kxml::ParseAndRead(text, &why, [&](const TiXmlDocument& doc) { read = rows(doc); }))
        << why;
    EXPECT_EQ(read, expected);
    TiXmlDocument parsed;
    ASSERT_TRUE(kxml::Parse(parsed, text, &why)) << why;
    EXPECT_EQ(rows(parsed), expected);
  }
}

// A reader gives back what it has read: the element's attributes and subtree are freed, the
// element keeps its place, and the nodes after it keep their lines. Only a document being read
// in ParseAndRead is the reader's to take apart.
TEST(XmlTest, AReaderReleasesWhatItHasReadAndLaterNodesKeepTheirLines) {
  for (const int more : {0, 300}) {
    std::string text = "<ROOT>\n<A/>\n\n<B n=\"1\" m=\"2\">\n  <C><E/></C>t\n</B>\n";
    for (int i = 0; i < more; ++i) text += "<X/>\n";
    text += "<D/>\n<F/></ROOT>";
    SCOPED_TRACE(more);
    bool released = false;
    bool emptied = false;
    std::vector<int> rows;
    std::string why;
    ASSERT_TRUE(kxml::ParseAndRead(text, &why, [&](const TiXmlDocument& doc) {
      const TiXmlElement* root = doc.RootElement();
      const TiXmlElement* b = root->FirstChildElement("B");
      released = kxml::Release(b);
      emptied = !b->FirstChild() && !b->FirstAttribute() && b->ValueStr() == "B";
      rows = {kxml::RowOf(b), kxml::RowOf(root->FirstChildElement("D")),
              kxml::RowOf(root->FirstChildElement("F"))};
    })) << why;
    EXPECT_TRUE(released);
    EXPECT_TRUE(emptied);
    EXPECT_EQ(rows, (std::vector<int>{4, 7 + more, 8 + more}));
  }
  TiXmlDocument parsed;
  ASSERT_TRUE(kxml::Parse(parsed, "<ROOT><B n=\"1\"><C/></B></ROOT>", nullptr));
  const TiXmlElement* b = parsed.RootElement()->FirstChildElement("B");
  EXPECT_FALSE(kxml::Release(b));
  EXPECT_NE(b->FirstChildElement("C"), nullptr);
  EXPECT_STREQ(b->Attribute("n"), "1");
  EXPECT_FALSE(kxml::Release(nullptr));
}

// What Release keeps of one read goes when the next read is done: reading the same document
// again and again holds no more memory after the tenth read than after the second.
TEST(XmlTest, WhatAReadKeepsIsFreedByTheNextRead) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps books of its own, not mallinfo2's";
#endif
  constexpr int kGroups = 2000;
  std::string text = "<ROOT>";
  for (int i = 0; i < kGroups; ++i) text += "<G n=\"" + std::to_string(i) + "\"><I a=\"1\"/></G>";
  text += "</ROOT>";
  auto readReleasingEveryGroup = [&] {
    int released = 0;
    std::string why;
    ASSERT_TRUE(kxml::ParseAndRead(text, &why, [&](const TiXmlDocument& doc) {
      for (const TiXmlElement* g = doc.RootElement()->FirstChildElement("G"); g;
           g = g->NextSiblingElement("G")) {
        released += kxml::Release(g) ? 1 : 0;
      }
    })) << why;
    EXPECT_EQ(released, kGroups);
  };
  auto inUse = [] { return mallinfo2().uordblks; };
  readReleasingEveryGroup();
  readReleasingEveryGroup();
  const std::size_t afterSecond = inUse();
  for (int i = 0; i < 8; ++i) readReleasingEveryGroup();
  const std::size_t afterTenth = inUse();
  // Had no read freed what the one before it kept, eight reads would hold eight times that.
  EXPECT_LT(afterTenth, afterSecond + kGroups * sizeof(TiXmlAttribute));
}

// Every error id TinyXML has is told by a text of its own; any other id by the unknown error's.
TEST(XmlTest, EveryErrorIdHasItsOwnTextAndAnyOtherTheUnknownOne) {
  const std::string unknown = "неизвестная ошибка разбора XML";
  std::set<std::string> seen;
  for (int id = 0; id < TiXmlBase::TIXML_ERROR_STRING_COUNT; ++id) {
    const std::string text = kxml::ErrorText(id);
    EXPECT_FALSE(text.empty()) << id;
    EXPECT_NE(text, unknown) << id;
    EXPECT_TRUE(seen.insert(text).second) << id << " repeats " << text;
  }
  const int count = TiXmlBase::TIXML_ERROR_STRING_COUNT;
  for (const int id : {-1, count, count + 1, 1000}) {
    EXPECT_EQ(kxml::ErrorText(id), unknown) << id;
  }
}

// Each malformed document is told by TinyXML's error, in Russian, with where it lies.
TEST(XmlTest, ParseErrorsAreToldInRussianWithRowAndColumn) {
  struct Case {
    const char* text;
    int id;
    int row, column;
  } const cases[] = {
      {"<A>\n  <B x=\"1\" y></B>\n</A>", TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES, 2, 13},
      {"<A>\n<B></A>", TiXmlBase::TIXML_ERROR_READING_END_TAG, 2, 4},
      {"\n\n<A x='1' x='2'/>", TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, 3, 10},
      {"<A>\n  <B/ >\n</A>", TiXmlBase::TIXML_ERROR_PARSING_EMPTY, 2, 6},
      {"", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TiXmlDocument doc;
    std::string why;
    ASSERT_FALSE(kxml::Parse(doc, c.text, &why));
    EXPECT_EQ(doc.ErrorId(), c.id) << doc.ErrorDesc();
    const std::string expected =
        platform::Format("%s (строка %d, столбец %d)", kxml::ErrorText(c.id), c.row, c.column);
    EXPECT_EQ(why, expected);
    EXPECT_EQ(why.find(doc.ErrorDesc()), std::string::npos) << "not TinyXML's English: " << why;
    // The same place from a parse for a reader, which keeps no positions, on the caller's
    // stack and (with elements after the error) on a parsing thread.
    std::string large = c.text;
    if (!large.empty()) {
      for (int i = 0; i < 300; ++i) large += "<X/>";
    }
    for (const std::string& text : {std::string(c.text), large}) {
      std::string readersWhy;
      EXPECT_FALSE(kxml::ParseAndRead(text, &readersWhy, [](const TiXmlDocument&) {}));
      EXPECT_EQ(readersWhy, expected) << text.size();
    }
  }
  // One text per id, none English, and an id beyond the table still has one.
  std::set<std::string> texts;
  for (int id = 0; id < TiXmlBase::TIXML_ERROR_STRING_COUNT; ++id) {
    const std::string text = kxml::ErrorText(id);
    EXPECT_TRUE(texts.insert(text).second) << id;
    // TinyXML's own texts are English words; ours hold no small Latin letter.
    EXPECT_TRUE(
        std::none_of(text.begin(), text.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; }))
        << id << ": " << text;
  }
  EXPECT_FALSE(std::string(kxml::ErrorText(TiXmlBase::TIXML_ERROR_STRING_COUNT)).empty());
  EXPECT_FALSE(std::string(kxml::ErrorText(-1)).empty());
}

// A text TinyXML would misread is refused by what it is: a document type definition with
// declarations inside it (TinyXML ends it at their first ">" and loses the rest), a file of
// bytes that is no XML text (taken for an empty document, or cut at its first zero byte).
// A plain DOCTYPE, and white space before the first tag, still read.
TEST(XmlTest, WhatTinyXmlWouldMisreadIsRefusedByWhatItIs) {
  const std::string doctype =
      "определение типа документа (DOCTYPE) с внутренними объявлениями "
      "не поддерживается";
  const std::string notXml = "файл не является текстом XML (текст XML начинается со знака \"<\")";
  std::string random(1 << 20, '\0');
  unsigned state = 12345;
  for (char& c : random) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  random[0] = '\x9C';  // whatever the generator gives, not "<"
  struct Case {
    const char* what;
    std::string text;
    std::string why;  // "" when it reads
  };
  const Case cases[] = {
      {"internal subset", "<?xml version=\"1.0\"?>\n<!DOCTYPE P [<!ENTITY a \"b\">]>\n<P>&a;</P>",
       doctype},
      {"internal subset, root lost", "<!DOCTYPE FILE_PROJECT [ <!ELEMENT FILE_PROJECT ANY> ]>",
       doctype},
      {"random bytes", random, notXml},
      {"a text file", "name = value\n<P/>", notXml},
      {"a zero byte", std::string("<P>a\0b</P>", 10),
       "файл не является текстом XML (нулевой байт, байт 5)"},
      {"a plain DOCTYPE", "<!DOCTYPE P SYSTEM \"p.dtd\"><P/>", ""},
      {"blanks first", " \r\n\t<P/>", ""},
      {"blank", "  \n", platform::Format("%s (строка 0, столбец 0)", kxml::ErrorText(12))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiXmlDocument doc;
    std::string why;
    EXPECT_EQ(kxml::Parse(doc, c.text, &why), c.why.empty());
    EXPECT_EQ(why, c.why);
    std::string readersWhy;
    EXPECT_EQ(kxml::ParseAndRead(c.text, &readersWhy, [](const TiXmlDocument&) {}), c.why.empty());
    EXPECT_EQ(readersWhy, c.why);
  }
}

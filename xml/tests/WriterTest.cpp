// The writer gives exactly the bytes that Print gives for the same tree built as elements.
#include <gtest/gtest.h>

#include <string>

#include "kxml/Writer.h"
#include "kxml/Xml.h"

namespace {

// One tree, built twice: as TinyXML elements under a root, and through the writer.
struct Both {
  TiXmlDocument doc;
  TiXmlElement* root;
  kxml::Writer writer{1};

  Both() {
    kxml::Parse(doc, "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><!-- c --><ROOT a=\"1\" />",
                nullptr);
    root = doc.RootElement();
  }
  std::string Printed() const { return kxml::Print(doc); }
  std::string Written() {
    std::string before, after;
    if (!kxml::PrintAroundRoot(doc, &before, &after)) return "no root";
    return before + writer.Out() + after;
  }
};

TiXmlElement* Add(TiXmlElement* parent, const char* tag) {
  auto* e = new TiXmlElement(tag);
  parent->LinkEndChild(e);
  return e;
}

TEST(WriterTest, TextsAndAttributesAreSpelledAsThePrinterSpellsThem) {
  // Escapes, quotes, cp1251 bytes and the spaces a condensing reader would lose.
  const std::string values[] = {"",     " ",      "plain",   "a & b < c > d", "say \"hi\"",
                                "it's", "  lead", "trail  ", "in  between",   "Проверка ОУ",
                                "\t"};
  Both both;
  for (const std::string& v : values) {
    TiXmlElement* e = Add(both.root, "ITEM");
    e->SetAttribute("value", v.c_str());
    e->SetAttribute("n", -42);
    e->LinkEndChild(new TiXmlText(v.c_str()));
    both.writer.Open("ITEM");
    both.writer.Attribute("value", v);
    both.writer.Attribute("n", -42);
    both.writer.Text(v);
    both.writer.Close();
  }
  EXPECT_EQ(both.Written(), both.Printed());
}

TEST(WriterTest, NestingEmptyElementsAndLoneTextsLayOutAsPrinted) {
  Both both;
  TiXmlElement* outer = Add(both.root, "OUTER");
  outer->SetAttribute("k", "v");
  TiXmlElement* inner = Add(outer, "INNER");
  Add(inner, "EMPTY")->SetAttribute("x", 0);
  Add(inner, "EMPTY2");
  Add(outer, "TEXT")->LinkEndChild(new TiXmlText("t"));
  Add(both.root, "LAST");

  kxml::Writer& w = both.writer;
  w.Open("OUTER");
  w.Attribute("k", "v");
  w.Open("INNER");
  w.Open("EMPTY");
  w.Attribute("x", 0);
  w.Close();
  w.Open("EMPTY2");
  w.Close();
  w.Close();
  w.TextElement("TEXT", "t");
  w.Close();
  w.Open("LAST");
  w.Close();

  const std::string printed = both.Printed();
  EXPECT_EQ(both.Written(), printed);
  EXPECT_NE(printed.find("        <INNER>\n            <EMPTY x=\"0\" />"), std::string::npos);
}

TEST(WriterTest, WhatIsWrittenReadsBackToTheSameTexts) {
  Both both;
  both.writer.TextElement("A", "  two  spaces ");
  both.writer.TextElement("B", "");
  TiXmlDocument back;
  ASSERT_TRUE(kxml::Parse(back, both.Written(), nullptr));
  EXPECT_EQ(kxml::TextOf(back.RootElement()->FirstChildElement("A")), "  two  spaces ");
  EXPECT_EQ(kxml::TextOf(back.RootElement()->FirstChildElement("B")), "");
  EXPECT_EQ(kxml::AttributeOr(back.RootElement(), "a"), "1");
}

TEST(WriterTest, NoRootGivesNothingToWriteAround) {
  TiXmlDocument empty;
  std::string before = "x", after = "y";
  EXPECT_FALSE(kxml::PrintAroundRoot(empty, &before, &after));
}

}  // namespace

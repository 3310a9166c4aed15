#include "NestingScan.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

namespace {

// Element depth of the tree TinyXML builds from text (small trees only: recursive).
int TreeDepth(const TiXmlNode* node) {
  int deepest = 0;
  for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
    if (child->ToElement()) deepest = std::max(deepest, 1 + TreeDepth(child));
  }
  return deepest;
}

// The scan must never see less nesting than TinyXML builds: each case is a way of hiding
// "<" and ">" from a scan that does not lex as TinyXML does.
TEST(NestingScanTest, SeesTheNestingTinyXmlBuilds) {
  const char* const cases[] = {
      "<a><b><c/></b></a>",
      "<?xml version='><!--' ?><a><b><c></c></b></a><!-- -->",
      "<?xml version=\"1.0\" encoding='</a></a>' standalone='>' ?><a><b/><b><c/></b></a>",
      "<?XML VERSION='>' ?><a><b><c/></b></a>",
      "<?xml other='><a><a><a>' ?><a></a>",
      "<?pi a='>'?><a><b></b></a>",
      "<!DOCTYPE a [ <!ELEMENT a ANY> ]><a><b></b></a>",
      "<!-- <a><a> --><a><![CDATA[<b><b></b>]]><b x='<c>' y=\"</b>\"><c>t</c></b></a>",
      "<a x=1 y=2><b z=3/></a>",
      "<a><b></b ><b\t></b\n><c><d/></c></a>",
      "<a><1><b><c></c></b></a>",
      "<a>&lt;b&gt;<b>&#x3c;</b></a>",
      "<_a><\xC0\xC1><b.c-d:e/></\xC0\xC1></_a>",
      "<a><?xml version='<b>'?><b></b></a>",
      "<a><!-- -- --><b/></a>",
  };
  for (const char* text : cases) {
    TiXmlDocument doc;
    doc.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
    EXPECT_GE(kxml::NestingDepth(text, 1000), TreeDepth(&doc)) << text;
  }
}

TEST(NestingScanTest, CountsExactlyOnPlainDocumentsAndStopsPastTheLimit) {
  struct Case {
    const char* text;
    int limit;
    int depth;
  };
  const Case cases[] = {
      {"<a/>", 10, 1},
      {"<a><b/><b><c><d/></c></b></a>", 10, 4},
      {"<a><b><c><d/></c></b></a>", 2, 3},
      {"  <a>text<b>more</b>end</a>  ", 10, 2},
      {"", 10, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kxml::NestingDepth(c.text, c.limit), c.depth) << c.text;
}

}  // namespace

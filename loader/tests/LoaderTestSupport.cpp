/*
 * Turns XML text into records and records into short strings, so that loader tests can state what
 * they expect as plain text. The XML is parsed, its root walked by an analyser, and the resulting
 * list boiled down to one line per record for comparison. Files that tests need on disk go into a
 * temporary folder that lives as long as its object.
 */
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "kplatform/Path.h"
#include "kxml/Xml.h"

namespace quillor::test {

RecordList WalkXml(const std::string& xml, AnaliserRT* analyser) {
  TiXmlDocument doc;
  std::string why;
  EXPECT_TRUE(kxml::Parse(doc, xml, &why)) << why;
  RecordList list;
  // A failed parse is only noted by the EXPECT above and does not return, so a document without a
  // root has to stop here, before the dereference.
  if (!doc.RootElement()) return list;
  AnaliserRT own;
  (analyser ? *analyser : own).Walk(list, *doc.RootElement());
  return list;
}

std::vector<unsigned> Words(const kshared::CommandRecord& record) {
  std::vector<unsigned> words;
  for (int i = 0; i < record.buff.Count(); ++i) words.push_back(record.buff.Peek(i));
  return words;
}

std::vector<std::string> Brief(const RecordList& list) {
  std::vector<std::string> lines;
  for (const kshared::CommandRecord& r : list) {
    // The top 8 bits hold the number and the low 16 the destination: 0x6414010A gives 100 and 266.
    // Bits 16 to 23 appear in no line, so records differing only there look alike.
    const unsigned number = r.command >> 24;
    if (number == 100) {
      lines.push_back("E " + r.name);
      continue;
    }
    if (number == 40 && (r.command & 0xFFFFu) == kshared::PROCESSOR) {
      lines.push_back("V " + r.name + " " + std::to_string(r.buff.Peek(2)));
      continue;
    }
    const unsigned destination = r.command & 0xFFFFu;
    const char* where = destination == kshared::PROCESSOR ? "P"
                        : destination == kshared::Tester  ? "T"
                        : destination == kshared::HANDLE  ? "H"
                        : destination == kshared::Display ? "D"
                        : destination == kshared::Monitor ? "M"
                                                          : nullptr;
    std::string words;
    for (int i = 0; i < r.buff.Count(); ++i) {
      if (i) words += ",";
      words += std::to_string(r.buff.Peek(i));
    }
    char value[96];
    // %g keeps six significant digits, so floats that differ only beyond them print the same.
    std::snprintf(value, sizeof value, "%d/%g/%d", r.VALUE.Int, static_cast<double>(r.VALUE.Float),
                  r.VALUE.Long);
    lines.push_back(std::to_string(number) + "@" + (where ? where : std::to_string(destination)) +
                    " name=" + r.name + " dop=" + r.dop_name + " w=" + words + " v=" + value);
  }
  return lines;
}

std::string Err(std::string_view element, std::string_view attribute, std::string_view value) {
  return "E " + AnaliserRT::AttributeErrorText(element, attribute, value);
}

// A passed analyser serves all cases in turn, so any state it keeps carries over to the next one.
void ExpectRecords(std::initializer_list<RecordCase> cases, AnaliserRT* analyser) {
  for (const RecordCase& c : cases) EXPECT_EQ(Brief(WalkXml(c.xml, analyser)), c.records) << c.xml;
}

TempFolder::TempFolder() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("quillor-test-" + std::to_string(seed()));
    // False means the name is already taken, and another number is tried; other failures throw, so
    // they cannot loop forever.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      break;
    }
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
  std::string path = path_ + "/" + name;
  EXPECT_TRUE(platform::EnsureFolder(platform::FolderOf(path)));
  std::string why;
  EXPECT_TRUE(platform::WriteFileAtomic(path, text, &why)) << why;
  return path;
}

}  // namespace quillor::test

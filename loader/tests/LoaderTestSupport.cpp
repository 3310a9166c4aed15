#include "LoaderTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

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

TempFolder::TempFolder() {
  std::random_device seed;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("quillor-test-" + std::to_string(seed()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      break;
    }
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
  const std::string path = path_ + "/" + name;
  EXPECT_TRUE(platform::EnsureFolder(platform::FolderOf(path)));
  std::string why;
  EXPECT_TRUE(platform::WriteFileAtomic(path, text, &why)) << why;
  return path;
}

}  // namespace quillor::test

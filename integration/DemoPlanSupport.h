// What the tests of the demo's protocol plan share: the plan's tests as the project holds them,
// the bench files of demo/benches and what each says must fail, and a working folder holding
// the demo's project and plans.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineFolder.h"
#include "kengine/NodeTree.h"

namespace integration {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tests (nodes with a file of their own) of node's subtree, in tree order.
inline void Undertests(kengine::NodeTree* node, std::vector<kengine::NodeTree*>& out) {
  if (node->level == kengine::NodeTree::kUndertest) out.push_back(node);
  for (auto& child : node->children) Undertests(&child, out);
}

// The GUIDs a bench file says must fail, on channel A (first) and B (second): its lines
// "; must fail: ID ..." (both channels) and "; must fail on B: ID ...". "*" stands for every
// test of the plan and is left for the caller to expand.
inline std::pair<std::set<std::string>, std::set<std::string>> MustFail(const std::string& text) {
  std::pair<std::set<std::string>, std::set<std::string>> ids;
  std::istringstream lines(text);
  std::string line;
  const std::string both = "; must fail:", onB = "; must fail on B:";
  while (std::getline(lines, line)) {
    const bool b = line.rfind(onB, 0) == 0;
    if (!b && line.rfind(both, 0) != 0) continue;
    std::istringstream words(line.substr(b ? onB.size() : both.size()));
    for (std::string id; words >> id;) {
      if (!b) ids.first.insert(id);
      ids.second.insert(id);
    }
  }
  return ids;
}

// The file names of the bench files in benches, sorted.
inline std::vector<std::string> BenchFiles(const std::filesystem::path& benches) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(benches))
    if (e.path().extension() == ".ini") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A name GoogleTest takes for a case: every character but letters and digits made '_'.
inline std::string CaseName(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

// A fresh engine folder (FreshEngineFolder) with the demo's project and its plans from
// demoSource.
inline std::filesystem::path FreshDemoFolder(const std::string& name,
                                             const std::filesystem::path& binDir,
                                             const std::filesystem::path& demoSource) {
  namespace fs = std::filesystem;
  fs::path folder = FreshEngineFolder(name, binDir);
  fs::copy(demoSource / "TOTAL/TESTPLANS", folder / "TOTAL/TESTPLANS");
  fs::copy_file(demoSource / "demo.xprj", folder / "demo.xprj");
  return folder;
}

}  // namespace integration

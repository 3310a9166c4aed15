/*
 * Turns the tests' short calls into command records and the slot's answers into text and values to
 * compare. A test opens its logs, records criteria, runs its messages, then reads the closed logs
 * or the merged results. Golden and Keep serve text comparisons through files.
 */
#include "CriteriaSlot.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kplatform/Text.h"

namespace devices::testing {

std::string HandedResult::Line() const {
  return platform::Format("%s | %s | %s | %u %u %u %u %u %u", name.c_str(), commandText.c_str(),
                          replyText.c_str(), words[0], words[1], words[2], words[3], words[4],
                          words[5]);
}

void CriteriaSlot::OpenLogs(const std::string& test) {
  OpenTestLogs(test, "protocol.txt", "errors.txt");
}

// Both logs are closed before they are read. A failed ASSERT leaves only this function, so the
// caller still goes on with whatever the strings hold.
void CriteriaSlot::CloseLogs(std::string* protocol, std::string* errors) {
  ASSERT_TRUE(Execute(14));
  ASSERT_TRUE(Execute(16));
  *protocol = ReadFile("protocol.txt");
  *errors = ReadFile("errors.txt");
  ASSERT_TRUE(StampMasked(protocol)) << *protocol;
  ASSERT_TRUE(StampMasked(errors)) << *errors;
}

bool CriteriaSlot::Autho(const std::string& message, const CriterionFields& c) {
  CommandRecord r = Command(45);
  r.name = message;
  r.dop_name = c.alias;
  r.buff.At(0) = c.kinds;
  r.buff.At(1) = c.flags;
  // -1 lies outside the 16-bit range, so 0xFFFF (65535) can still be given as a data value.
  if (c.data != -1) {
    r.buff.At(3) = 1;
    r.buff.At(5) = static_cast<std::uint16_t>(c.data);
  }
  r.buff.At(6) = c.excluded;
  return Execute(r);
}

std::vector<HandedResult> CriteriaSlot::FinalReport() {
  std::vector<HandedResult> results;
  CommandRecord merge = Command(33);
  EXPECT_TRUE(Execute(merge));
  // The merge's word 0 gives the number of results, and each command 32 then fetches one of them.
  const std::uint16_t n = merge.buff.Peek(0);
  for (std::uint16_t i = 0; i < n; ++i) {
    CommandRecord next = Command(32);
    EXPECT_TRUE(Execute(next));
    HandedResult h{next.name, next.dop_name, next.text3, {}};
    for (int w = 0; w < 6; ++w) h.words[w] = next.buff.Peek(w);
    results.push_back(h);
  }
  return results;
}

std::string CriteriaSlot::Lines(const std::vector<HandedResult>& results) {
  std::string text;
  for (const HandedResult& h : results) text += h.Line() + "\n";
  return text;
}

// A file that cannot be opened gives an empty string.
std::string CriteriaSlot::Golden(const std::string& name) {
  std::ifstream in(std::string(DEVICES_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string CriteriaSlot::Keep(const std::string& name, const std::string& text) {
  std::string flat = name;
  // A slash would name a subfolder: "a/b" becomes "a-b.actual".
  for (char& c : flat) {
    if (c == '/') c = '-';
  }
  std::string path = (std::filesystem::temp_directory_path() / (flat + ".actual")).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace devices::testing

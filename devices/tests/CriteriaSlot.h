// A tester slot with the test's logs open and records for criteria, the frame report and the
// final report's hand-out, compared with golden files where the texts matter.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "TesterSlot.h"

namespace devices::testing {

// One result as command 32 hands it out.
struct HandedResult {
  std::string name;
  std::string commandText;
  std::string replyText;
  std::uint16_t words[6];
  std::string Line() const;
};

// Word kinds and flags of criteria, as the statements give them.
enum : std::uint16_t {
  kCmd1 = 1,
  kCmd2 = 2,
  kStat1 = 4,
  kData = 8,
  kStat2 = 16,
  kBcr = 0x1,
  kBusy = 0x2,
  kCs = 0x4,
  kDba = 0x8,
  kSrb = 0x10,
  kMe = 0x20,
  kNr = 0x40,
  kSf = 0x100,
  kTf = 0x200,
  kNone = 0x400,
  kNoGap = 0x800,
  kSuperCs = 0x1000,
};

struct CriterionFields {
  CriterionFields(std::uint16_t k, std::uint16_t f, std::int32_t d = -1, std::uint16_t e = 0,
                  std::string a = "")
      : kinds(k), flags(f), data(d), excluded(e), alias(std::move(a)) {}
  std::uint16_t kinds = 0;
  std::uint16_t flags = 0;
  std::int32_t data = -1;  // -1: no data value
  std::uint16_t excluded = 0;
  std::string alias;
};

class CriteriaSlot : public TesterSlotTest {
 protected:
  void SetUp() override { OpenOn(TwoTerminals(terminal1_)); }

  // UNDERTEST's records: protocol log, error log, test start.
  void OpenLogs(const std::string& test);
  // Closes both logs and answers them with the opening time stamps masked.
  void CloseLogs(std::string* protocol, std::string* errors);
  bool Config(std::uint16_t configuration) {
    CommandRecord r = Command(41);
    r.buff.At(0) = configuration;
    return Execute(r);
  }
  bool Autho(const std::string& message, const CriterionFields& c);
  // The final report: command 33, then command 32 as many times as it counted.
  std::vector<HandedResult> FinalReport();
  static std::string Lines(const std::vector<HandedResult>& results);

  static std::string Golden(const std::string& name);
  // Where a mismatching text is left, to be looked at.
  static std::string Keep(const std::string& name, const std::string& text);

  std::string terminal1_;
};

}  // namespace devices::testing

// The report builder of one criteria check: the texts each criterion and message leave, the
// alternative sets that failed, and from them the failure report for the error log. Also the
// names of word kinds, criterion flags and status bits that every such text uses.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CheckRecords.h"
#include "LogFile.h"

namespace devices {

struct CriterionResult {
  std::uint8_t passed = 0;
  std::int32_t expectedFlags = 0;
  std::int32_t wordKinds = 0;
  std::int32_t dataValue = -1;
  std::int32_t excludedBits = 0;
  std::string text;  // the failure lines the check wrote; empty for a pass
};

struct CheckedMessage {
  std::string name;
  std::string descriptionText;
  // The frame element and message-table position to describe when the report needs it.
  std::int32_t element = -1;
  std::size_t position = 0;
  std::uint8_t passed = 0;  // one of its criteria passed
  // Its criteria's results, in the builder's list of every result: a check records one or two
  // for each message of the frame, and most of them pass.
  std::size_t firstResult = 0;
  std::size_t resultCount = 0;

  void Clear() {
    resultCount = 0;
    descriptionText.clear();
  }
};

using ResultSet = std::vector<CheckedMessage>;

bool AllPassed(const ResultSet& set);
bool AnySetPasses(const std::vector<ResultSet>& sets);

class ResultIteration {
 public:
  void AppendLine(std::string_view text) {
    pendingText_ += text;
    pendingText_ += '\n';
  }
  // Whole lines, each with its end.
  void AppendLines(std::string_view lines) { pendingText_ += lines; }
  // A line made of pieces, without a text of its own first.
  void AppendLine(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) pendingText_ += piece;
    pendingText_ += '\n';
  }
  // The lines collected since the last hand-over become the text of the criterion tried.
  void AddCriterionResult(bool passed, const Criterion& c);
  // ... or the description of the message in work.
  void TakeDescription();
  // The message in work is described only if the report shows it, by describe (element,
  // position): most checks pass and need no text.
  void DescribeLater(std::int32_t element, std::size_t position) {
    messageInWork_.element = element;
    messageInWork_.position = position;
  }
  // The describer appends the description's lines to the builder it is handed.
  using Describer =
      std::function<void(std::int32_t element, std::size_t position, ResultIteration& into)>;
  void SetDescriber(Describer describe) { describe_ = std::move(describe); }
  void AddMessage(const std::string& name);
  // Room for the messages of the set in work and for the text to come, taken at once.
  void Reserve(std::size_t messages, std::size_t textBytes) {
    alternativeInWork_.reserve(messages);
    results_.reserve(results_.size() + messages);
    pendingText_.reserve(textBytes);
  }
  // The room of a text no longer needed, for the text to come.
  void AdoptRoom(std::string room) {
    pendingText_ = std::move(room);
    pendingText_.clear();
  }
  // The set just checked failed: its messages are kept as a failed alternative.
  void NextAlternative();
  void FlushText();
  void BuildFailureReport();
  // The whole report as one write; its own line ends stay inside.
  void WriteTo(LogFile& log) const { log.WriteLine(reportText_); }

  const std::string& ReportText() const { return reportText_; }
  // The report handed over, for its room: the builder's report is empty after it.
  std::string TakeReport() { return std::exchange(reportText_, std::string()); }
  const std::vector<ResultSet>& Alternatives() const { return alternatives_; }
  // The results of a message's criteria, in the order they were tried.
  std::span<const CriterionResult> ResultsOf(const CheckedMessage& m) const {
    return std::span<const CriterionResult>(results_).subspan(m.firstResult, m.resultCount);
  }

 private:
  std::string SummaryOfFailedSets(std::size_t* blockSize) const;
  void AppendDescriptionOf(const CheckedMessage& m);

  CheckedMessage messageInWork_;
  std::vector<CriterionResult> results_;
  ResultSet alternativeInWork_;
  std::vector<ResultSet> alternatives_;
  std::string pendingText_;
  std::string reportText_;
  Describer describe_;
};

// Names of a bit set's bits, lowest first, each starting with a blank and separated by commas.
std::string WordKindNames(std::int32_t wordKinds);
std::string ErrorFlagNames(std::int32_t flags);
std::string StatusBitNames(std::int32_t bits);
// Each result's flags with its excluded status bits, results joined by "||".
std::string FlagsWithExclusions(std::span<const CriterionResult> results);

}  // namespace devices

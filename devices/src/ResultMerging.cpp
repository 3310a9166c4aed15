// The results kept over a test, merged per message name and configuration for the final
// report and handed to the engine one by one.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "ResultCompute.h"
#include "kshared/ResultRecords.h"
#include "kshared/TesterCommandNumbers.h"

namespace devices {

namespace {

namespace next_result = kshared::result_record::next_result;

// A count in a 16-bit word of the record: one that does not fit shows as the largest the word
// holds rather than wrapping round to a small number.
std::uint16_t CountWord(std::int64_t count) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(count, 0, 0xFFFF));
}

std::int32_t Sum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{a} + b, INT32_MAX));
}

}  // namespace

bool ResultCompute::ResultCommand(std::uint32_t code, CommandRecord& r) {
  if (code == kshared::tester::kFinalReport) {
    MergeResults();
    r.buff.At(kshared::result_record::final_report::Count) = CountWord(ResetResultCursor());
    return true;
  }
  const ResultEntry* e = NextResult();
  if (e == nullptr) return true;
  r.buff.At(next_result::Configuration) = static_cast<std::uint16_t>(e->configuration);
  r.buff.At(next_result::ResultCode) = static_cast<std::uint16_t>(e->resultCode);
  r.buff.At(next_result::ExpectedFlags) = static_cast<std::uint16_t>(e->expectedFlags);
  r.buff.At(next_result::Checks) = CountWord(e->checks);
  r.buff.At(next_result::Errors) = CountWord(e->errors);
  r.buff.At(next_result::BusyReplies) = CountWord(e->busyReplies);
  r.name = e->alias.empty() ? e->name : e->alias;
  r.dop_name = e->commandText;
  r.text3 = e->replyText;
  return true;
}

void ResultCompute::MergeResults() {
  std::vector<ResultEntry> merged;
  merged.reserve(keptResults.size());
  // Where each name and configuration went, so a long test merges in one pass.
  std::unordered_map<std::string, std::size_t> index;
  for (ResultEntry& later : keptResults) {
    std::string key = later.name;
    key += '\0';
    key += std::to_string(later.configuration);
    const auto [at, fresh] = index.emplace(std::move(key), merged.size());
    if (fresh) {
      merged.push_back(std::move(later));
      continue;
    }
    ResultEntry& copy = merged[at->second];
    // Held at the top rather than wrapping round to negative in a very long test.
    copy.checks = Sum(copy.checks, later.checks);
    copy.errors = Sum(copy.errors, later.errors);
    copy.busyReplies = Sum(copy.busyReplies, later.busyReplies);
    copy.resultCode = (later.resultCode != 0 && copy.resultCode != 0) ? later.resultCode : 0;
  }
  keptResults = std::move(merged);
}

const ResultEntry* ResultCompute::NextResult() {
  if (resultCursor >= keptResults.size()) return nullptr;
  return &keptResults[resultCursor++];
}

}  // namespace devices

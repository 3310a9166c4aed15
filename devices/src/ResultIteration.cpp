/*
 * Gathers what a criteria check finds and turns it into the failure report. Lines collect in one
 * pending text; a criterion's result or a description takes them over, a finished message joins
 * the set in work, and a finished set joins the alternatives. Results of all messages and sets
 * share one list, in which a message knows its own by start and count. So a message's results come
 * before its AddMessage, its set's NextAlternative after that, and BuildFailureReport last, since
 * it reads just the sets handed over. The naming functions at the end turn bit sets into the words
 * these texts use.
 */
#include "ResultIteration.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "kplatform/Text.h"
#include "kshared/BusCommandWord.h"
#include "kshared/CriteriaBits.h"

namespace devices {

namespace {

const std::string kAsterisks68(68, '*');

// Also used in the middle of a text by WordKindNames, to take back the comma BitNames has just
// added.
void StripTrailingSeparators(std::string* text) {
  while (!text->empty() && (text->back() == ',' || text->back() == ' ')) text->pop_back();
}

// Walks the bits from the lowest up: after the first name each set bit adds a comma, then its
// name (nothing for a bit without one); trailing commas and blanks go at the end.
template <typename NameOf>
std::string BitNames(std::uint32_t bits, int width, NameOf nameOf) {
  std::string text;
  // Stays false until a name has been written, so low bits without a name put no comma at the
  // front.
  bool named = false;
  for (int i = 0; i < width; ++i) {
    const std::uint32_t bit = 1u << i;
    if ((bits & bit) == 0) continue;
    if (named) text += ',';
    if (nameOf(bit, &text)) named = true;
  }
  StripTrailingSeparators(&text);
  return text;
}

struct BitName {
  std::uint32_t bit;
  const char* name;
};

namespace criteria = kshared::criteria;
namespace bus = kshared::bus;

// The order here does not show in the output, which follows the bit values as BitNames walks them.
// The blank that starts a name separates it from the comma before.
constexpr BitName kErrorFlagNames[] = {
    {criteria::kFlagBcr, " ПГК"},
    {criteria::kFlagBusy, " АЗ"},
    {criteria::kFlagCs, " НС"},
    {criteria::kFlagDba, " ПУИ"},
    {criteria::kFlagSrb, " ЗО"},
    {criteria::kFlagMe, " ОшС"},
    {criteria::kFlagNr, " ОО"},
    {criteria::kFlagRif, " -RIF-"},
    {criteria::kFlagSf, " НА"},
    {criteria::kFlagTf, " НОУ"},
    {criteria::kFlagNone, " -"},
    {criteria::kFlagNoGap, " (без контроля времени между сообщениями)"},
    {criteria::kFlagSuperCs, " ОС без битов состояния"},
};

// The reserved bits are named by their position in the bus word, where the lowest bit is 19: 0x020
// is bit 5, and 19 - 5 = 14.
constexpr BitName kStatusBitNames[] = {
    {bus::kStatusTerminalFlag, " НОУ"},
    {bus::kStatusDynamicBusAcceptance, " ПУИ"},
    {bus::kStatusSubsystemFlag, " НА"},
    {bus::kStatusBusy, " АЗ"},
    {bus::kStatusBroadcastReceived, " ПГК"},
    {0x020, " резерв 14 р."},
    {0x040, " резерв 13 р."},
    {0x080, " резерв 12 р."},
    {bus::kStatusServiceRequest, " ЗО"},
    {bus::kStatusInstrumentation, " Передача ОС"},
    {bus::kStatusMessageError, " ОшС"},
};

// A bit missing from the table leaves the text as it was, and false tells BitNames that nothing
// was named.
template <std::size_t N>
bool AppendNamed(const BitName (&table)[N], std::uint32_t bit, std::string* text) {
  for (const BitName& n : table) {
    if (n.bit == bit) {
      *text += n.name;
      return true;
    }
  }
  return false;
}

}  // namespace

// True for an empty set too, so AnySetPasses counts a set without messages as passed.
bool AllPassed(const ResultSet& set) {
  return std::all_of(set.begin(), set.end(), [](const CheckedMessage& m) { return m.passed != 0; });
}

bool AnySetPasses(const std::vector<ResultSet>& sets) {
  return std::any_of(sets.begin(), sets.end(), AllPassed);
}

void ResultIteration::AddCriterionResult(bool passed, const Criterion& c) {
  // The first result fixes where the message's run in results_ begins. An index stays valid when
  // the vector grows, and the run has no gaps because one message is in work at a time.
  if (messageInWork_.resultCount == 0) messageInWork_.firstResult = results_.size();
  results_.push_back(CriterionResult{static_cast<std::uint8_t>(passed ? 1 : 0), c.expectedFlags,
                                     c.wordKinds, c.dataValue, c.excludedBits,
                                     std::move(pendingText_)});
  ++messageInWork_.resultCount;
  // A moved-from string has no guaranteed content, so it is emptied before the next criterion's
  // lines arrive.
  pendingText_.clear();
}

void ResultIteration::TakeDescription() {
  messageInWork_.descriptionText = pendingText_;
  pendingText_.clear();
}

// Uses the stored text when no describer is set or the message was never given an element;
// otherwise the describer writes the lines now.
void ResultIteration::AppendDescriptionOf(const CheckedMessage& m) {
  if (!describe_ || m.element < 0) {
    reportText_ += m.descriptionText;
    return;
  }
  // A failing long frame describes every message: the lines go straight into the report
  // instead of through a text of their own. Nothing is pending while the report is built.
  std::string pending;
  pending.swap(pendingText_);
  // The describer appends to the pending text, so the report stands in for it during the call and
  // is swapped back afterwards. A describer may therefore only append: handing lines over as a
  // result or description would take the report built so far.
  pendingText_.swap(reportText_);
  describe_(m.element, m.position, *this);
  pendingText_.swap(reportText_);
  pendingText_.swap(pending);
}

// One passing criterion is enough, as the criteria are alternatives; a message without results
// counts as failed. Pending lines that nothing took over are dropped.
void ResultIteration::AddMessage(const std::string& name) {
  messageInWork_.name = name;
  const std::span<const CriterionResult> results = ResultsOf(messageInWork_);
  messageInWork_.passed = std::any_of(results.begin(), results.end(),
                                      [](const CriterionResult& r) { return r.passed != 0; })
                              ? 1
                              : 0;
  alternativeInWork_.push_back(std::move(messageInWork_));
  // The count must be zero again, or the next message's first result would not set its own start.
  messageInWork_ = CheckedMessage{};
  pendingText_.clear();
}

// results_ is left alone here, because the messages just kept still point into it by index.
void ResultIteration::NextAlternative() {
  alternatives_.push_back(std::move(alternativeInWork_));
  alternativeInWork_ = ResultSet{};
  pendingText_.clear();
}

void ResultIteration::FlushText() {
  if (reportText_.empty()) {
    reportText_.swap(pendingText_);  // the usual case: the whole text moves, uncopied
  } else {
    reportText_ += pendingText_;
  }
  pendingText_.clear();
}

// For every failed set, each distinct message name once with the flags and word kinds of its
// first check; blockSize is the number of names of the last set.
std::string ResultIteration::SummaryOfFailedSets(std::size_t* blockSize) const {
  std::string summary = "Не удовлетворяет ни одному из следующих наборов критериев : \n";
  *blockSize = 0;
  int setNumber = 0;
  for (const ResultSet& set : alternatives_) {
    // Repeats are found by name alone: messages A, B, A, B give two steps, and the results shown
    // are those of the first A and the first B.
    std::vector<const CheckedMessage*> distinct;
    for (const CheckedMessage& m : set) {
      const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                    [&](const CheckedMessage* d) { return d->name == m.name; });
      if (!seen) distinct.push_back(&m);
    }
    summary += platform::Format("(%d шаблон) ", ++setNumber);
    int step = 0;
    for (const CheckedMessage* m : distinct) {
      const std::span<const CriterionResult> results = ResultsOf(*m);
      // The word kinds come from the first criterion alone, while the flags below cover all of the
      // message's criteria.
      const std::int32_t kinds = results.empty() ? 0 : results.front().wordKinds;
      summary += platform::Format("шаг %d :", ++step);
      summary += FlagsWithExclusions(results);
      summary += "для";
      summary += WordKindNames(kinds);
      summary += ", ";
    }
    summary += '\n';
    *blockSize = distinct.size();
  }
  return summary;
}

void ResultIteration::BuildFailureReport() {
  reportText_.clear();
  if (alternatives_.empty()) return;
  if (alternatives_.size() > 1) {
    // With several sets one that passed whole is enough, and the report stays empty.
    if (AnySetPasses(alternatives_)) return;
    std::size_t n = 0;
    const std::string summary = SummaryOfFailedSets(&n);
    // The loop below advances by n, so a zero would keep it from ending.
    if (n == 0) return;
    // The frame repeats the same steps: each pass over them in which some step failed is one
    // iteration of the report.
    const ResultSet& first = alternatives_.front();
    // The passes are cut from the first set, with the step count taken from the last. Seven
    // messages with n = 3 give 0 to 2, 3 to 5 and a short pass with 6 alone, hence the min.
    for (std::size_t from = 0; from < first.size(); from += n) {
      const auto begin = first.begin() + static_cast<std::ptrdiff_t>(from);
      const auto end =
          first.begin() + static_cast<std::ptrdiff_t>(std::min(first.size(), from + n));
      if (std::all_of(begin, end, [](const CheckedMessage& m) { return m.passed != 0; })) continue;
      reportText_ += "************************************************ Ошибка в итерации : \n";
      // Describes the whole pass, its passed messages included, so that the failed step is seen in
      // its context.
      for (auto m = begin; m != end; ++m) AppendDescriptionOf(*m);
      reportText_ += summary;
      reportText_ += kAsterisks68 + "\n";
    }
    return;
  }
  // With a single set just the failed messages are reported, one by one.
  for (const CheckedMessage& m : alternatives_.front()) {
    if (m.passed) continue;
    AppendDescriptionOf(m);
    const std::span<const CriterionResult> results = ResultsOf(m);
    // A lone criterion has its own failure lines to show. Otherwise the criteria are listed by
    // what they expected, numbered from 0, without those lines.
    if (results.size() == 1) {
      reportText_ += results.front().text;
      reportText_ += '\n';
      continue;
    }
    reportText_ += kAsterisks68 + "\n";
    reportText_ += "Ошибка при сравнении с нижеперечисленными альтернативными критериями :\n";
    int k = 0;
    for (const CriterionResult& r : results) {
      reportText_ += platform::Format("%d)", k++);
      reportText_ += WordKindNames(r.wordKinds);
      reportText_ += " не удовлетворяет критерию(ям) : ";
      reportText_ += ErrorFlagNames(r.expectedFlags);
      reportText_ += ' ';
      if (r.excludedBits != 0) {
        reportText_ += "(исключая флаги -" + StatusBitNames(r.excludedBits) + ") ";
      }
      reportText_ += '\n';
    }
    reportText_ += kAsterisks68 + "\n";
    reportText_ += '\n';
  }
}

std::string WordKindNames(std::int32_t wordKinds) {
  // Five bits are looked at, so the default case is bit 8 alone. For 28 (4 + 8 + 16) the comma
  // after " ОС1" is stripped before "+СД" is added, giving " ОС1+СД, ОС2".
  return BitNames(static_cast<std::uint32_t>(wordKinds), 5, [](std::uint32_t bit, std::string* t) {
    switch (bit) {
      case 1: *t += " КС1"; return true;
      case 2: *t += " КС2"; return true;
      case 4: *t += " ОС1"; return true;
      case 16: *t += " ОС2"; return true;
      default:  // the data words join the word before them
        StripTrailingSeparators(t);
        *t += "+СД";
        return true;
    }
  });
}

std::string ErrorFlagNames(std::int32_t flags) {
  auto bits = static_cast<std::uint32_t>(flags);
  // "normal status" says nothing more once any other flag is named
  if ((bits & ~0x4u) != 0) bits &= ~0x4u;
  return BitNames(bits, 17, [](std::uint32_t bit, std::string* t) {
    return AppendNamed(kErrorFlagNames, bit, t);
  });
}

std::string StatusBitNames(std::int32_t bits) {
  // Bits from 0x1000 up are ignored, so a whole status word can be passed without its upper four
  // bits showing.
  return BitNames(static_cast<std::uint32_t>(bits), 12, [](std::uint32_t bit, std::string* t) {
    return AppendNamed(kStatusBitNames, bit, t);
  });
}

std::string FlagsWithExclusions(std::span<const CriterionResult> results) {
  std::string text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (i > 0) text += "||";
    text += ErrorFlagNames(results[i].expectedFlags);
    // The blank follows the flags even without exclusions, so two results read as flags, blank,
    // "||", flags, blank.
    text += ' ';
    if (results[i].excludedBits != 0) {
      text += "(искл. " + StatusBitNames(results[i].excludedBits) + ")";
    }
  }
  return text;
}

}  // namespace devices

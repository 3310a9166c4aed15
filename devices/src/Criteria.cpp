// Response criteria as a test records them: alternative sets of per-configuration groups of
// per-message criteria; which group applies to a message; and the result queries of GET_RESULT.
#include <cstdint>

#include "ResultCompute.h"
#include "kplatform/MessageBox.h"
#include "kshared/CriteriaBits.h"
#include "kshared/CriteriaRecords.h"
#include "kshared/ResultRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "zevl2/Frames.h"

namespace devices {

namespace get_result = kshared::result_record::get_result;

// The first entry recorded under the name wins, whatever configuration its group has. Without one,
// the result refers to the argument itself, so the caller's string must outlive the returned
// reference.
const std::string& CriteriaSet::FindAlias(const std::string& messageName) const {
  for (const CriteriaGroup& g : groups) {
    for (const CriteriaEntry& e : g.entries) {
      if (e.messageName == messageName) return e.alias;
    }
  }
  return messageName;
}

// A set whose alias equals the message name counts as having none, and the search goes on to the
// next set.
std::string CriteriaSetsAlias(const std::vector<CriteriaSet>& sets,
                              const std::string& messageName) {
  for (const CriteriaSet& s : sets) {
    const std::string& alias = s.FindAlias(messageName);
    if (alias != messageName) return alias;
  }
  return messageName;
}

// Recording builds one set in work, which the closing commands copy into criteriaSets. The return
// value is true for every code, unknown ones included.
bool ResultCompute::CriteriaCommand(std::uint32_t code, CommandRecord& r) {
  using namespace kshared::tester;
  switch (code) {
    case kGetResult: r.VALUE.Int = ResultQuery(r.buff.At(get_result::Asked), r.name); break;
    case kOpenConfigCriteria:
      recordingCriteria = 1;
      // Stays current until the block closes, because AddCriterion finds its group by this value.
      currentConfiguration = r.buff.At(kshared::criteria_record::config::Classes);
      criteriaSetInWork.groups.push_back(CriteriaGroup{currentConfiguration, {}});
      break;
    case kCloseConfigCriteria:
      recordingCriteria = 0;
      currentConfiguration = 0;
      break;
    case kAutho: AddCriterion(r); break;
    case kOpenAlterCriteria:  // and CRIT closing: the set recorded so far, when it has groups
    case kCloseCriteria:
      // After a numbered set was closed, the set in work has no groups, so closing CRIT does not
      // add a second, empty alternative.
      if (!criteriaSetInWork.groups.empty()) criteriaSets.push_back(criteriaSetInWork);
      ClearCriteriaSet(criteriaSetInWork);
      break;
    case kCloseAlterCriteria:  // a numbered set, even an empty one
      criteriaSetInWork.name = NextSequenceName();
      criteriaSets.push_back(criteriaSetInWork);
      ClearCriteriaSet(criteriaSetInWork);
      break;
    case kOpenCriteria:
      ClearCriteriaSet(criteriaSetInWork);
      for (CriteriaSet& set : criteriaSets) ClearCriteriaSet(set);
      criteriaSets.clear();
      break;
    default: break;
  }
  return true;
}

// AUTHO: the record's words (criteria_record::autho); text 1 the message, text 2 its display
// name.
void ResultCompute::AddCriterion(const CommandRecord& r) {
  namespace autho = kshared::criteria_record::autho;
  // -1 stands for no value given: CheckDataWords then judges the data words by their codes instead
  // of comparing the first word.
  std::int32_t value = -1;
  if (r.buff.Peek(autho::ValueGiven) != 0) {
    value = r.buff.Peek(autho::ValueTagged) != 0 ? taggedValues.ValueByTag(autho::kValueTag)
                                                 : r.buff.Peek(autho::Value);
  }
  CriteriaGroup* group = nullptr;
  for (CriteriaGroup& g : criteriaSetInWork.groups) {
    if (g.configuration == currentConfiguration) {
      group = &g;
      break;
    }
  }
  if (group == nullptr) {
    // A set was closed inside the CONFIG_CRIT block: nothing left to record into.
    // No caption and no icon, unlike the other boxes: kept as the operators know it.
    platform::MessageBox("Ошибка в записи критериев!", "", platform::MB_OK);
  } else {
    const Criterion c{r.buff.Peek(autho::Flags), r.buff.Peek(autho::WordKinds), value,
                      r.buff.Peek(autho::ExcludedBits)};
    CriteriaEntry* entry = nullptr;
    for (CriteriaEntry& e : group->entries) {
      if (e.messageName == r.name) {
        entry = &e;
        break;
      }
    }
    // A repeated name adds an alternative criterion: CheckMessage tries them in this order and
    // stops at the first that holds. The alias of the first record stays.
    if (entry != nullptr) {
      entry->criteria.push_back(c);
    } else {
      group->entries.push_back(CriteriaEntry{r.name, r.dop_name, {c}});
    }
  }
  // Tagged values serve one record only, so they are dropped even when nothing could be recorded.
  taggedValues.Clear();
}

// Tells whether a group with configuration g takes a message with configuration m. It does at once
// when g holds every bit of m, so m = 0 fits any group. Otherwise each bit of m that has a rule
// must find its needed bits in g and none of the excluded ones; a bit without a rule is ignored.
// For example, m = kBroadcast fits g = kValid, but not g = kValid | kNonBroadcast.
bool ResultCompute::MatchFlags(std::int32_t g, std::uint16_t m) {
  if ((m & ~g) == 0) return true;
  struct Rule {
    std::int32_t bit;
    std::int32_t needs;
    std::int32_t excludes;
  };
  using namespace kshared::criteria;
  static constexpr Rule kRules[] = {
      {kValid, kValid, 0},
      {kInvalid, kInvalid, 0},
      {kLegal, kValid | kLegal, 0},
      {kIllegal, kValid | kIllegal, 0},
      {kModeCode, kModeCode, 0},
      {kNonModeCode, kNonModeCode, 0},
      {kBroadcast, kValid, kNonBroadcast},
      {kNonBroadcast, kNonBroadcast, 0},
      {kUndefined, kValid | kModeCode, 0},
  };
  for (const Rule& rule : kRules) {
    if ((m & rule.bit) == 0) continue;
    if ((g & rule.needs) != rule.needs || (g & rule.excludes) != 0) return false;
  }
  return true;
}

void ResultCompute::ClearCriteriaSet(CriteriaSet& set) { set.Empty(); }

std::int32_t ResultCompute::ResultQuery(std::uint16_t kind, const std::string& name) {
  using enum get_result::Question;
  switch (kind) {
    case kNumErrors:
    case kResultOk: {
      CheckCriteria(false);  // a message without criteria leaves only what was kept before
      std::int32_t answer = 0;
      // Entries are compared by name alone, so the first one answers for a name counted under
      // several configurations. With 2 errors, kNumErrors gives 2 and kResultOk gives 0; a name
      // not found gives 0 to both.
      for (const ResultEntry& e : checkResults) {
        if (e.name != name) continue;
        answer = kind == kNumErrors ? e.errors : (e.errors == 0 ? 1 : 0);
        break;
      }
      // CheckCriteria appends to this list, so entries left here would answer the next query with
      // old counts.
      checkResults.clear();
      return answer;
    }
    case kFirstStatus1:
    case kFirstStatus2:
    case kWasNoResponse: {
      const std::int32_t number = messageTable.IdByName(name);
      // The answer 0 also covers an unknown message or no frame, so it does not prove that a
      // response came.
      if (number < 0 || frame == nullptr) return 0;
      zevl2::MessageDescription received{};
      const std::int32_t result =
          zevl2::GetMessageResult(frame, number, nullptr, &received, nullptr, 1);
      if (kind == kWasNoResponse) return result == zevl2::kResultNoResponse ? 1 : 0;
      return kind == kFirstStatus1 ? received.statusWord1 : received.statusWord2;
    }
    default: return 0;
  }
}

}  // namespace devices

// What a test records before its frame runs, to check the responses against: criteria sets
// (alternatives of per-configuration, per-message criteria) and reference template sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devices {

struct Criterion {
  std::int32_t expectedFlags = 0;
  std::int32_t wordKinds = 0;   // word bits 1 CMD1, 2 CMD2, 4 STAT1, 8 DATA, 16 STAT2
  std::int32_t dataValue = -1;  // -1: none given
  std::int32_t excludedBits = 0;
};

struct CriteriaEntry {
  std::string messageName;
  std::string alias;
  std::vector<Criterion> criteria;  // alternatives, tried in order
};

struct CriteriaGroup {
  std::int32_t configuration = 0;
  std::vector<CriteriaEntry> entries;
};

struct CriteriaSet {
  std::string name;
  std::vector<CriteriaGroup> groups;

  // Every entry's criteria, every group's entries, then the groups themselves.
  void Empty() {
    for (CriteriaGroup& g : groups) {
      for (CriteriaEntry& e : g.entries) e.criteria.clear();
      g.entries.clear();
    }
    groups.clear();
  }
  // The alias of the first entry named so (empty when that entry has none); the name itself
  // when no entry has it.
  const std::string& FindAlias(const std::string& messageName) const;
};

// The display name of a message: the first alias over the sets that differs from its name.
std::string CriteriaSetsAlias(const std::vector<CriteriaSet>& sets, const std::string& messageName);

struct TemplateRecord {
  std::int32_t idFlags = 0;
  std::int32_t repeatCount = 0;
  std::int32_t value = 0;
  std::uint8_t required = 0;
  std::uint8_t valueGiven = 0;
};

struct TemplateRecordGroup {
  std::int32_t otherChannel = 0;
  std::vector<TemplateRecord> records;
};

struct Template {
  std::string name;
  std::uint8_t invert = 0;
  std::vector<TemplateRecordGroup> groups;
};

using TemplateSet = std::vector<Template>;

}  // namespace devices

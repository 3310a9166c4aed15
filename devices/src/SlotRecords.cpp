#include "SlotRecords.h"

namespace devices {

std::int32_t MessageEntryTable::IdByName(const std::string& name) const {
  for (const MessageEntry& e : *this) {
    if (e.name == name) return e.number;
  }
  return -1;
}

std::string MessageEntryTable::NameById(std::int32_t number) const {
  for (const MessageEntry& e : *this) {
    if (e.number == number) return e.name;
  }
  return {};
}

std::int32_t MessageEntryTable::FlagsById(std::int32_t number) const {
  for (const MessageEntry& e : *this) {
    if (e.number == number) return e.injectedWords;
  }
  return 0;
}

std::int32_t TaggedValueTable::ValueByTag(std::int32_t tag) const {
  for (const TaggedValue& v : values_) {
    if (v.tagBit == tag) return v.value;
  }
  return 0;
}

std::int32_t TaggedValueTable::ValueByName(const std::string& name) const {
  for (const TaggedValue& v : values_) {
    if (v.name == name) return v.value;
  }
  return 0;
}

}  // namespace devices

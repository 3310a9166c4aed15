// The small records a device slot keeps in its lists: one per message appended to the frame,
// one per variable value handed in before a statement, one per checked name or template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace devices {

// MessageEntryTable::Add of the texts sets every field: a field added here is set there too.
struct MessageEntry {
  std::string name;                 // the message record's name text
  std::string secondText;           // its second text; kept, checked by nothing
  std::uint16_t configuration = 0;  // word 0: the message's configuration bits
  std::int32_t number = 0;          // element index in the frame (control entries count too)
  std::uint8_t injected = 0;        // an error injection was applied
  std::int32_t injectedWords = 0;   // word bits 1, 2, 4, 8, 16 that carry injected errors
};

struct TaggedValue {
  std::string name;
  std::int32_t tagBit = 0;    // 1, 2, 4, 8 or 16
  std::int32_t intValue = 0;  // word 1
  std::int32_t value = 0;     // word 3 high, word 2 low, read as signed

  static std::int32_t Combine(std::uint16_t low, std::uint16_t high) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) | low);
  }
};

struct ResultEntry {
  std::string name;     // message name (template name for templates)
  std::string setName;  // the criteria set that produced it
  std::int32_t configuration = 0;
  std::string alias;
  std::int32_t expectedFlags = 0;
  std::string commandText;
  std::string replyText;
  std::int32_t checks = 0;
  std::int32_t errors = 0;
  std::int32_t busyReplies = 0;
  std::int32_t resultCode = -1;  // 1 all passed, 0 one failed, -1 not checked yet
};

// The slot's message table. Lookups answer the first (oldest) match. A cleared table keeps
// its entries, so that the next frame's names are copied into the room the last frame's had:
// a frame makes an entry a message, thousands a plan.
class MessageEntryTable {
 public:
  void Add(MessageEntry entry) { Next() = std::move(entry); }
  // A new entry from its texts, nothing injected yet.
  void Add(const std::string& name, const std::string& secondText, std::uint16_t configuration,
           std::int32_t number) {
    MessageEntry& e = Next();
    e.name = name;
    e.secondText = secondText;
    e.configuration = configuration;
    e.number = number;
    e.injected = 0;
    e.injectedWords = 0;
  }
  void Clear() { size_ = 0; }
  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  MessageEntry& operator[](std::size_t i) { return entries_[i]; }
  const MessageEntry& operator[](std::size_t i) const { return entries_[i]; }
  MessageEntry& Back() { return entries_[size_ - 1]; }
  void PopBack() { --size_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.begin() + static_cast<std::ptrdiff_t>(size_); }

  std::int32_t IdByName(const std::string& name) const;  // -1 when none
  std::string NameById(std::int32_t number) const;       // empty when none
  std::int32_t FlagsById(std::int32_t number) const;     // 0 when none

 private:
  MessageEntry& Next() {
    if (size_ == entries_.size()) entries_.emplace_back();
    return entries_[size_++];
  }
  std::vector<MessageEntry> entries_;  // the first size_ stand; the others keep their room
  std::size_t size_ = 0;
};

// The tagged values handed in for the statement that follows.
class TaggedValueTable {
 public:
  void Add(TaggedValue value) { values_.push_back(std::move(value)); }
  void Clear() { values_.clear(); }
  bool Empty() const { return values_.empty(); }
  std::size_t Size() const { return values_.size(); }
  const TaggedValue& operator[](std::size_t i) const { return values_[i]; }

  std::int32_t ValueByTag(std::int32_t tag) const;          // 0 when none
  std::int32_t ValueByName(const std::string& name) const;  // 0 when none

 private:
  std::vector<TaggedValue> values_;
};

}  // namespace devices

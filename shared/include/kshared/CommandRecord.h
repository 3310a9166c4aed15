// The command record that crosses the program, the loader and the device library.
// All three compile this one declaration, so layout and copy rules are the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "kshared/RecordCommandWord.h"

namespace kshared {

inline constexpr int kRecordWords = 45;

class WordBuffer {
 public:
  WordBuffer() = default;
  WordBuffer(const WordBuffer& other) { CopyFrom(other); }
  WordBuffer& operator=(const WordBuffer& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  // Word i; any index at 45 or beyond (negative ones too, taken unsigned) lands on the spare word.
  std::uint16_t& At(int index) {
    const auto i = static_cast<unsigned>(index);
    if (i < static_cast<unsigned>(kRecordWords)) {
      if (count_ < i + 1) count_ = static_cast<std::uint16_t>(i + 1);
      return buff_[i];
    }
    return spare_;
  }

  // Words first, first + 1, ... set from n words, each as At() would take it (the count
  // raised, an index at 45 or beyond landing on the spare word), in one copy where they fit.
  void Put(int first, const std::uint16_t* words, int n) {
    if (n <= 0) return;
    const auto i = static_cast<unsigned>(first);
    if (i < static_cast<unsigned>(kRecordWords) &&
        static_cast<unsigned>(n) <= static_cast<unsigned>(kRecordWords) - i) {
      std::memcpy(buff_ + i, words, static_cast<std::size_t>(n) * sizeof *words);
      const auto last = static_cast<std::uint16_t>(i + static_cast<unsigned>(n));
      if (count_ < last) count_ = last;
      return;
    }
    for (int k = 0; k < n; ++k) At(first + k) = words[k];
  }

  // Reading without raising the count: for tools and tests that inspect a record.
  std::uint16_t Peek(int index) const {
    const auto i = static_cast<unsigned>(index);
    return i < static_cast<unsigned>(kRecordWords) ? buff_[i] : spare_;
  }
  std::uint16_t Count() const { return count_; }
  // The loader and the device library set the count directly when they rebuild a block.
  void SetCount(std::uint16_t count) {
    count_ = count > kRecordWords ? static_cast<std::uint16_t>(kRecordWords) : count;
  }

 private:
  void CopyFrom(const WordBuffer& other) {
    std::memcpy(buff_, other.buff_, sizeof buff_);
    count_ = other.count_;
  }

  std::uint16_t buff_[kRecordWords] = {};
  std::uint16_t spare_ = 0;
  std::uint16_t count_ = 0;

  friend struct RecordLayout;
};

// The VALUE fields of a record.
struct RecordValue {
  std::int32_t Int = 0;
  float Float = 0.0f;
  std::int32_t Long = 0;  // shown unsigned
};

class CommandRecord {
 public:
  CommandRecord() = default;
  CommandRecord(const CommandRecord& other) { CopyFrom(other); }
  CommandRecord& operator=(const CommandRecord& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  // As the copies, with the texts taken over: a record handed on and dropped (a command's
  // work copy, a record queued) need not copy them. libStatus stays as the copies leave it.
  CommandRecord(CommandRecord&& other) noexcept { MoveFrom(other); }
  CommandRecord& operator=(CommandRecord&& other) noexcept {
    if (this != &other) MoveFrom(other);
    return *this;
  }
  ~CommandRecord() = default;

  void SetCommand(std::uint32_t word) { command = word; }
  std::uint32_t Command() const { return command; }
  CommandWord Word() const { return CommandWord(command); }

  WordBuffer buff;
  std::int32_t id = -1;
  std::uint32_t command = 0;  // the CommandWord
  std::string name;
  std::string dop_name;
  std::string text3;
  RecordValue VALUE;
  std::int32_t libStatus = 0;  // written by the device library, never copied
  std::string tag;

 private:
  void CopyFrom(const CommandRecord& other) {
    buff = other.buff;
    id = other.id;
    command = other.command;
    name = other.name;
    dop_name = other.dop_name;
    text3 = other.text3;
    VALUE.Int = other.VALUE.Int;
    // Bit for bit: a float assignment may quieten a signalling NaN.
    std::memcpy(&VALUE.Float, &other.VALUE.Float, sizeof VALUE.Float);
    VALUE.Long = other.VALUE.Long;
    tag = other.tag;
  }
  void MoveFrom(CommandRecord& other) noexcept {
    buff = other.buff;
    id = other.id;
    command = other.command;
    name = std::move(other.name);
    dop_name = std::move(other.dop_name);
    text3 = std::move(other.text3);
    VALUE.Int = other.VALUE.Int;
    std::memcpy(&VALUE.Float, &other.VALUE.Float, sizeof VALUE.Float);
    VALUE.Long = other.VALUE.Long;
    tag = std::move(other.tag);
  }
};

// Offsets of the fixed part, for the layout checks of the tests.
struct RecordLayout {
  static constexpr std::size_t kBuff = offsetof(WordBuffer, buff_);
  static constexpr std::size_t kSpare = offsetof(WordBuffer, spare_);
  static constexpr std::size_t kCount = offsetof(WordBuffer, count_);
  static std::size_t Id() { return offsetof(CommandRecord, id); }
  static std::size_t Command() { return offsetof(CommandRecord, command); }
  static std::size_t Name() { return offsetof(CommandRecord, name); }
  static std::size_t Value() { return offsetof(CommandRecord, VALUE); }
  static std::size_t LibStatus() { return offsetof(CommandRecord, libStatus); }
  static std::size_t Tag() { return offsetof(CommandRecord, tag); }
};

}  // namespace kshared

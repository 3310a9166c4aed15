// The test program: the loader's records framed by a channel-select record and a stop record,
// its counter, and the block table that links IF, ELSE, WHILE, CYCLE_UNDER, BREAK and block
// ends to their jump targets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kengine/VariableStore.h"
#include "kshared/CommandRecord.h"
#include "kshared/ProcessorCommandNumbers.h"

namespace kengine {

struct BlockEntry {
  int index = 0;
  int command = 0;
  int depth = 0;
  int target = 0;
  bool loopEnd = false;
  bool firstPass = true;
};

class Order {
 public:
  // Block statements (processor command numbers).
  enum : int {
    kIf = kshared::processor::kIf,
    kBlockEnd = kshared::processor::kBlockEnd,
    kWhile = kshared::processor::kWhile,
    kCycleUnder = kshared::processor::kCycleUnder,
    kElse = kshared::processor::kElse,
    kBreak = kshared::processor::kBreak,
  };

  // The store whose table of names a build resolves the interpreter's records against (none:
  // names are looked up as they are met).
  void SetNameTable(VariableStore* store) { names_ = store; }
  // Frames and links the records; refused when already built, when no project is loaded, and
  // when the blocks do not pair (an end without its block, a block without its end, a BREAK
  // outside every loop): run, such a program would jump to the wrong places without a word.
  bool Build(const std::vector<kshared::CommandRecord>& records);
  // Why the last build refused the records' blocks: which record, and what is wrong with it;
  // empty when its blocks paired.
  const std::string& Refusal() const { return refusal_; }
  // The slot a build gave the record's name or its second name (dop_name); kNoSlot for a
  // record that is not one of the program's.
  NameSlot NameSlotOf(const kshared::CommandRecord& record) const { return SlotOf(record, 0); }
  NameSlot DopNameSlotOf(const kshared::CommandRecord& record) const { return SlotOf(record, 1); }
  // Empties the records; counter, count and block table stay until the next build.
  void Clear();
  bool IsBuilt() const { return built_; }

  // The record at the counter (the last one past the end); null when there are none.
  kshared::CommandRecord* Current();
  std::uint32_t GetCounter() const { return counter_; }
  std::uint32_t Count() const { return count_; }
  void Next();
  void Back();
  bool JumpTo(std::uint32_t index);
  void JumpToTarget();
  bool IsFirstPass() const;
  void ClearFirstPass();
  void SetFirstPass();

  void NoteBlock(const kshared::CommandRecord& record, int index);
  void ClearBlocks();
  std::optional<std::size_t> FindBlockEnd(std::size_t position, int depth) const;
  // False at the first entry that does not pair, which Refusal() then names.
  bool ResolveBlocks();

  const std::vector<BlockEntry>& Blocks() const { return blocks_; }
  const std::vector<kshared::CommandRecord>& Records() const { return records_; }

 private:
  // The block entry of the record at `index`, or null: a direct lookup, since a loop's jump
  // and first-pass check run at every pass.
  BlockEntry* BlockAt(std::uint32_t index);
  const BlockEntry* BlockAt(std::uint32_t index) const;
  // ResolveBlocks' answer on the entry at `position`: false, and the reason kept.
  bool Unresolved(std::size_t position);
  NameSlot SlotOf(const kshared::CommandRecord& record, int which) const {
    // Only a record inside the program has slots; a record made for the moment has none.
    const kshared::CommandRecord* first = records_.data();
    const std::less<const kshared::CommandRecord*> before;
    if (slots_.empty() || before(&record, first) || !before(&record, first + slots_.size()) ||
        names_->Generation() != generation_) {
      return kNoSlot;
    }
    return slots_[static_cast<std::size_t>(&record - first)][static_cast<std::size_t>(which)];
  }

  bool built_ = false;
  std::uint32_t counter_ = 0;
  std::uint32_t count_ = 0;
  int depth_ = 0;
  std::string refusal_;
  std::vector<BlockEntry> blocks_;
  // Record index -> position in blocks_ (-1 for records that are no block statement).
  std::vector<int> blockAt_;
  std::vector<kshared::CommandRecord> records_;
  VariableStore* names_ = nullptr;
  // Per record: the slots of name and dop_name (the interpreter's own records only).
  // Filled only with a name table, and as long as records_; resolved in its generation_.
  std::vector<std::array<NameSlot, 2>> slots_;
  std::uint32_t generation_ = 0;
};

}  // namespace kengine

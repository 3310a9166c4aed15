#include "kengine/Order.h"

#include "kengine/Register.h"
#include "kplatform/Text.h"

namespace kengine {

bool Order::Build(const std::vector<kshared::CommandRecord>& records) {
  if (built_) return false;
  refusal_.clear();
  records_.clear();
  const Project* project = Register::Instance().GetProject();
  if (!project) return false;

  const bool channelA = project->configuration.currentChannel;
  kshared::CommandRecord frame;
  frame.command = channelA ? kshared::kChannelASelect : kshared::kChannelBSelect;
  frame.name = channelA ? "текущий канал А" : "текущий канал Б";
  frame.tag = "-order-";
  records_.reserve(records.size() + 2);
  records_.push_back(frame);

  ClearBlocks();
  int index = 1;
  for (const auto& record : records) {
    NoteBlock(record, index++);
    records_.push_back(record);
  }
  if (!ResolveBlocks()) {
    records_.clear();
    count_ = 0;
    counter_ = 0;
    return false;
  }

  // The stop record reuses the frame record, so its other fields are the channel select's.
  frame.command = kshared::kStopRecordWord;
  frame.name = "Команда остановки процессора";
  records_.push_back(frame);

  // The interpreter's own records name their variables: each name gets its slot now, once.
  slots_.clear();
  if (names_) {
    slots_.assign(records_.size(), {kNoSlot, kNoSlot});
    generation_ = names_->Generation();
    for (std::size_t i = 0; i < records_.size(); ++i) {
      const kshared::CommandRecord& r = records_[i];
      if (r.Word().Destination() != kshared::PROCESSOR) continue;
      if (!r.name.empty()) slots_[i][0] = names_->SlotOf(r.name);
      if (!r.dop_name.empty()) slots_[i][1] = names_->SlotOf(r.dop_name);
    }
  }

  count_ = static_cast<std::uint32_t>(records_.size());
  counter_ = 0;
  built_ = true;
  return true;
}

void Order::Clear() {
  records_.clear();
  slots_.clear();
  built_ = false;
}

kshared::CommandRecord* Order::Current() {
  if (records_.empty()) return nullptr;
  if (counter_ >= records_.size()) return &records_.back();
  return &records_[counter_];
}

void Order::Next() {
  if (built_ && counter_ + 1 < count_) ++counter_;
}

void Order::Back() {
  if (built_ && counter_ - 1 < count_) --counter_;  // unsigned: at 0 the test fails
}

bool Order::JumpTo(std::uint32_t index) {
  if (index >= count_) return false;
  counter_ = index;
  return true;
}

BlockEntry* Order::BlockAt(std::uint32_t index) {
  if (index >= blockAt_.size() || blockAt_[index] < 0) return nullptr;
  return &blocks_[static_cast<std::size_t>(blockAt_[index])];
}

const BlockEntry* Order::BlockAt(std::uint32_t index) const {
  return const_cast<Order*>(this)->BlockAt(index);
}

void Order::JumpToTarget() {
  if (const BlockEntry* block = BlockAt(counter_)) {
    JumpTo(static_cast<std::uint32_t>(block->target));
    return;
  }
  Next();
}

bool Order::IsFirstPass() const {
  if (counter_ >= count_) return false;
  const BlockEntry* block = BlockAt(counter_);
  return block && block->firstPass;
}

void Order::ClearFirstPass() {
  if (counter_ >= count_) return;
  if (BlockEntry* block = BlockAt(counter_)) block->firstPass = false;
}

void Order::SetFirstPass() {
  if (counter_ >= count_) return;
  if (BlockEntry* block = BlockAt(counter_)) block->firstPass = true;
}

void Order::NoteBlock(const kshared::CommandRecord& record, int index) {
  const kshared::CommandWord word = record.Word();
  if (word.Destination() != kshared::PROCESSOR) return;
  const int command = static_cast<int>(word.Number());
  int depth = 0;
  switch (command) {
    case kBlockEnd: depth = depth_--; break;
    case kBreak: depth = depth_; break;
    case kIf:
    case kWhile:
    case kCycleUnder:
    case kElse: depth = ++depth_; break;
    default: return;
  }
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  if (at >= blockAt_.size()) blockAt_.resize(at + 1, -1);
  // A second entry for one record is never reached by a lookup; the first one answers.
  if (blockAt_[at] < 0) blockAt_[at] = static_cast<int>(blocks_.size());
  blocks_.push_back({index, command, depth, index + 1, false, true});
}

void Order::ClearBlocks() {
  blocks_.clear();
  blockAt_.clear();
  depth_ = 0;
}

std::optional<std::size_t> Order::FindBlockEnd(std::size_t position, int depth) const {
  for (std::size_t i = position; i < blocks_.size(); ++i) {
    if (blocks_[i].command == kBlockEnd && blocks_[i].depth == depth) return i;
  }
  return std::nullopt;
}

bool Order::Unresolved(std::size_t position) {
  const BlockEntry& e = blocks_[position];
  const char* what = "Блок";
  switch (e.command) {
    case kBlockEnd: what = "Конец блока без начала"; break;
    case kBreak: what = "BREAK вне цикла"; break;
    case kIf: what = "IF без конца блока"; break;
    case kElse: what = "ELSE без конца блока"; break;
    case kWhile: what = "WHILE без конца блока"; break;
    case kCycleUnder: what = "CYCLE_UNDER без конца блока"; break;
    default: break;
  }
  refusal_ = platform::Format("%s: запись %d программы", what, e.index);
  return false;
}

bool Order::ResolveBlocks() {
  refusal_.clear();
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    BlockEntry& e = blocks_[i];
    switch (e.command) {
      case kBlockEnd:
        // An end at depth 0 closes nothing: every block after it would pair one level off.
        if (e.depth < 1) return Unresolved(i);
        break;
      case kIf: {
        const auto end = FindBlockEnd(i + 1, e.depth);
        if (!end) return Unresolved(i);
        const std::size_t afterEnd = *end + 1;
        if (afterEnd < blocks_.size() && blocks_[afterEnd].command == kElse) {
          e.target = blocks_[afterEnd].index;
          const auto elseEnd = FindBlockEnd(afterEnd + 1, e.depth);
          if (!elseEnd) return Unresolved(afterEnd);
          // One past the ELSE block: the ELSE's own end keeps its index + 1.
          blocks_[*end].target = blocks_[*elseEnd].target;
        } else {
          e.target = blocks_[*end].index + 1;
        }
        break;
      }
      case kElse: {
        const auto end = FindBlockEnd(i + 1, e.depth);
        if (!end) return Unresolved(i);
        e.target = blocks_[*end].index + 1;
        break;
      }
      case kWhile:
      case kCycleUnder: {
        const auto end = FindBlockEnd(i + 1, e.depth);
        if (!end) return Unresolved(i);
        e.target = blocks_[*end].index + 1;
        blocks_[*end].target = e.index;
        blocks_[*end].loopEnd = true;
        break;
      }
      case kBreak: {
        int n = e.depth;
        std::optional<std::size_t> end;
        for (;;) {
          end = FindBlockEnd(i + 1, n);
          if (!end) return Unresolved(i);
          if (blocks_[*end].loopEnd) break;
          if (n <= 1) return Unresolved(i);
          --n;
        }
        e.target = blocks_[*end].index + 1;
        break;
      }
      default: break;
    }
  }
  return true;
}

}  // namespace kengine

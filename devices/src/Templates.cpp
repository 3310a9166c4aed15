// Reference templates: expected sequences of monitored bus words, recorded by the template
// statements and compared, after a frame without criteria, with what the bus monitor stored.
#include <algorithm>
#include <cassert>
#include <cstdint>

#include "ResultCompute.h"
#include "kplatform/Text.h"
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "kshared/CriteriaRecords.h"
#include "kshared/StoredWordId.h"
#include "kshared/TesterCommandNumbers.h"
#include "zevl2/Access.h"

namespace devices {

namespace {

using namespace kshared::word_id;

const std::string kAsterisks54(54, '*');

struct IdTexts {
  const char* channel;
  const char* error;
  const char* kind;
  const char* modeCode;
  const char* broadcast;
};

IdTexts TextsOf(std::uint16_t id) {
  return {(id & kIdChannelB) ? "Б" : "А", (id & kIdError) ? " ERR " : "",
          (id & kIdCommandSync) ? " COM/STAT " : " DATA ",
          (id & kIdNotModeCode) ? "" : " MODECODE ", (id & kIdNotBroadcast) ? "" : " BROADCAST "};
}

std::string IdReading(std::uint16_t id) {
  const IdTexts t = TextsOf(id);
  return platform::Format("%s:%s%s%s%s", t.channel, t.error, t.kind, t.modeCode, t.broadcast);
}

}  // namespace

bool ResultCompute::TemplateCommand(std::uint32_t code, CommandRecord& r) {
  using namespace kshared::tester;
  namespace layout = kshared::criteria_record;
  const bool opening = r.buff.At(layout::block::Closing) == layout::block::kOpening;
  switch (code) {
    case kTemplateSet:  // each statement replaces the active sets by the one it closes
      if (opening) {
        templates.clear();
        activeTemplateSets.clear();
      } else {
        if (!templates.empty()) activeTemplateSets.push_back(templates);
        templates.clear();
      }
      break;
    case kTemplateWordMonitor:
      if (opening) {
        templateInWork.name = r.name;
        templateInWork.invert = r.buff.At(layout::template_wm::Invert) != 0 ? 1 : 0;
      } else {
        templates.push_back(templateInWork);
        templateInWork.groups.clear();
      }
      break;
    case kTemplateRecords:
      if (opening) {
        templateRecordGroupInWork.records.clear();
        templateRecordGroupInWork.otherChannel =
            r.buff.At(layout::records::OtherChannel) != 0 ? 1 : 0;
      } else {
        templateInWork.groups.push_back(templateRecordGroupInWork);
        templateRecordGroupInWork.records.clear();
      }
      break;
    case kTemplateRecord: {
      TemplateRecord rec;
      rec.idFlags = r.buff.Peek(layout::rec::IdFlags);
      rec.repeatCount = r.buff.Peek(layout::rec::RepeatCount);
      rec.value = r.buff.Peek(layout::rec::Value);
      rec.required = r.buff.Peek(layout::rec::Optional) == 0 ? 1 : 0;
      rec.valueGiven = r.buff.Peek(layout::rec::ValueGiven) != 0 ? 1 : 0;
      if (!r.name.empty()) rec.value = taggedValues.ValueByName(r.name);
      if (!r.dop_name.empty()) rec.repeatCount = taggedValues.ValueByName(r.dop_name);
      templateRecordGroupInWork.records.push_back(rec);
      taggedValues.Clear();
      break;
    }
    default: break;
  }
  return true;
}

// Sets are compared in order until one matches as a whole; with none matching every set's
// entries are kept.
bool ResultCompute::CompareTemplates(bool write) {
  std::vector<ResultEntry> list;
  for (const TemplateSet& set : activeTemplateSets) {
    if (CompareWithTemplateSet(set, list)) break;
  }
  std::vector<ResultEntry>& into = write ? keptResults : checkResults;
  into.insert(into.end(), list.begin(), list.end());
  return true;
}

bool ResultCompute::CompareWithTemplateSet(const TemplateSet& set, std::vector<ResultEntry>& list) {
  assert((channel == kSlotChannelA || channel == kSlotChannelB) && "a slot on no bus channel");
  const std::uint32_t n = zevl2::ReadRegister(adapter, kshared::board_register::kMonitorCount);
  for (std::uint32_t a = 0; a < n; a += 2) {
    const std::uint16_t w = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(a));
    const std::uint16_t id = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(a + 1));
    const IdTexts t = TextsOf(id);
    protocolLog.WriteLine(platform::Format("%4.4X * %s : %4.4X (%4.4X - (%.2f мкс) %s%s%s%s)", a,
                                           t.channel, w, id, (id >> 8) / 2.0, t.error, t.kind,
                                           t.modeCode, t.broadcast));
  }
  // One word is read per repetition at least, so no record stands for more words than the
  // monitor holds pairs (and at least one, which reads past an empty monitor).
  const std::int32_t maxRepeats = static_cast<std::int32_t>(std::max<std::uint32_t>(n / 2, 1));

  bool allMatched = true;
  for (const Template& tpl : set) {
    ResultEntry entry;
    entry.name = tpl.name;
    entry.commandText = "Шаблон";
    entry.checks = 1;
    entry.configuration = 0;
    std::int32_t mismatches = 0;
    std::int32_t busy = 0;
    for (const TemplateRecordGroup& g : tpl.groups) {
      std::uint32_t p = 0;  // every group is compared from the first monitored word
      const std::int32_t c = g.otherChannel == 1 ? OtherChannel(channel) : channel;
      for (const TemplateRecord& rec : g.records) {
        const std::int32_t repeats = std::min(rec.repeatCount, maxRepeats);
        for (std::int32_t k = 0; k < repeats; ++k) {
          std::uint16_t eid =
              static_cast<std::uint16_t>((rec.idFlags & 0xFF) ^ kTemplateTurnedBits);
          if (c == kSlotChannelB) eid |= kIdChannelB;
          const std::uint32_t saved = p;
          // Words beyond the monitored ones are not on the bus: a record that reaches them
          // finds no word to match.
          const bool beyond = p >= n;
          std::uint16_t w = 0;
          std::uint16_t id = 0;
          do {
            w = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(p));
            id = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(p + 1)) & kIdBits;
            p += 2;
          } while (((id & kIdChannelB) ? kSlotChannelB : kSlotChannelA) != c && p < n);
          bool mismatch;
          if (!beyond && (id & eid) == eid) {
            mismatch = rec.valueGiven == 1 && w != static_cast<std::uint16_t>(rec.value);
          } else {
            mismatch = true;
          }
          if (tpl.invert) mismatch = false;
          if (mismatch && rec.required == 0) {
            p = saved;  // an optional word that is not there: the words go to the next record
            continue;
          }
          if (mismatch) ++mismatches;
          if ((rec.idFlags & kTemplateCountsBusy) && (w & kshared::bus::kStatusBusy)) ++busy;
          if (mismatch) {
            protocolLog.WriteLine("*** Ошибка сравнения с эталоном (шестн. зн.) *********");
            protocolLog.WriteLine(
                platform::Format(" адрес: %4.4X  знач.: %4.4X ( ID: %4.4X - ", p - 2, w, id) +
                IdReading(id) + ")");
            protocolLog.WriteLine(platform::Format(" эталонное значение :  %4.4X ( ID: %4.4X - ",
                                                   static_cast<std::uint16_t>(rec.value), eid) +
                                  IdReading(eid) + ")");
            protocolLog.WriteLine(kAsterisks54);
          }
          if (p >= n) break;
        }
      }
    }
    entry.errors = mismatches != 0 ? 1 : 0;
    entry.busyReplies = busy != 0 ? 1 : 0;
    entry.resultCode = entry.errors == 0 ? 1 : 0;
    if (entry.errors != 0) allMatched = false;
    list.push_back(std::move(entry));
  }
  return allMatched;
}

}  // namespace devices

// The name texts of word kinds, criterion flags and status bits, the readings of command and
// status words, and which criteria group applies to a message's configuration.
#include <gtest/gtest.h>

#include "MessageTexts.h"
#include "ResultCompute.h"
#include "ResultIteration.h"

namespace devices {
namespace {

struct NameCase {
  std::string (*names)(std::int32_t);
  std::int32_t bits;
  const char* text;
};

TEST(NameTexts, BitsNamedLowestFirstWithCommas) {
  const NameCase cases[] = {
      {WordKindNames, 0, ""},
      {WordKindNames, 5, " КС1, ОС1"},
      {WordKindNames, 8, "+СД"},
      {WordKindNames, 9, " КС1+СД"},
      {WordKindNames, 24, "+СД, ОС2"},
      {WordKindNames, 31, " КС1, КС2, ОС1+СД, ОС2"},
      {ErrorFlagNames, 0x0003, " ПГК, АЗ"},
      {ErrorFlagNames, 0x0004, " НС"},
      {ErrorFlagNames, 0x0006, " АЗ"},
      {ErrorFlagNames, 0x2001, " ПГК"},
      {ErrorFlagNames, 0x0C40, " ОО, -, (без контроля времени между сообщениями)"},
      {ErrorFlagNames, 0x1280, " -RIF-, НОУ, ОС без битов состояния"},
      {StatusBitNames, 0x0408, " АЗ, ОшС"},
      {StatusBitNames, 0x0800, ""},
      {StatusBitNames, 0x02E0, " резерв 14 р., резерв 13 р., резерв 12 р., Передача ОС"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(c.names(c.bits), c.text) << c.bits;
}

TEST(NameTexts, FlagsWithExclusionsJoinsTheCriteriaTried) {
  CriterionResult busy;
  busy.expectedFlags = 0x0002;
  busy.excludedBits = 0x400;
  CriterionResult terminalFlag;
  terminalFlag.expectedFlags = 0x0200;
  EXPECT_EQ(FlagsWithExclusions(std::vector<CriterionResult>{busy, terminalFlag}),
            " АЗ (искл.  ОшС)|| НОУ ");
  EXPECT_EQ(FlagsWithExclusions({}), "");
}

TEST(WordReadings, CommandAndStatusWords) {
  struct Case {
    std::uint16_t word;
    bool command;
    bool injected;
    const char* text;
  };
  const Case cases[] = {
      {0x0843, true, false, " (1-0-2-3) "},
      {0x0840, true, false, " (1-0-2-32) "},  // a count field of 0 is 32 words
      {0x0C02, true, false, " (1-1-0-2) КУ: Передать ОС "},
      {0x0BF1, true, false, " (1-0-31-17) КУ: Синхронизация (с СД) "},
      {0x0C11, true, false, " (1-1-0-17) КУ: Неопределённая команда"},
      {0x080C, true, false, " (1-0-0-12) КУ: Резерв"},
      {0x0C0C, true, false, " (1-1-0-12) КУ: Резерв"},
      {0x0C41, true, true, " (1-1-2-1)  - введена ошибка!"},
      {0x0800, false, false, " (1-000) НС."},
      {0x0808, false, false, " (1-008) НС."},
      {0x0C00, false, false, " (1-400) ОшС."},
      {0x0821, false, false, " (1-021) НОУ, Резерв."},
      {0x3A00, false, true, " (7-200) Передать ОС. - введена ошибка!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModeCodeText(c.word, c.command, c.injected), c.text) << c.word;
  EXPECT_EQ(CommandWordTypeText(1), "КШ-ОУ");
  EXPECT_EQ(CommandWordTypeText(13), "КУ ГРУПП. СД");
  EXPECT_EQ(CommandWordTypeText(48), "ТЕРМИНАЛЬНАЯ КОМАНДА");
  EXPECT_EQ(CommandWordTypeText(7), "КОМБ. КОМАНДА");
}

TEST(WordReadings, ResultIdsOfCommandAndReplyWords) {
  struct Case {
    std::uint8_t sent, expected;  // word bits
    std::uint16_t cw1, cw2, code1, sw1, code2, sw2;
    const char* command;
    const char* reply;
  };
  constexpr std::uint8_t kCw1 = zevl2::kWordCw1, kCw2 = zevl2::kWordCw2;
  constexpr std::uint8_t kSw1 = zevl2::kWordSw1, kSw2 = zevl2::kWordSw2;
  const Case cases[] = {
      {kCw1 | kCw2, kSw1 | kSw2, 0xFC5F, 0x0821, 0, 0xFFFF, 1, 0x140A, "31-T-2-31  1-R-1-1",
       "31-7FF 2-40A"},
      {kCw2, kSw2, 0, 0x0840, 0, 0, 0, 0x5800, "1-R-2-0", "11-000"},
      {kCw1, kSw1 | kSw2, 0x5C7A, 0, 5, 0, 0, 0x0C21, "11-T-3-26", "ОО 1-421"},
      {kCw1, kSw1 | kSw2, 0x0821, 0, 0, 0x0800, 2, 0, "1-R-1-1", "ОФПП"},
      {0, kSw1, 0, 0, 255, 0x0800, 0, 0, "", "-"},
  };
  for (const Case& c : cases) {
    zevl2::MessageDescription x{}, s{}, r{};
    x.transmittedWords = c.sent;
    x.expectedWords = c.expected;
    x.commandWord1 = c.cw1;
    x.commandWord2 = c.cw2;
    s.statusWord1 = c.code1;
    s.statusWord2 = c.code2;
    r.statusWord1 = c.sw1;
    r.statusWord2 = c.sw2;
    EXPECT_EQ(ResultCompute::MessageIdText(x, s, r, true), c.command) << c.command;
    EXPECT_EQ(ResultCompute::MessageIdText(x, s, r, false), c.reply) << c.reply;
  }
}

TEST(CriteriaGroups, WhichConfigurationMatches) {
  struct Case {
    std::int32_t group;
    std::uint16_t message;
    bool matches;
  };
  const Case cases[] = {
      {0x05, 0x05, true},                         // every bit of the message in the group
      {0x81, 0x40, false},                        // broadcast against VALID and NONBROADCAST
      {0x01, 0x40, true},                         // broadcast against VALID alone
      {0x11, 0x100, true},                        // UNDEFINED under VALID and MODECODE
      {0x10, 0x100, false}, {0x01, 0x04, false},  // LEGAL needs LEGAL beside VALID
      {0x04, 0x05, false},                        // ... and VALID beside LEGAL
      {0x09, 0x09, true},   {0x02, 0x03, false},
      {0x01, 0x201, true},  // bits above UNDEFINED never prevent a match
      {0x20, 0x10, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResultCompute::MatchFlags(c.group, c.message), c.matches)
        << c.group << " " << c.message;
  }
}

TEST(CriteriaSets, DisplayNameIsTheFirstDifferingAlias) {
  std::vector<CriteriaSet> sets(2);
  sets[0].groups.push_back({1, {{"a", "", {Criterion{}}}, {"b", "b", {Criterion{}}}}});
  sets[1].groups.push_back({1, {{"b", "Бэ", {Criterion{}}}, {"c", "Цэ", {Criterion{}}}}});
  EXPECT_EQ(CriteriaSetsAlias(sets, "a"), "") << "an empty alias differs from the name";
  EXPECT_EQ(CriteriaSetsAlias(sets, "b"), "Бэ");
  EXPECT_EQ(CriteriaSetsAlias(sets, "c"), "Цэ");
  EXPECT_EQ(CriteriaSetsAlias(sets, "d"), "d");
}

}  // namespace
}  // namespace devices

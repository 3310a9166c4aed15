// The bus monitor read back through the library's ExecuteCommand: the trace lines of the
// protocol log, the pull into the library's buffer and the paste of one channel's command and
// status words as a message's response, with the refusals that keep the paste inside memory.
#include "TesterSlot.h"

namespace devices::testing {
namespace {

class MonitorSlot : public TesterSlotTest {
 protected:
  // The monitor as the tester leaves it: pairs of (word, id) from RAM 0, their count in
  // register 10.
  void Monitor(const std::vector<std::uint16_t>& words, std::uint16_t count) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      Board0().WriteRam(static_cast<std::uint32_t>(i), words[i]);
    }
    Board0().SetRegister(10, count);
  }
  CommandRecord BuiltIn(const std::string& name, const std::string& message = "",
                        std::uint16_t wordType = 36, std::uint16_t skip = 0) {
    CommandRecord r = Command(254);
    r.name = name;
    r.dop_name = message;
    r.buff.At(1) = wordType;
    r.buff.At(2) = skip;
    return r;
  }
  bool Pull() {
    CommandRecord r = BuiltIn("PULL_FROM_MONITOR");
    return Execute(r);
  }
  bool Paste(const std::string& channel, std::uint16_t skip, const std::string& message = "m") {
    CommandRecord r = BuiltIn("PASTE_DATA_CH_" + channel, message, 36, skip);
    return Execute(r);
  }
  std::vector<std::uint16_t> Ram(std::uint32_t from, std::uint32_t n) {
    std::vector<std::uint16_t> words;
    for (std::uint32_t a = from; a < from + n; ++a) words.push_back(Board0().ReadRam(a));
    return words;
  }
  // A message to terminal 1 whose status word 2's result word sits at tester address 6.
  void CompiledMessage() {
    ASSERT_TRUE(Add(MessageFields("m", 0, 1, 2, 1).Data({7}).Status(0xFFFF, 0x0800)));
    ASSERT_TRUE(LoadFrame());
    ASSERT_EQ(Listing()[2], "0004 wait 0007 window 136 result 0006");
  }
  static constexpr std::uint32_t kResultWord = 6;
};

TEST_F(MonitorSlot, TraceWritesEachPairWithItsMeaning) {
  CommandRecord trace = Command(252);
  trace.buff.At(0) = 0xBBBB;
  trace.name = "trace.txt";
  ASSERT_TRUE(Execute(trace));
  Monitor({0x0841, 0x2008, 0x1111, 0x0002, 0x0800, 0x041C, 0x2222, 0x0016}, 5);
  ASSERT_TRUE(Execute(34));
  Monitor({}, 0);
  ASSERT_TRUE(Execute(34));
  EXPECT_EQ(ReadFile("trace.txt"),
            "__________________ КАДР #0 __________________\n"
            "addr=0000  word=0841 id=2008 (канал А, КС/ОС)\n"
            "addr=0002  word=1111 id=0002 (канал А, СД)\n"
            "addr=0004  word=0800 id=041C (канал Б, КС/ОС, Ошибка)\n"
            "__________________ КАДР #1 __________________\n");
}

// Channel A with two pairs skipped: the other channel's pairs and data words are passed over,
// and so is the repeat of the last skipped word; the list ends at the first (0, 0) pair.
TEST_F(MonitorSlot, PasteTakesOneChannelsCommandAndStatusWords) {
  CompiledMessage();
  Monitor({0x0841, 0x0008,  // skipped
           0x1111, 0x000C,  // channel B
           0x0800, 0x0008,  // skipped
           0x0800, 0x0008,  // the repeat of the skipped status
           0x2222, 0x0002,  // a data word
           0x0842, 0x2008,  // pasted
           0x0800, 0x2008,  // pasted
           0x0000, 0x0000,  // the end
           0x0843, 0x0008},
          18);
  ASSERT_TRUE(Pull());
  ASSERT_TRUE(Paste("A", 2));
  EXPECT_EQ(Board0().ReadTester(kResultWord), 0) << "the response now starts at RAM 0";
  EXPECT_EQ(Ram(0, 6), (std::vector<std::uint16_t>{0x0842, 0x2008, 0x0800, 0x2008, 0, 0}));

  // The skip from tag 1; the next paste goes on after the last.
  ASSERT_TRUE(Tag(1, 0));
  ASSERT_TRUE(Paste("B", 0xFFFF));
  EXPECT_EQ(Board0().ReadTester(kResultWord), 6);
  EXPECT_EQ(Ram(6, 4), (std::vector<std::uint16_t>{0x1111, 0x000C, 0, 0}));

  // A name that is no message of the frame: nothing happens.
  const std::vector<std::uint16_t> memory = TesterWords();
  EXPECT_TRUE(Paste("A", 0, "none"));
  EXPECT_EQ(TesterWords(), memory);
  EXPECT_EQ(boxes_.Count(), 0u);
}

// A skip given by a variable (word 2 0xFFFF) is the value tagged 1, whatever other tags stand.
TEST_F(MonitorSlot, AVariableSkipIsTheValueTaggedOne) {
  CompiledMessage();
  Monitor({0x0841, 0x0008,   // skipped
           0x0842, 0x0008,   // pasted
           0x0000, 0x0000},  // the end
          6);
  ASSERT_TRUE(Pull());
  ASSERT_TRUE(Tag(2, 0));
  ASSERT_TRUE(Tag(1, 1));
  ASSERT_TRUE(Paste("A", 0xFFFF));
  EXPECT_EQ(Ram(0, 4), (std::vector<std::uint16_t>{0x0842, 0x0008, 0, 0}));
}

// Word 1 names the status word whose result word the paste sets: 36 the second one's, any other
// value the first one's. A message that expects no such word has no result word for it, and the
// paste is refused.
TEST_F(MonitorSlot, WordTypeChoosesTheStatusWordWhoseResponseIsPasted) {
  ASSERT_TRUE(Add(MessageFields("to", 0, 1, 2, 1).Data({7}).Status(0xFFFF, 0x0800)));
  ASSERT_TRUE(Add(MessageFields("from", 1, 1, 3, 3).Status(0x0800, 0xFFFF)));
  ASSERT_TRUE(LoadFrame());
  // The second status word of "to" waits with result word 6, the first of "from" with 11.
  ASSERT_EQ(Listing()[2], "0004 wait 0007 window 136 result 0006");
  ASSERT_EQ(Listing()[4], "0009 wait 0007 window 376 result 000B");
  Monitor({0x0841, 0x0008}, 2);
  ASSERT_TRUE(Pull());
  struct Case {
    const char* message;
    std::uint16_t wordType;
    bool pasted;
    std::uint32_t resultWord;  // the word that then points at the pasted response
  };
  const Case cases[] = {
      {"to", 36, true, 6},    {"to", 35, false, 0},  {"to", 0, false, 0},
      {"from", 35, true, 11}, {"from", 0, true, 11}, {"from", 36, false, 0},
  };
  std::uint16_t address = 0;
  for (const Case& c : cases) {
    boxes_.Clear();
    const std::vector<std::uint16_t> before = TesterWords();
    CommandRecord r = BuiltIn("PASTE_DATA_CH_A", c.message, c.wordType, 0);
    EXPECT_EQ(Execute(r), c.pasted) << c.message << " " << c.wordType;
    std::vector<std::uint16_t> expected = before;
    if (c.pasted) {
      expected[c.resultWord] = address;
      EXPECT_EQ(Ram(address, 4), (std::vector<std::uint16_t>{0x0841, 0x0008, 0, 0}));
      address = static_cast<std::uint16_t>(address + 4);
    }
    EXPECT_EQ(TesterWords(), expected) << c.message << " " << c.wordType;
    EXPECT_EQ(boxes_.Count(), c.pasted ? 0u : 1u) << c.message << " " << c.wordType;
  }
}

// Only a command or status word repeating the last skipped one belongs to it: a (0, 0) pair
// after a skipped word 0 still ends the list.
TEST_F(MonitorSlot, TheEndPairIsNoRepeatOfASkippedWordZero) {
  CompiledMessage();
  Monitor({0x0000, 0x0008,  // skipped
           0x0000, 0x0000,  // the end
           0x0842, 0x0008},
          6);
  ASSERT_TRUE(Pull());
  ASSERT_TRUE(Paste("A", 1));
  EXPECT_EQ(Board0().ReadTester(kResultWord), 0);
  EXPECT_EQ(Ram(0, 2), (std::vector<std::uint16_t>{0, 0}));
}

// The pull keeps at most 150 words: from a monitor of 500, pairs 0 to 74 are pasted.
TEST_F(MonitorSlot, PullKeepsTheFirstHundredAndFiftyWords) {
  CompiledMessage();
  std::vector<std::uint16_t> monitor;
  for (std::uint16_t i = 0; i < 250; ++i) {
    monitor.push_back(static_cast<std::uint16_t>(0x100 + i));
    monitor.push_back(0x0008);
  }
  Monitor(monitor, 500);
  ASSERT_TRUE(Pull());
  ASSERT_TRUE(Paste("A", 0));
  std::vector<std::uint16_t> expected(monitor.begin(), monitor.begin() + 150);
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(Ram(0, 152), expected);
  EXPECT_EQ(Board0().ReadRam(152), monitor[152]) << "nothing beyond the end pair";
}

// Refused pastes answer false, say why and write nothing: through a message that was never
// compiled (its result word would be tester word 0), and past the end of adapter RAM.
TEST_F(MonitorSlot, PastesOutsideMemoryAreRefused) {
  ASSERT_TRUE(Add(MessageFields("m", 0, 1, 2, 1).Data({7}).Status(0xFFFF, 0x0800)));
  Monitor({0x0841, 0x0008, 0x0800, 0x0008}, 4);
  ASSERT_TRUE(Pull());
  const std::vector<std::uint16_t> memory = TesterWords();
  const std::vector<std::uint16_t> ram = Ram(0, 16);
  EXPECT_FALSE(Paste("A", 0));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Ответ сообщения \"m\" не подставлен: кадр не загружен, слова результата нет.");
  EXPECT_EQ(lib.GetLibLastError(), 2);
  EXPECT_EQ(TesterWords(), memory);
  EXPECT_EQ(Ram(0, 16), ram);

  // Each paste takes six words (two pairs and the end pair); RAM holds 0x10000.
  ASSERT_TRUE(LoadFrame());
  constexpr std::uint32_t kFitting = 0x10000 / 6;
  for (std::uint32_t i = 0; i < kFitting; ++i) ASSERT_TRUE(Paste("A", 0)) << i;
  boxes_.Clear();
  const std::vector<std::uint16_t> before = TesterWords();
  const std::vector<std::uint16_t> top = Ram(kFitting * 6, 0x10000 - kFitting * 6);
  EXPECT_FALSE(Paste("A", 0));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Ответ сообщения \"m\" не подставлен: адрес 65532 выходит за пределы памяти "
            "адаптера.");
  EXPECT_EQ(lib.GetLibLastError(), 8);
  EXPECT_EQ(TesterWords(), before);
  EXPECT_EQ(Board0().ReadTester(kResultWord), (kFitting - 1) * 6);
  EXPECT_EQ(Ram(kFitting * 6, 0x10000 - kFitting * 6), top);
}

}  // namespace
}  // namespace devices::testing

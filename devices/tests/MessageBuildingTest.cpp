// Message building through the library's ExecuteCommand on the simulated bench: the tester
// program each message record leaves in tester memory, the terminal's answers, pauses,
// overlays, the queued flag and word changes, and the refusals of bad input.
#include "TesterSlot.h"

namespace devices::testing {
namespace {

class TwoTerminalSlot : public TesterSlotTest {
 protected:
  void SetUp() override { OpenOn(TwoTerminals()); }
};

// Every message type in one frame, run against the two compliant terminals.
TEST_F(TwoTerminalSlot, EachMessageTypeBuildsItsProgramAndIsAnswered) {
  for (const MessageFields& m : EveryMessageType()) ASSERT_TRUE(Add(m)) << m.name;
  ASSERT_TRUE(Run());
  // Command words from the records' fields: address, transmit bit, subaddress (0 or 31 for
  // mode codes), count or mode code; the tester waits where the terminal answers.
  const Lines expected = {
      "0000 word 0218 A cmd  gap 8 value 0842",
      "0002 word 0012 A data gap 0 value 1111",
      "0004 word 0012 A data gap 0 value 2222",
      "0006 wait 0007 window 136 result 0008",
      "0009 word 0218 A cmd  gap 8 value 0C63",
      "000B wait 0007 window 376 result 000D",
      "000E word 0218 A cmd  gap 8 value 0881",
      "0010 word 001A A cmd  gap 0 value 1461",
      "0012 wait 0007 window 296 result 0014",
      "0015 word 0218 A cmd  gap 8 value F841",
      "0017 word 0012 A data gap 0 value 4444",
      "0019 word 0218 A cmd  gap 8 value F8A1",
      "001B word 001A A cmd  gap 0 value 1461",
      "001D wait 0007 window 216 result 001F",
      "0020 word 0218 A cmd  gap 8 value 0C01",
      "0022 wait 0007 window 136 result 0024",
      "0025 word 0218 A cmd  gap 8 value 0C10",
      "0027 wait 0007 window 216 result 0029",
      "002A word 0218 A cmd  gap 8 value 0BF1",
      "002C word 0012 A data gap 0 value 0055",
      "002E wait 0007 window 136 result 0030",
      "0031 word 0218 A cmd  gap 8 value FC01",
      "0033 word 0218 A cmd  gap 8 value F811",
      "0035 word 0012 A data gap 0 value 0066",
      "0037 end",
  };
  EXPECT_EQ(Listing(), expected);
  // The answers, as (value, status) pairs: status words with their address and the response
  // time of 8 us in the status's high bits, data words with data sync.
  const struct {
    std::uint32_t resultWord;
    std::vector<std::uint16_t> pairs;
  } answers[] = {
      {0x08, {0x0800, 0x2008}},
      {0x0D, {0x0800, 0x2008, 0x1111, 0x0002, 0x2222, 0x0002, 0x3333, 0x0002}},
      {0x14, {0x1000, 0x2008, 0x0300, 0x0002, 0x0800, 0x2008}},  // terminal 2, then terminal 1
      {0x1F, {0x1000, 0x2008, 0x0300, 0x0002}},                  // broadcast: no receiver status
      {0x24, {0x0800, 0x2008}},
      {0x29, {0x0800, 0x2008, 0x0000, 0x0002}},
      {0x30, {0x0800, 0x2008}},
  };
  for (const auto& a : answers) EXPECT_EQ(Response(a.resultWord), a.pairs) << a.resultWord;
  EXPECT_EQ(boxes_.Count(), 0u);
}

}  // namespace
}  // namespace devices::testing

namespace devices::testing {
namespace {

class MessageSlot : public TesterSlotTest {
 protected:
  // The command word, data and wait of a message to terminal 5, subaddress 2.
  static MessageFields ToFive(std::uint8_t count) {
    return MessageFields("to-five", 0, 5, 2, count).Status(0xFFFF, 0x2800);
  }
  std::string Line(std::size_t i) {
    const Lines l = Listing();
    return i < l.size() ? l[i] : "";
  }
};

TEST_F(MessageSlot, ThirtyTwoWordsToTheTerminalExpectOnlyTheEndStatus) {
  std::vector<std::uint16_t> data;
  for (std::uint16_t i = 0; i < 32; ++i) data.push_back(static_cast<std::uint16_t>(0x100 + i));
  ASSERT_TRUE(Add(ToFive(32).Data(data)));
  ASSERT_TRUE(LoadFrame());
  const Lines l = Listing();
  ASSERT_EQ(l.size(), 35u);
  EXPECT_EQ(l[0], "0000 word 0218 A cmd  gap 8 value 2840");
  EXPECT_EQ(l[1], "0002 word 0012 A data gap 0 value 0100");
  EXPECT_EQ(l[32], "0040 word 0012 A data gap 0 value 011F");
  EXPECT_EQ(l[33], "0042 wait 0007 window 136 result 0044");
  EXPECT_EQ(l[34], "0045 end");
}

// The slot's channel and the record's other-channel byte decide the bus channel.
TEST_F(MessageSlot, ChannelOfTheSlotOrTheOtherOne) {
  const struct {
    int slotChannel;  // command 18 channel A, 19 channel B
    bool other;
    const char* commandWord;
  } cases[] = {
      {18, false, "0000 word 0218 A cmd  gap 8 value 2841"},
      {18, true, "0000 word 021C B cmd  gap 8 value 2841"},
      {19, false, "0000 word 021C B cmd  gap 8 value 2841"},
      {19, true, "0000 word 0218 A cmd  gap 8 value 2841"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandWord);
    ASSERT_TRUE(Execute(20));
    ASSERT_TRUE(Execute(c.slotChannel));
    MessageFields m = ToFive(1).Data({7});
    if (c.other) m.OtherChannel();
    ASSERT_TRUE(Add(m));
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(Line(0), c.commandWord);
  }
}

TEST_F(MessageSlot, MessagesThatCannotBeBuiltAreNotAppended) {
  // Type 10 is no message type; subaddress 0 is no subaddress for data.
  ASSERT_TRUE(Queue(52, {0, 1, 20, 3}));  // waits for the next message that is built
  EXPECT_FALSE(Add(MessageFields("extended", 10, 5, 2, 1)));
  EXPECT_EQ(boxes_.Count(), 0u) << "an unknown type is refused without a box";
  EXPECT_FALSE(Add(MessageFields("no-subaddress", 0, 5, 0, 1)));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Ошибка #50 (ZEVL2) при формировании буфера сообщения \n  \"no-subaddress\"");
  EXPECT_EQ(boxes_.Shown()[0].caption, "veskdevices.dll");
  ASSERT_TRUE(Execute(36));  // OFF_ERR_INVALID
  EXPECT_TRUE(Add(MessageFields("extended", 10, 5, 2, 1)));
  ASSERT_TRUE(Execute(35));
  EXPECT_FALSE(Add(MessageFields("extended", 10, 5, 2, 1)));

  ASSERT_TRUE(Add(ToFive(1).Data({7})));
  ASSERT_TRUE(LoadFrame());
  EXPECT_EQ(Listing(), (Lines{"0000 word 0218 A cmd  gap 8 value 1841",
                              "0002 word 0012 A data gap 0 value 0007",
                              "0004 wait 0007 window 136 result 0006", "0007 end"}))
      << "only the built message, with the change queued before the failed ones";
}

// Word changes on command word 1 (0x2841) of the next message.
TEST_F(MessageSlot, WordChangesOfTheCommandWord) {
  const struct {
    std::uint16_t kind;
    std::uint16_t value;
    const char* line;
  } cases[] = {
      {12, 0xABCD, "0000 word 0218 A cmd  gap 8 value ABCD"},  // VALUE
      {20, 3, "0000 word 0218 A cmd  gap 8 value 1841"},       // VALUE_ADDR
      {21, 1, "0000 word 0218 A cmd  gap 8 value 2C41"},       // VALUE_T_R
      {21, 0, "0000 word 0218 A cmd  gap 8 value 2841"},
      {22, 5, "0000 word 0218 A cmd  gap 8 value 28A1"},      // VALUE_SA
      {23, 5, "0000 word 0218 A cmd  gap 8 value 2845"},      // VALUE_WC
      {24, 0x123, "0000 word 0218 A cmd  gap 8 value 2923"},  // VALUE_BITSET
      {10, 3, "0000 word 0318 A cmd  gap 12 value 2841"},     // ONLY_GAP: 3 us
      {11, 20, "0000 word 0518 A cmd  gap 20 value 2841"},    // ONLY_GAP_TICK: 20 units
      {1, 0, "0000 word 001A A cmd  gap 0 value 2841"},       // CD_CHANGE: data sync bit
      {3, 0, "0000 word 0210 A data gap 8 value 2841"},       // SYNCHRO_CHANGE
      {7, 0, "0000 word 021C B cmd  gap 8 value 2841"},       // CH_ANOTHER
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(Execute(20));
    ASSERT_TRUE(Queue(52, {0, 1, c.kind, c.value}));
    ASSERT_TRUE(Add(ToFive(1).Data({7})));
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(Line(0), c.line);
    EXPECT_EQ(Line(3), "0007 end") << "the rest of the message as it was";
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

// A field change replaces the whole field: bits of the old value that the new one lacks go.
// Command word 0x2863: terminal 5, subaddress 3, three words.
TEST_F(MessageSlot, WordChangesReplaceTheWholeField) {
  const struct {
    std::uint16_t kind;
    std::uint16_t value;
    const char* line;
  } cases[] = {
      {20, 2, "0000 word 0218 A cmd  gap 8 value 1063"},  // VALUE_ADDR 5 -> 2
      {22, 4, "0000 word 0218 A cmd  gap 8 value 2883"},  // VALUE_SA 3 -> 4
      {23, 4, "0000 word 0218 A cmd  gap 8 value 2864"},  // VALUE_WC 3 -> 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(Execute(20));
    ASSERT_TRUE(Queue(52, {0, 1, c.kind, c.value}));
    ASSERT_TRUE(Add(MessageFields("to-five", 0, 5, 3, 3).Data({7, 8, 9}).Status(0xFFFF, 0x2800)));
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(Line(0), c.line);
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

// Variable words of the queued records take the values tagged just before them.
TEST_F(MessageSlot, QueuedRecordsTakeTheirVariableWordsFromTags) {
  ASSERT_TRUE(Tag(4, 7));
  ASSERT_TRUE(Queue(52, {4, 1, 20, 0}));  // address from tag 4
  ASSERT_TRUE(Tag(2, 1));
  ASSERT_TRUE(Queue(52, {2, 4, 12, 0xBEEF}));  // data word 0 + tag 2: data word 1
  ASSERT_TRUE(Add(ToFive(2).Data({1, 2})));
  ASSERT_TRUE(LoadFrame());
  EXPECT_EQ(Line(0), "0000 word 0218 A cmd  gap 8 value 3842");
  EXPECT_EQ(Line(2), "0004 word 0012 A data gap 0 value BEEF");

  // FLAGS hands its replaced words back in the record.
  ASSERT_TRUE(Tag(1, 16));
  ASSERT_TRUE(Tag(2, 2));
  CommandRecord flags = Command(31);
  flags.buff.At(0) = 3;
  ASSERT_TRUE(Execute(flags));
  EXPECT_EQ(flags.buff.Peek(1), 16);
  EXPECT_EQ(flags.buff.Peek(2), 2);
}

// FLAGS on status word 2 of a message to the terminal: SET_TRANSMIT has the tester send it
// (control code 0) instead of waiting for it; RESET_CHECK leaves the message without a wait.
TEST_F(MessageSlot, FlagsMakeWordsTransmittedOrNotExpected) {
  ASSERT_TRUE(Queue(31, {0, 16, 4}));  // SET_TRANSMIT STAT2
  ASSERT_TRUE(Add(ToFive(1).Data({7})));
  ASSERT_TRUE(Queue(31, {0, 16, 2}));  // RESET_CHECK STAT2
  ASSERT_TRUE(Add(ToFive(1).Data({8})));
  ASSERT_TRUE(Add(ToFive(1).Data({9})));  // the queue was emptied by the message before
  ASSERT_TRUE(LoadFrame());
  const Lines expected = {
      "0000 word 0218 A cmd  gap 8 value 2841",
      "0002 word 0012 A data gap 0 value 0007",
      "0004 word 0200 A data gap 8 value 2800 param 0088",
      "0007 word 0218 A cmd  gap 8 value 2841",
      "0009 word 0012 A data gap 0 value 0008",
      "000B word 0218 A cmd  gap 8 value 2841",
      "000D word 0012 A data gap 0 value 0009",
      "000F wait 0007 window 136 result 0011",
      "0012 end",
  };
  EXPECT_EQ(Listing(), expected);
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(MessageSlot, OverlaidMessageInterleavesWithTheOneBefore) {
  ASSERT_TRUE(Add(ToFive(2).Data({1, 2})));
  ASSERT_TRUE(
      Add(MessageFields("second", 0, 6, 3, 1).Data({3}).Status(0xFFFF, 0x3000).OtherChannel()));
  CommandRecord overlay = Command(54);
  overlay.VALUE.Float = 30.0f;
  ASSERT_TRUE(Execute(overlay));
  ASSERT_TRUE(LoadFrame());
  // The second message (channel B) starts 30 us into the first: after its command word and
  // its first data word's start, with the remaining 10 us as its dead time; overlaid messages
  // wait with the compile's window.
  const Lines expected = {
      "0000 word 0018 A cmd  gap 0 value 2842",  "0002 word 0012 A data gap 0 value 0001",
      "0004 word 079C B cmd  gap 30 value 3061", "0006 word 0012 A data gap 0 value 0002",
      "0008 word 0016 B data gap 0 value 0003",  "000A wait 0007 window 12000 result 000C",
      "000D wait 0007 window 12000 result 000F", "0010 end",
  };
  EXPECT_EQ(Listing(), expected);
}

// MESSAGE_TERM: pauses in us, split into entries of at most 15000 quarter microseconds; other
// control entries as they are.
TEST_F(MessageSlot, PausesAndControlEntries) {
  const struct {
    std::uint16_t opcode;
    std::int32_t length;
    bool fromTag;
    Lines program;
  } cases[] = {
      {7,
       9000,
       false,
       {"0000 wait 0007 window 15000 result 0002", "0003 wait 0007 window 15000 result 0005",
        "0006 wait 0007 window 6000 result 0008", "0009 end"}},
      {7, 3750, true, {"0000 wait 0007 window 15000 result 0002", "0003 end"}},
      {7,
       7500,
       false,
       {"0000 wait 0007 window 15000 result 0002", "0003 wait 0007 window 15000 result 0005",
        "0006 wait 0007 window 0 result 0008", "0009 end"}},
      {3, 5, false, {"0000 ctrl 0013 value 0005", "0002 end"}},
      {32, 5, false, {"0000 ctrl 0030 value 0000", "0002 end"}},
      {0xFFC0, 0, false, {"0000 stop FFD0 value 0000", "0002 end"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    ASSERT_TRUE(Execute(20));
    if (c.fromTag) {
      ASSERT_TRUE(Tag(1, c.length));
    }
    CommandRecord term = Command(6);
    term.buff.At(0) = c.fromTag ? 1 : 0;
    term.buff.At(1) = c.opcode;
    term.VALUE.Int = c.fromTag ? 1 : c.length;
    ASSERT_TRUE(Execute(term));
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(Listing(), c.program);
  }
}

// Each MESSAGE_TERM whose time a variable gives takes the value tagged for it, also after a
// term that took one before it or that was refused.
TEST_F(MessageSlot, EachTermTakesItsOwnVariableTime) {
  const auto term = [this](std::uint16_t opcode, std::int32_t time) {
    if (!Tag(1, time)) return false;
    CommandRecord r = Command(6);
    r.buff.At(0) = 1;
    r.buff.At(1) = opcode;
    return Execute(r);
  };
  ASSERT_TRUE(term(7, 100));
  ASSERT_TRUE(term(7, 200));
  EXPECT_FALSE(term(7, -1));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Пауза не добавлена: длительность -1 меньше нуля.");
  ASSERT_TRUE(term(3, 50));
  ASSERT_TRUE(LoadFrame());
  EXPECT_EQ(Listing(),
            (Lines{"0000 wait 0007 window 400 result 0002", "0003 wait 0007 window 800 result 0005",
                   "0006 ctrl 0013 value 0032", "0008 end"}));
}

// A hand-made message: the words the tester sends, those it waits for, on either channel.
TEST_F(MessageSlot, DirectMessageOfGivenWords) {
  CommandRecord direct = Command(62);
  direct.name = "direct";
  direct.buff.At(1) = 1 | 8;  // sends CMD1 and the data
  direct.buff.At(2) = 16;     // waits for STAT2
  direct.buff.At(3) = 2 << 8;
  direct.buff.At(4) = 0x2842;
  direct.buff.At(7) = 0x2800;
  direct.buff.At(8) = 0xAAAA;
  direct.buff.At(9) = 0x5555;
  ASSERT_TRUE(Execute(direct));
  direct.buff.At(3) = 1 << 8 | 1;  // one data word, the other channel
  ASSERT_TRUE(Execute(direct));
  ASSERT_TRUE(LoadFrame());
  // Hand-made command words carry code 26 (no dead time of their own); an expected word of a
  // hand-made message waits with the compile's window.
  const Lines expected = {
      "0000 word 001A A cmd  gap 0 value 2842",  "0002 word 0012 A data gap 0 value AAAA",
      "0004 word 0012 A data gap 0 value 5555",  "0006 wait 0007 window 12000 result 0008",
      "0009 word 001E B cmd  gap 0 value 2842",  "000B word 0016 B data gap 0 value AAAA",
      "000D wait 0007 window 12000 result 000F", "0010 end",
  };
  EXPECT_EQ(Listing(), expected);
}

// Refused records answer false, say why, and leave the frame and tester memory as they were.
TEST_F(MessageSlot, RefusedRecordsLeaveFrameAndTesterMemoryAlone) {
  ASSERT_TRUE(Add(ToFive(1).Data({7})));
  ASSERT_TRUE(LoadFrame());
  const std::vector<std::uint16_t> memory = TesterWords();
  const Lines program = Listing();

  CommandRecord direct = Command(62);
  direct.name = "too-long";
  direct.buff.At(1) = 1 | 8;
  direct.buff.At(3) = 33 << 8;  // one data word more than a message holds
  CommandRecord pauseBack = Command(6);
  pauseBack.buff.At(1) = 7;
  pauseBack.VALUE.Int = -1;
  CommandRecord pauseLong = Command(6);
  pauseLong.buff.At(1) = 7;
  pauseLong.VALUE.Int = 0x40000000;  // four times this wraps to 0 in 32 bits
  // LOOP, STOP and WM hold their time in one word: a time from a variable beyond it would be
  // cut to another one.
  const auto entry = [](std::uint16_t opcode, std::uint16_t fromTag, std::int32_t time) {
    CommandRecord r = Command(6);
    r.buff.At(0) = fromTag;
    r.buff.At(1) = opcode;
    r.VALUE.Int = time;
    return r;
  };
  CommandRecord loopLong = entry(32, 1, 0);
  CommandRecord stopLong = entry(0xFFC0, 0, 65536);
  CommandRecord waitBack = entry(1, 1, 0);
  const struct {
    CommandRecord* record;
    std::int32_t tagged;  // the variable's value, for a record that takes one
    std::int32_t error;
    const char* why;
  } cases[] = {
      {&direct, 0, 2, "Сообщение \"too-long\" не добавлено: 33 слов данных, больше 32."},
      {&pauseBack, 0, 2, "Пауза не добавлена: длительность -1 меньше нуля."},
      {&pauseLong, 0, 8, "Пауза не добавлена: 1073741824 мкс не помещаются в память тестера."},
      {&loopLong, 65536, 8, "Элемент кадра не добавлен: время 65536 вне пределов 0..65535."},
      {&stopLong, 0, 8, "Элемент кадра не добавлен: время 65536 вне пределов 0..65535."},
      {&waitBack, -1, 8, "Элемент кадра не добавлен: время -1 вне пределов 0..65535."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    if (c.record->buff.Peek(0) == 1) {
      ASSERT_TRUE(Tag(1, c.tagged));
    }
    EXPECT_FALSE(Execute(*c.record));
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, c.why);
    EXPECT_EQ(c.record->dop_name, c.why) << "the caller is told why";
    EXPECT_EQ(platform::IconOf(boxes_.Shown()[0].type), platform::BoxIcon::Error);
    EXPECT_EQ(lib.GetLibLastError(), c.error);
    EXPECT_EQ(TesterWords(), memory);
  }
  ASSERT_TRUE(LoadFrame());
  EXPECT_EQ(Listing(), program) << "nothing was added to the frame";
}

}  // namespace
}  // namespace devices::testing

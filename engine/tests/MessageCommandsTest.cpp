// Bus messages composed from statements translated by the real loader: the words of the one
// message record the fake tester receives, resolved against the terminal configuration; the
// class check; direct and automatic messages; the messages' questions to the configuration.
#include <gtest/gtest.h>

#include <algorithm>

#include "DataDizSupport.h"
#include "kengine/ComposedMessage.h"
#include "kengine/Configuration.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using Words = std::vector<unsigned>;
using Lines = std::vector<std::string>;

// The words of a record as the fake received them.
Words WordsOf(const kshared::CommandRecord& r) {
  Words w;
  for (int i = 0; i < r.buff.Count(); ++i) w.push_back(r.buff.Peek(i));
  return w;
}

// Data words start..start+count-1 of a configuration that holds base+i in word i.
Words Data(unsigned base, int count) {
  Words w;
  for (int i = 0; i < count; ++i) w.push_back(base + static_cast<unsigned>(i));
  return w;
}

Words Join(Words head, const Words& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class MessageCommandsTest : public DataDizTest {
 protected:
  Configuration& Config() { return Register::Instance().GetProject()->configuration; }
  // A fresh terminal in the project's configuration; the project's folders and files stay.
  Configuration& FreshTerminal() {
    Configuration& c = Config();
    const auto folders = c.folders;
    const auto files = c.files;
    c = Configuration();
    c.folders = folders;
    c.files = files;
    return c;
  }

  // Every record of one command number the fake received.
  std::vector<kshared::CommandRecord> Received(unsigned number) const {
    std::vector<kshared::CommandRecord> out;
    for (const auto& r : fake->records) {
      if ((r.command >> 24) == number) out.push_back(r);
    }
    return out;
  }

  // Two terminals: the defaults with address 1, and one at address 7 whose second terminal,
  // RT-RT subaddresses, data words, word counts and mode codes all differ.
  void UseTerminal(int which) {
    Configuration& c = FreshTerminal();
    c.broadcastReception = true;
    if (which == 0) {
      for (int wc = 1; wc <= 4; ++wc) c.SetWordCount(false, false, 1, wc, 1);
      for (int wc = 1; wc <= 8; ++wc) c.SetWordCount(true, false, 1, wc, 1);
      for (int wc = 1; wc <= 2; ++wc) c.SetWordCount(false, true, 1, wc, 1);
      return;
    }
    c.address = 7;
    c.address2 = 9;
    c.rtrtSubaddress = 3;
    c.rtrtSubaddress2 = 4;
    for (std::size_t i = 0; i < c.dataWords.size(); ++i)
      c.dataWords[i] = static_cast<std::uint16_t>(0x100 + i);
    for (int wc = 1; wc <= 16; ++wc) c.SetWordCount(false, false, 3, wc, 1);
    for (int wc = 1; wc <= 32; ++wc) c.SetWordCount(true, false, 3, wc, 1);
    for (int wc = 1; wc <= 5; ++wc) c.SetWordCount(false, true, 3, wc, 1);
    c.SetModeCode(0, false, false, false);
    c.SetModeCode(0, false, true, false);
  }
};

constexpr unsigned kNonBroadcastLegal = 0xA5;  // VALID | LEGAL | NONMODECODE | NONBROADCAST

TEST_F(MessageCommandsTest, EveryFieldLeftToTheConfigurationIsResolvedPerTerminal) {
  struct Case {
    const char* statement;
    Words terminal[2];  // the message record's words for each terminal
  };
  const Case cases[] = {
      {R"(<MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" role="BC"/>)",
       {Join({kNonBroadcastLegal, 0, 0x0001, 0x0104, 0x0001, 0x0800, 0x0800, 0x4000}, Data(0, 4)),
        Join({kNonBroadcastLegal, 0, 0x0007, 0x0310, 0x0004, 0x3800, 0x3800, 0x4000},
             Data(0x100, 16))}},
      {R"(<MESSAGE name_mess="M" type_mess="RTtoBC" adress1="TM" role="BC" channel="ANOTHER"/>)",
       {Join({kNonBroadcastLegal, 0, 0x0101, 0x0108, 0x0001, 0x0800, 0x0000, 0x4001}, Data(0, 8)),
        Join({kNonBroadcastLegal, 0, 0x0107, 0x0320, 0x0004, 0x3800, 0x0000, 0x4001},
             Data(0x100, 32))}},
      // The first implemented mode code, found at subaddress 31; the record carries as many
      // data words as the code's value.
      {R"(<MESSAGE name_mess="M" type_mess="MODECODE" adress1="TM" role="BC" code="RESOLVED"/>)",
       {{0x95, 0, 0x0501, 0x1F00, 0x0001, 0x0800, 0x0000, 0x4000},
        Join({0x95, 0, 0x0507, 0x1F02, 0x0004, 0x3800, 0x0000, 0x4000}, Data(0x100, 2))}},
      {R"(<MESSAGE name_mess="M" type_mess="BCtoRT_BROAD" adress1="BROAD" role="BC"/>)",
       {Join({0x65, 0, 0x031F, 0x0102, 0x0001, 0xF800, 0x0000, 0x4000}, Data(0, 2)),
        Join({0x65, 0, 0x031F, 0x0305, 0x0004, 0xF800, 0x0000, 0x4000}, Data(0x100, 5))}},
      // The transmitting second terminal answers first.
      {R"(<MESSAGE name_mess="M" type_mess="RTtoRT" adress1="TM" adress2="NOTM" role="BC"/>)",
       {Join({kNonBroadcastLegal, 0, 0x0201, 0x0102, 0x0201, 0x1000, 0x0800, 0x4000}, Data(0, 2)),
        Join({kNonBroadcastLegal, 0, 0x0207, 0x0305, 0x0904, 0x4800, 0x3800, 0x4000},
             Data(0x100, 5))}},
  };
  for (int terminal = 0; terminal < 2; ++terminal) {
    for (const Case& c : cases) {
      UseTerminal(terminal);
      fake->records.clear();
      boxes.Clear();
      RunDiz(std::string(R"(<STEP GUID="S" name="s" config="ALL">)") + c.statement + "</STEP>");
      const auto sent = Received(5);
      ASSERT_EQ(sent.size(), 1u) << c.statement << " terminal " << terminal;
      EXPECT_EQ(WordsOf(sent[0]), c.terminal[terminal]) << c.statement << " terminal " << terminal;
      EXPECT_EQ(sent[0].name, "M");
      EXPECT_EQ(sent[0].command, 0x05140101u);
      EXPECT_EQ(boxes.Count(), 0u) << c.statement;
    }
  }
}

TEST_F(MessageCommandsTest, SecondTerminalOfATerminalToTerminalMessageIsNeverTheBroadcastAddress) {
  const struct {
    int address, own, second;
  } cases[] = {{5, 6, 7}, {5, 1, 6}, {30, 1, 0}, {30, 0, 1}, {29, 30, 0}, {29, 1, 30}};
  for (const auto& c : cases) {
    UseTerminal(0);
    Config().address = static_cast<std::uint8_t>(c.own);
    fake->records.clear();
    const std::string a = std::to_string(c.address);
    RunDiz(R"(<MESSAGE name_mess="M" type_mess="RTtoRT" role="BC" config="ALL|INVALID" adress1=")" +
           a + R"(" adress2=")" + a + R"("/>)");
    const auto sent = Received(5);
    ASSERT_EQ(sent.size(), 1u) << c.address << " own " << c.own;
    EXPECT_EQ(sent[0].buff.Peek(4) >> 8, c.second) << c.address << " own " << c.own;
    EXPECT_EQ(sent[0].buff.Peek(5), c.second << 11) << "the second terminal answers first";
    EXPECT_EQ(sent[0].buff.Peek(6), c.address << 11);
  }
}

TEST_F(MessageCommandsTest, ClassOutsideTheMaskSkipsTheMessageAndExcludesTheRunOnly) {
  UseTerminal(0);
  // 9 words are not implemented at subaddress 1: the message is an illegal one.
  RunDiz(R"(<STEP GUID="S" name="s" config="VALID|LEGAL|NONBROADCAST|NONMODECODE">
      <MESSAGE name_mess="Лишнее" type_mess="BCtoRT" adress1="TM" sa1="1" data_count="9" role="BC"/>
      <MESSAGE name_mess="После" type_mess="BCtoRT" adress1="TM" role="BC"/></STEP>)");
  EXPECT_TRUE(Received(5).empty()) << "the skip ends the test before the second message";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "Пропущено сообщ. <Лишнее> (1-R-1-9) regCONF=00A5 конфиг.сообщ.=00A9");
  EXPECT_EQ(node->result.stateA, ResultState::Excluded);
  EXPECT_FALSE(node->result.SwitchedOff(true)) << "a run's verdict, not the operator's switch";

  // The message's own mask wins over the step's.
  fake->records.clear();
  boxes.Clear();
  RunDiz(R"(<STEP GUID="S" name="s" config="VALID|LEGAL|NONBROADCAST|NONMODECODE">
      <MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" sa1="1" data_count="9" role="BC" config="ALL"/></STEP>)");
  EXPECT_EQ(Received(5).size(), 1u);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(node->result.stateA, ResultState::NotRun) << "the next run judges the node again";
}

TEST_F(MessageCommandsTest, MaskWithInvalidSendsMessagesToAnotherTerminal) {
  UseTerminal(0);
  const struct {
    const char* mask;
    std::size_t sent;
  } cases[] = {{"INVALID", 1},
               {"VALID|INVALID|LEGAL|NONBROADCAST|NONMODECODE", 1},
               {"VALID|LEGAL|ILLEGAL|NONBROADCAST|NONMODECODE", 0}};
  std::vector<kshared::CommandRecord> first;
  for (const auto& c : cases) {
    fake->records.clear();
    boxes.Clear();
    RunDiz(
        std::string(
            R"(<MESSAGE name_mess="M" type_mess="BCtoRT" adress1="9" sa1="1" data_count="2" role="BC" config=")") +
        c.mask + R"("/>)");
    EXPECT_EQ(Received(5).size(), c.sent) << c.mask;
    EXPECT_EQ(boxes.Count(), 1 - c.sent) << c.mask;
    if (first.empty()) first = Received(5);
  }
  // Class INVALID alone, to terminal 9, which answers both status words.
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(WordsOf(first[0]), (Words{2, 0, 0x0009, 0x0102, 0x0001, 0x4800, 0x4800, 0x4000, 0, 1}));
}

TEST_F(MessageCommandsTest, DataWordsFromEverySource) {
  UseTerminal(0);
  Register::Instance().processor.SeedRandom(7);
  const struct {
    const char* data;
    Words words;
  } cases[] = {
      {"<DATA>11 22 33</DATA>", {0x11, 0x22, 0x33}},
      {R"(<DATA autofill="YES">11</DATA>)", {0, 1, 2}},
      {R"(<DATA repeat="YES">7</DATA>)", {7, 7, 7}},
      {R"(<DATA repeat_var="V"/>)", {0x1234, 0x1234, 0x1234}},
  };
  for (const auto& c : cases) {
    fake->records.clear();
    RunDiz(std::string(R"(<VARIABLE_DECL type="INT" var="V" value="0x1234"/>
        <MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" sa1="1" data_count="3" role="BC" config="ALL">)") +
           c.data + "</MESSAGE>");
    const auto sent = Received(5);
    ASSERT_EQ(sent.size(), 1u) << c.data;
    const Words all = WordsOf(sent[0]);
    EXPECT_EQ(Words(all.begin() + 8, all.end()), c.words) << c.data;
  }
  // The data register: its first words as REGISTER filled them.
  fake->records.clear();
  RunDiz(R"(<REGISTER name="REG_DATA" option="FILL_RANDOM"/>
      <MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" sa1="1" data_count="2" role="BC" config="ALL">
      <DATA register="YES"/></MESSAGE>)");
  const auto sent = Received(5);
  ASSERT_EQ(sent.size(), 1u);
  const auto& reg = Register::Instance().processor.DataRegister();
  EXPECT_EQ(sent[0].buff.Peek(8), reg[0]);
  EXPECT_EQ(sent[0].buff.Peek(9), reg[1]);
  EXPECT_NE(Words({sent[0].buff.Peek(8), sent[0].buff.Peek(9)}), Words({0, 1}))
      << "not the configuration's";
}

TEST_F(MessageCommandsTest, FieldsFromVariablesAndTheChannelFlag) {
  UseTerminal(1);
  RunDiz(
      R"(<VARIABLE_DECL type="INT" var="A" value="9"/><VARIABLE_DECL type="INT" var="N" value="2"/>
      <VARIABLE_DECL type="INT" var="C" value="1"/><VARIABLE_DECL type="INT" var="S" value="0x4801"/>
      <MESSAGE name_mess="M" type_mess="BCtoRT" adress1="A" sa1="3" data_count="N" channel="C" stat1="S" role="BC" config="ALL|INVALID"/>
      <MESSAGE_REQUEST param="CHANNEL" var="C"/><MESSAGE_REQUEST param="DATA_COUNT" var="N"/>
      <DEBUG var="C"/><DEBUG var="N"/>)");
  const auto sent = Received(5);
  ASSERT_EQ(sent.size(), 1u);
  // A channel flag of 1 in a variable is the current channel; status 1 as the variable gave it.
  EXPECT_EQ(WordsOf(sent[0]),
            Join({2, 0, 0x0009, 0x0302, 0x0004, 0x4801, 0x4800, 0x4000}, Data(0x100, 2)));
  EXPECT_EQ(Shown(), (Lines{"C=1", "N=2"}));
}

TEST_F(MessageCommandsTest, AutomaticMessageTakesItsKindAndClassFromTheCommandWord) {
  UseTerminal(0);
  RunDiz(R"(<VARIABLE_DECL type="INT" var="W" value="32"/>
      <MESSAGE_AUTO name="A" address="TM" sa="1" t_r="1" wc_code="W" role="BC" channel="ANOTHER"/>)");
  const auto sent = Received(5);
  ASSERT_EQ(sent.size(), 1u);
  // RT to BC with 32 words, not implemented at subaddress 1: its own class word is the mask.
  EXPECT_EQ(WordsOf(sent[0]),
            Join({0xA9, 0, 0x0101, 0x0120, 0x0000, 0x0800, 0x0000, 0x4001}, Data(0, 32)));
}

TEST_F(MessageCommandsTest, DirectMessageGoesAsStatedWithItsMaps) {
  UseTerminal(1);
  RunDiz(R"(<STEP GUID="S" name="s" config="VALID|LEGAL">
      <MESSAGE_DIRECT name="D" channel="ANOTHER">
        <MD_INSERT type_word="CMD1" addr="TM" t_r="1" sa="2" wc_code="3"/>
        <MD_MAP transmite="CMD1" receive="STAT1"/>
        <MD_INSERT type_word="STAT1" addr="NOTM" status_bits="0x10"/>
        <MD_INSERT type_word="DATA">a b c d e f 10 11 12</MD_INSERT>
        <MD_MAP transmite="CMD1|DATA" receive="STAT1"/>
      </MESSAGE_DIRECT></STEP>
      <VARIABLE_DECL type="INT" var="Z" value="0"/>
      <MESSAGE_DIRECT name="E"><MD_INSERT type_word="CMD2" addr="1" sa="Z"/></MESSAGE_DIRECT>)");
  const auto sent = Received(62);
  ASSERT_EQ(sent.size(), 2u) << (Boxes().empty() ? "" : Boxes()[0]);
  Words data = Data(0xA, 6);
  for (unsigned w : {0x10u, 0x11u, 0x12u}) data.push_back(w);
  const Words rest = Data(0x100 + 9, 32 - 9);
  EXPECT_EQ(WordsOf(sent[0]), Join(Join({5, 9, 4, 0x0901, (7u << 11) | (1u << 10) | (2u << 5) | 3u,
                                         0, (9u << 11) | 0x10u, 0},
                                        data),
                                   rest));
  EXPECT_EQ(sent[0].name, "D");
  EXPECT_EQ(sent[0].command, 0x3E140101u);
  // No data words: nothing beyond the eight; the maps of the earlier message are gone, and the
  // subaddress is the variable's 0.
  EXPECT_EQ(WordsOf(sent[1]), (Words{5, 0, 0, 0, 0, (1u << 11), 0, 0}));
}

TEST_F(MessageCommandsTest, CopyReadsTheFieldsAsTheyStand) {
  UseTerminal(0);
  // Inside the message, before its end: codes are not resolved yet except by the data count.
  RunDiz(R"(<VARIABLE_DECL type="INT" var="V"/>
      <MESSAGE name_mess="M" type_mess="RTtoRT" adress1="5" sa1="3" adress2="TM" sa2="4" data_count="MAX" role="BC" config="ALL|INVALID">
        <DATA>7 8 9</DATA>
        <COPY var="V" obj="CMD1"/><DEBUG var="V"/>
        <COPY var="V" obj="CMD2"/><DEBUG var="V"/>
        <COPY var="V" obj="DATA" offset="2"/><DEBUG var="V"/>
        <COPY var="V" obj="ADRESS2"/><DEBUG var="V"/>
        <COPY var="V" obj="CHANNEL"/><DEBUG var="V"/>
        <COPY var="V" obj="STAT1"/><DEBUG var="V"/>
        <COPY var="V" obj="DATA_COUNT"/><DEBUG var="V"/>
        <COPY var="V" obj="CODE"/><DEBUG var="V"/>
      </MESSAGE>)");
  // No T/R bit in the receiving command; the transmitting one always has it. The codes go
  // into the command words whole, cut to the word's 16 bits only (170 << 11 keeps 10 << 11,
  // the count 175 reaches into the subaddress); resolved at subaddress 3, where no count is
  // permitted, the count is 0, and the field keeps what the resolving gave.
  EXPECT_EQ(Shown(), (Lines{"V=" + std::to_string(0x28EF), "V=" + std::to_string(0x54AF), "V=9",
                            "V=170", "V=1", "V=172", "V=0", "V=0"}));

  // An automatic subaddress in a transmitting command: 5 << 11 | 1 << 10 | 172 << 5.
  op.requests.clear();
  RunDiz(R"(<VARIABLE_DECL type="INT" var="V"/>
      <MESSAGE name_mess="M" type_mess="RTtoBC" adress1="5" sa1="AUTO" data_count="32" role="BC" config="ALL|INVALID">
        <COPY var="V" obj="CMD1"/><DEBUG var="V"/>
      </MESSAGE>)");
  EXPECT_EQ(Shown(), (Lines{"V=" + std::to_string(0x3D80)}));
}

// A mode code below 16 is transmitted by the terminal, so its command word gets the T/R bit;
// 16 and above keep the bit the message statement gave. The other kinds take it from the kind.
TEST(ComposedMessageTest, TransmitBitOfAModeCodeComesFromTheCodeBelowSixteen) {
  namespace K = MessageKind;
  const struct {
    int kind;
    std::uint16_t code;
    bool given;
    bool transmit;
  } cases[] = {
      {K::MODECODE, 0, false, true},
      {K::MODECODE, 15, false, true},
      {K::MODECODE, 16, false, false},
      {K::MODECODE, 16, true, true},
      {K::MODECODE, 31, false, false},
      {K::MODECODE, 17, true, true},
      {K::MODECODE_BROAD, 15, false, true},
      {K::MODECODE_BROAD, 16, false, false},
      {K::MODECODE_BROAD, 16, true, true},
      {K::MODECODE_DATA_RX, 2, true, false},
      {K::MODECODE_DATA_TX, 17, false, true},
      {K::RTtoBC, 3, false, true},
      {K::BCtoRT, 3, true, false},
      {K::EXTENDED, 3, true, false},
  };
  for (const auto& c : cases) {
    ComposedMessage m;
    m.kind = c.kind;
    m.wordCount = c.code;
    m.transmitBit = c.given;
    m.DeriveTransmitBit();
    EXPECT_EQ(m.transmitBit, c.transmit)
        << "kind " << c.kind << ", code " << c.code << ", given " << c.given;
  }
}

TEST_F(MessageCommandsTest, RefusedMessageRecordStopsTheTest) {
  UseTerminal(0);
  fake->failCommand = 5;
  RunDiz(R"(<MESSAGE name_mess="M" type_mess="BCtoRT" adress1="TM" role="BC" config="ALL"/>
      <MESSAGE name_mess="N" type_mess="BCtoRT" adress1="TM" role="BC" config="ALL"/>)");
  EXPECT_EQ(Received(5).size(), 1u);
  EXPECT_EQ(Boxes(), (Lines{"Ошибка модуля тестера (ком.27)"}));
}

TEST_F(MessageCommandsTest, UnresolvableWordCountIsReported) {
  UseTerminal(0);
  Configuration& c = Config();
  // No broadcast mode code with a data word is left.
  for (int code : {17, 20, 21}) {
    c.SetModeCode(code, true, false, false);
    c.SetModeCode(code, true, true, false);
  }
  RunDiz(
      R"(<MESSAGE name_mess="M" type_mess="MODECODE_DATA_BROAD" adress1="BROAD" role="BC" code="RESOLVED" config="ALL"/>
      <MESSAGE name_mess="N" type_mess="BCtoRT" adress1="TM" role="BC" config="ALL"/>)");
  const Lines shown = Boxes();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0], "Процессор (ком.27): Нет разрешённой КУ!");
  EXPECT_TRUE(ended);
  for (const auto& r : Received(5)) EXPECT_EQ(r.name, "M") << "nothing after the report";

  // A word count that no code resolves and that no message can carry.
  boxes.Clear();
  RunDiz(
      R"(<MESSAGE name_mess="W" type_mess="BCtoRT" adress1="TM" role="BC" data_count="40" config="ALL"/>)");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0], "Процессор (ком.27): Неверное поле wc/code!");
  // The message still goes: its word carries the count as the test gave it, and it holds the
  // 32 data words a message can.
  const auto sent = Received(5);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().name, "W");
  const Words w = WordsOf(sent.back());
  EXPECT_EQ(w.size(), 8u + 32u);
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(w[3] & 0xFFu, 40u);
}

TEST_F(MessageCommandsTest, LineConfigurationAndDataCountLimits) {
  UseTerminal(1);
  RunDiz(R"(<VARIABLE_DECL type="INT" var="OK"/><VARIABLE_DECL type="FLOAT" var="F"/>
      <VARIABLE_DECL type="INT" var="W"/><VARIABLE_DECL type="INT" var="S"/><VARIABLE_DECL type="BOOL" var="E"/>
      <VARIABLE_DECL type="INT" var="A" value="7"/>
      <LINE_CONFIGURATION var_enable="OK" address="TM" sa="3" t_r="0" wc_code="16" config="VALID|LEGAL|NONBROADCAST|NONMODECODE"/><DEBUG var="OK"/>
      <LINE_CONFIGURATION var_enable="OK" address="A" sa="3" t_r="0" wc_code="17" config="VALID|LEGAL|NONBROADCAST|NONMODECODE"/><DEBUG var="OK"/>
      <LINE_CONFIGURATION var_enable="F" address="NOTM" sa="3" t_r="0" wc_code="1" config="INVALID"/><DEBUG var="F"/>
      <MESS_MAX_DATA enable="E" type_mess="BCtoRT" wc_max="W" sa="S"/><DEBUG var="E"/><DEBUG var="W"/><DEBUG var="S"/>
      <MESS_MIN_DATA enable="E" type_mess="RTtoBC" legalize="ILLEGAL" wc_min="W" sa="S"/><DEBUG var="E"/><DEBUG var="W"/><DEBUG var="S"/>
      <MESS_MAX_DATA enable="E" type_mess="BCtoRT_BROAD" legalize="ILLEGAL" wc_max="W" sa="S"/><DEBUG var="W"/>)");
  EXPECT_EQ(Shown(),
            (Lines{"OK=1", "OK=0", "F=1", "E=1", "W=16", "S=3", "E=1", "W=1", "S=1", "W=32"}));

  // Nothing with the mark: not found, no count, no subaddress.
  op.requests.clear();
  FreshTerminal();
  RunDiz(
      R"(<VARIABLE_DECL type="INT" var="W" value="5"/><VARIABLE_DECL type="INT" var="S"/><VARIABLE_DECL type="BOOL" var="E" value="TRUE"/>
      <MESS_MAX_DATA enable="E" type_mess="RTtoBC" legalize="LEGAL" wc_max="W" sa="S"/><DEBUG var="E"/>
      <DEBUG var="W"/><DEBUG var="S"/>)");
  EXPECT_EQ(Shown(), (Lines{"E=0", "W=0", "S=-1"}));
}

// Each field a variable gives lands in its own word: the same line as with numbers, then with
// another word count, answers as the numbers do.
TEST_F(MessageCommandsTest, LineConfigurationTakesEachFieldFromItsVariable) {
  UseTerminal(1);
  RunDiz(R"(<VARIABLE_DECL type="INT" var="OK"/><VARIABLE_DECL type="INT" var="SA" value="3"/>
      <VARIABLE_DECL type="INT" var="TR"/><VARIABLE_DECL type="INT" var="WC" value="16"/>
      <LINE_CONFIGURATION var_enable="OK" address="TM" sa="SA" t_r="TR" wc_code="WC" config="VALID|LEGAL|NONBROADCAST|NONMODECODE"/><DEBUG var="OK"/>
      <VARIABLE_OP op1="WC" code="PLUS" value="1"/>
      <LINE_CONFIGURATION var_enable="OK" address="TM" sa="SA" t_r="TR" wc_code="WC" config="VALID|LEGAL|NONBROADCAST|NONMODECODE"/><DEBUG var="OK"/>
      <LINE_CONFIGURATION var_enable="OK" address="TM" sa="3" t_r="0" wc_code="17" config="VALID|LEGAL|NONBROADCAST|NONMODECODE"/><DEBUG var="OK"/>)");
  EXPECT_EQ(Shown(), (Lines{"OK=1", "OK=0", "OK=0"}));
}

TEST_F(MessageCommandsTest, LineConfigurationIntoAStringEndsTheTest) {
  UseTerminal(0);
  RunDiz(R"(<VARIABLE_DECL type="STRING" var="T"/>
      <LINE_CONFIGURATION var_enable="T" address="TM" sa="1" t_r="0" wc_code="1"/><DEBUG var="T"/>)");
  EXPECT_EQ(Boxes(), (Lines{"команда <LINE_CONFIGURATION>"}));
  EXPECT_TRUE(Shown().empty());
}

}  // namespace

}  // namespace kengine

// Criteria as the statements record them and the check's outcomes that depend on the recording:
// alternative sets, several criteria of one message, messages without criteria, repeated
// messages, and the queries of GET_RESULT about a message's answer. Through ExecuteCommand.
#include "CriteriaSlot.h"

namespace devices::testing {
namespace {

class CriteriaRecording : public CriteriaSlot {
 protected:
  // One configuration block of criteria.
  void Block(std::uint16_t configuration,
             const std::vector<std::pair<std::string, CriterionFields>>& criteria) {
    ASSERT_TRUE(Config(configuration));
    for (const auto& [message, c] : criteria) ASSERT_TRUE(Autho(message, c)) << message;
    ASSERT_TRUE(Execute(42));
  }
  // A message of configuration 1 to terminal 1 (answering) or terminal 5 (absent).
  void AddTo(const std::string& name, std::uint8_t terminal) {
    MessageFields m(name, 0, terminal, 2, 1);
    m.Data({0x0042}).Status(0xFFFF, static_cast<std::uint16_t>(terminal << 11));
    m.configuration = 1;
    ASSERT_TRUE(Add(m)) << name;
  }
  // Names starting with "silent" go to the absent terminal.
  void Frame(const std::vector<std::string>& messages) {
    for (const std::string& name : messages) AddTo(name, name.rfind("silent", 0) == 0 ? 5 : 1);
    ASSERT_TRUE(Run());
  }
  std::string Report() {
    CommandRecord r = Command(30);
    EXPECT_TRUE(Execute(r)) << r.dop_name;
    std::string protocol, errors;
    CloseLogs(&protocol, &errors);
    return errors.substr(errors.find("------------------\n", 20) + 19);
  }
};

const CriterionFields kAnswers{kStat2, kCs};
const CriterionFields kSilent{kStat2, kNr};

// The main set fails the silent message; the alternative that expects its silence wins, and
// nothing goes to the error log.
TEST_F(CriteriaRecording, TheFirstAlternativeUnderWhichNothingFailsWins) {
  OpenLogs("alt");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"answer", kAnswers}, {"silent", kAnswers}});
  ASSERT_TRUE(Execute(47));
  Block(1, {{"answer", kAnswers}, {"silent", kSilent}});
  ASSERT_TRUE(Execute(48));
  ASSERT_TRUE(Execute(56));
  Frame({"answer", "silent"});
  EXPECT_EQ(Report(), "");
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].words[1], 1);
  EXPECT_EQ(results[1].words[1], 1);
  EXPECT_EQ(results[1].replyText, "ОО");
}

// A set under which nothing fails ends the check: the alternatives after it are not tried,
// though they would fail.
TEST_F(CriteriaRecording, ThePassingMainSetEndsTheCheck) {
  OpenLogs("main");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"answer", kAnswers}});
  ASSERT_TRUE(Execute(47));
  Block(1, {{"answer", kSilent}});
  ASSERT_TRUE(Execute(48));
  ASSERT_TRUE(Execute(56));
  Frame({"answer"});
  EXPECT_EQ(Report(), "");
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].words[1], 1) << "result code";
  EXPECT_EQ(results[0].words[4], 0) << "errors";
}

// When every set fails, the report names each set's steps and shows the iterations of the
// frame in which some step failed: of the passes a, b and a, b only the second, where the
// message a goes to the absent terminal.
TEST_F(CriteriaRecording, EverySetFailingReportsTheFailedIterations) {
  OpenLogs("all-fail");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"a", kAnswers}, {"b", kAnswers}});
  ASSERT_TRUE(Execute(47));
  Block(1, {{"a", {kStat2, kCs, -1, 0x400}}, {"b", kAnswers}});
  ASSERT_TRUE(Execute(48));
  ASSERT_TRUE(Execute(56));
  AddTo("a", 1);
  AddTo("b", 1);
  AddTo("a", 5);
  AddTo("b", 1);
  ASSERT_TRUE(Run());
  const std::string stars68(68, '*');
  EXPECT_EQ(Report(),
            "************************************************ Ошибка в итерации : \n"
            "** № 3 (КШ-ОУ) **   ..\n"
            "к  ТМ (->)   КС1:  2841   (5-0-2-1)  \n"
            "к  ТМ (->)  СД-х: (1 СД) :  \n"
            "0042 \n"
            "от ТМ (<-)   ОС2:  - отсутствует (ОО)\n"
            "** № 4 (КШ-ОУ) **   ..\n"
            "к  ТМ (->)   КС1:  0841   (1-0-2-1)  \n"
            "к  ТМ (->)  СД-х: (1 СД) :  \n"
            "0042 \n"
            "от ТМ (<-)   ОС2:  0800   (1-000) НС. \n"
            "Не удовлетворяет ни одному из следующих наборов критериев : \n"
            "(1 шаблон) шаг 1 : НС для ОС2, шаг 2 : НС для ОС2, \n"
            "(2 шаблон) шаг 1 : НС (искл.  ОшС)для ОС2, шаг 2 : НС для ОС2, \n" +
                stars68 + "\n\n");
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 2u) << "the last set's entries";
  EXPECT_EQ(results[0].Line(), "a | 1-R-2-1 | 1-000 | 1 0 4 2 1 0");
  EXPECT_EQ(results[1].Line(), "b | 1-R-2-1 | 1-000 | 1 1 4 2 0 0");
}

// Alternatives of one message: the first that passes counts; when none does, the report lists
// them all.
TEST_F(CriteriaRecording, CriteriaOfOneMessageAreAlternatives) {
  OpenLogs("one-of");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"answer", kSilent},
            {"answer", kAnswers},
            {"silent", kAnswers},
            {"silent", {kStat2, kBusy, -1, 0x010}}});
  ASSERT_TRUE(Execute(56));
  Frame({"answer", "silent"});
  const std::string stars68(68, '*');
  EXPECT_EQ(Report(),
            "** № 2 (КШ-ОУ) **   ..\n"
            "к  ТМ (->)   КС1:  2841   (5-0-2-1)  \n"
            "к  ТМ (->)  СД-х: (1 СД) :  \n"
            "0042 \n"
            "от ТМ (<-)   ОС2:  - отсутствует (ОО)\n" +
                stars68 + "\n" +
                "Ошибка при сравнении с нижеперечисленными альтернативными критериями :\n"
                "0) ОС2 не удовлетворяет критерию(ям) :  НС \n"
                "1) ОС2 не удовлетворяет критерию(ям) :  АЗ (исключая флаги - ПГК) \n" +
                stars68 + "\n\n\n");
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].words[1], 1) << "the second criterion passed";
  EXPECT_EQ(results[0].words[2], kCs) << "the flags of the criterion that decided";
  EXPECT_EQ(results[1].words[2], kBusy);
}

// Messages of one name and configuration count into one entry; one failure fails it for good.
// The next frame's results are kept apart until the final report merges them.
TEST_F(CriteriaRecording, RepeatedMessagesAndFramesAreCountedTogether) {
  OpenLogs("repeat");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"m", kAnswers}});
  ASSERT_TRUE(Execute(56));
  Frame({"m", "m"});
  ASSERT_TRUE(Execute(30));
  AddTo("m", 1);
  AddTo("m", 5);  // the absent terminal
  ASSERT_TRUE(Run());
  ASSERT_TRUE(Execute(30));
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Line(), "m | 1-R-2-1 | 1-000 | 1 0 4 4 1 0");
  EXPECT_EQ(FinalReport().size(), 1u) << "a second merge finds nothing more to merge";
}

// Every busy reply of the repeated message counts, not only the first one's.
TEST_F(CriteriaRecording, BusyRepliesOfRepeatedMessagesAreCounted) {
  OpenOn(TwoTerminals("busy = 1\n"));
  OpenLogs("busy");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"m", {kStat2, kBusy}}});
  ASSERT_TRUE(Execute(56));
  Frame({"m", "m", "m"});
  ASSERT_TRUE(Execute(30));
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].words[3], 3) << "checks";
  EXPECT_EQ(results[0].words[4], 0) << "errors";
  EXPECT_EQ(results[0].words[5], 3) << "busy replies";
}

// A status word of bad form is no busy reply, whatever its busy bit shows; nor is a missing one.
TEST_F(CriteriaRecording, OnlyAWellFormedStatusWordCountsAsBusy) {
  const struct {
    const char* terminal;
    const char* reply;  // the hand-out's reply text
    std::uint16_t busy;
  } cases[] = {
      {"busy = 1\n", "1-008", 2},
      {"busy = 1\nparity_error = 1\n", "ОФПП", 0},
      {"busy = 1\nmanchester_error = 1\n", "ОФПП", 0},
      {"busy = 1\nno_response = 1\n", "ОО", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.terminal);
    OpenOn(TwoTerminals(c.terminal));
    OpenLogs("bad-form");
    ASSERT_TRUE(Execute(55));
    Block(1, {{"m", {kStat2, kBusy}}});
    ASSERT_TRUE(Execute(56));
    Frame({"m", "m"});
    ASSERT_TRUE(Execute(30));
    const std::vector<HandedResult> results = FinalReport();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].replyText, c.reply);
    EXPECT_EQ(results[0].words[3], 2) << "checks";
    EXPECT_EQ(results[0].words[5], c.busy) << "busy replies";
  }
}

// The first criterion of a message gives its entry its display name; a later one of the same
// message adds its check, never another name.
TEST_F(CriteriaRecording, AMessageKeepsTheDisplayNameOfItsFirstCriterion) {
  const struct {
    const char* first;
    const char* second;
    const char* shown;
  } cases[] = {
      {"Приём", "Передача", "Приём"},
      {"", "Передача", "m"},  // no display name: the message's own
      {"Приём", "", "Приём"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    OpenOn(TwoTerminals(""));
    OpenLogs("alias");
    ASSERT_TRUE(Execute(55));
    // The first criterion fails (the terminal answers), the second passes: both were kept.
    Block(1, {{"m", {kStat2, kNr, -1, 0, c.first}}, {"m", {kStat2, kCs, -1, 0, c.second}}});
    ASSERT_TRUE(Execute(56));
    Frame({"m"});
    ASSERT_TRUE(Execute(30));
    const std::vector<HandedResult> results = FinalReport();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, c.shown);
    EXPECT_EQ(results[0].words[1], 1) << "passed by the second criterion";
  }
}

TEST_F(CriteriaRecording, AMessageWithoutCriteriaFailsTheReport) {
  OpenLogs("missing");
  ASSERT_TRUE(Execute(55));
  Block(2, {{"answer", kAnswers}});  // configuration 2 does not fit the messages' 1
  Block(1, {{"other", kAnswers}});
  ASSERT_TRUE(Execute(56));
  Frame({"answer"});
  CommandRecord r = Command(30);
  EXPECT_FALSE(Execute(r));
  EXPECT_EQ(r.dop_name, "Не найдено критериев для сообщения  \"answer\" (конфиг.=0001)\n ");
  EXPECT_TRUE(FinalReport().empty());
  CommandRecord q = Command(40);
  q.buff.At(0) = 1;
  q.name = "answer";
  EXPECT_TRUE(Execute(q));
  EXPECT_EQ(q.VALUE.Int, 0);
}

// Recording: outside a block AUTHO fails, inside ALTER it is ignored, after a set closed in
// the middle of a block it is lost with a box; data values from variables are each their own.
TEST_F(CriteriaRecording, RecordingRules) {
  const CriterionFields c = kAnswers;
  EXPECT_FALSE(Autho("m", c));
  ASSERT_TRUE(Execute(55));
  ASSERT_TRUE(Config(1));
  ASSERT_TRUE(Execute(43));
  EXPECT_TRUE(Autho("m", kSilent)) << "ignored inside ALTER";
  ASSERT_TRUE(Execute(44));
  // Two criteria whose data values come from tag 1, each handed in just before.
  for (std::int32_t value : {0x4242, 0x1111}) {
    ASSERT_TRUE(Tag(1, value));
    CommandRecord r = Command(45);
    r.name = "m";
    r.buff.At(0) = kData;
    r.buff.At(1) = kCs;
    r.buff.At(3) = 1;
    r.buff.At(4) = 1;
    ASSERT_TRUE(Execute(r));
  }
  ASSERT_TRUE(Execute(47));  // the set closes inside the block
  EXPECT_TRUE(Autho("lost", c));
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].text, "Ошибка в записи критериев!");
  EXPECT_EQ(boxes_.Shown()[0].caption, "");
  ASSERT_TRUE(Execute(42));
  ASSERT_TRUE(Execute(56));

  // Terminal 1 transmits 0x1111 first: the first criterion fails, the second passes; the
  // ignored NR criterion would have failed too.
  MessageFields m("m", 1, 1, 3, 3);
  m.Data({0x1111, 0x2222, 0x3333}).Status(0x0800, 0xFFFF);
  m.configuration = 1;
  ASSERT_TRUE(Add(m));
  ASSERT_TRUE(Run());
  CommandRecord q = Command(40);
  q.buff.At(0) = 2;
  q.name = "m";
  ASSERT_TRUE(Execute(q));
  EXPECT_EQ(q.VALUE.Int, 1);
  EXPECT_EQ(boxes_.Count(), 1u);
}

TEST_F(CriteriaRecording, QueriesOfTheAnswerWords) {
  Frame({"answer", "silent"});
  auto query = [&](std::uint16_t kind, const std::string& name) {
    CommandRecord q = Command(40);
    q.buff.At(0) = kind;
    q.name = name;
    q.VALUE.Int = 77;
    EXPECT_TRUE(Execute(q));
    return q.VALUE.Int;
  };
  EXPECT_EQ(query(4, "answer"), 0x0800) << "FIRST_STAT2";
  EXPECT_EQ(query(3, "answer"), 0) << "FIRST_STAT1 of a message without one";
  EXPECT_EQ(query(5, "answer"), 0) << "WAS_NR";
  EXPECT_EQ(query(5, "silent"), 1);
  EXPECT_EQ(query(4, "none"), 0);
  EXPECT_EQ(query(5, "none"), 0);
  EXPECT_EQ(query(1, "answer"), 0) << "NUM_ERRORS without criteria";
  EXPECT_EQ(query(9, "answer"), 0);
}

// The resets of the slot's tables empty what they name and nothing else: 53 the kept results,
// 69 by its bits the criteria and templates (1), the kept results (2) and the message table
// (4), and the test end (68) the criteria and the message table but not the kept results.
TEST_F(CriteriaRecording, TableResetsEmptyWhatTheyName) {
  const struct {
    int command;
    std::uint16_t what;
    bool kept, criteria, messages;  // what is still there afterwards
  } cases[] = {
      {53, 0, false, true, true},  {69, 0, true, true, true},  {69, 1, true, false, true},
      {69, 2, false, true, true},  {69, 4, true, true, false}, {69, 7, false, false, false},
      {68, 0, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "command " << c.command << ", word 0 = " << c.what);
    OpenLogs("tables");
    ASSERT_TRUE(Execute(55));
    Block(1, {{"m", kAnswers}});
    ASSERT_TRUE(Execute(56));
    Frame({"m"});
    ASSERT_TRUE(Execute(30));  // one kept result, and the report empties the message table
    Frame({"m"});              // one message in the table, not reported

    CommandRecord reset = Command(c.command);
    reset.buff.At(0) = c.what;
    ASSERT_TRUE(Execute(reset));

    CommandRecord q = Command(40);
    q.buff.At(0) = 4;  // FIRST_STAT2 of the message by its name
    q.name = "m";
    ASSERT_TRUE(Execute(q));
    EXPECT_EQ(q.VALUE.Int, c.messages ? 0x0800 : 0) << "the message table";
    EXPECT_EQ(FinalReport().size(), c.kept ? 1u : 0u) << "the kept results";
    ASSERT_TRUE(Execute(20));
    Frame({"m"});
    CommandRecord report = Command(30);
    EXPECT_EQ(Execute(report), c.criteria) << "a report needs criteria or templates";
  }
}

// Messages of one name under two configurations are two results; the queries about the name
// answer the first of them, in the frame's order.
TEST_F(CriteriaRecording, QueriesOfANameUnderTwoConfigurationsAnswerTheFirst) {
  ASSERT_TRUE(Execute(55));
  Block(1, {{"m", kAnswers}});
  Block(2, {{"m", kAnswers}});
  ASSERT_TRUE(Execute(56));
  const auto add = [&](std::uint16_t configuration, std::uint8_t terminal) {
    MessageFields m("m", 0, terminal, 2, 1);
    m.Data({0x0042}).Status(0xFFFF, static_cast<std::uint16_t>(terminal << 11));
    m.configuration = configuration;
    ASSERT_TRUE(Add(m));
  };
  const auto query = [&](std::uint16_t kind) {
    CommandRecord q = Command(40);
    q.buff.At(0) = kind;
    q.name = "m";
    EXPECT_TRUE(Execute(q));
    return q.VALUE.Int;
  };
  for (const bool failingFirst : {false, true}) {
    SCOPED_TRACE(failingFirst ? "the failing message first" : "the passing message first");
    ASSERT_TRUE(Execute(20));
    add(failingFirst ? 2 : 1, failingFirst ? 5 : 1);  // terminal 5 is absent
    add(failingFirst ? 1 : 2, failingFirst ? 1 : 5);
    ASSERT_TRUE(Run());
    EXPECT_EQ(query(1), failingFirst ? 1 : 0) << "NUM_ERRORS";
    EXPECT_EQ(query(2), failingFirst ? 0 : 1) << "RESULT_OK";
  }
}

// The next test's protocol log starts its results afresh: what the test before kept does not
// reach its final report, though neither the test start nor the test end empties the results.
TEST_F(CriteriaRecording, OpeningTheProtocolLogDropsTheResultsKeptBefore) {
  OpenLogs("first");
  ASSERT_TRUE(Execute(55));
  Block(1, {{"m", kAnswers}});
  ASSERT_TRUE(Execute(56));
  Frame({"m"});
  ASSERT_TRUE(Execute(30));
  ASSERT_TRUE(Execute(68));
  ASSERT_TRUE(Execute(67));
  ASSERT_EQ(FinalReport().size(), 1u);
  OpenLogs("second");
  EXPECT_TRUE(FinalReport().empty());
}

}  // namespace
}  // namespace devices::testing

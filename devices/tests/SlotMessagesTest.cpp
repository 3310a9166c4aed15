// A slot driven in-process over the simulated bench, where the message table, the counters
// and the result lists can be looked at: what message building records about each message,
// the random load run, and a test whose logs pass their bound.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceLibrary.h"
#include "ResultCompute.h"
#include "kplatform/MessageBox.h"
#include "zevl2/Zevl2.h"

namespace devices::testing {
namespace {

// What a test of many frames answers, command by command, and the results its final report
// hands out: name and words.
struct TestAnswers {
  std::vector<bool> commands;
  std::vector<std::string> results;
  bool operator==(const TestAnswers&) const = default;
};

class InProcessSlot : public DeviceLibraryTest {
 protected:
  void SetUp() override { OpenOn(Board()); }
  void OpenOn(const std::string& bench) {
    ASSERT_TRUE(Load(bench));
    ASSERT_EQ(zevl2::InitBackends(), zevl2::kOk);
    NewSlot();
  }
  // A fresh slot on board 0; the one before, if any, is closed first.
  void NewSlot() {
    if (slot_) slot_->Close();
    slot_.reset();
    zevl2::AdapterHandle* h = zevl2::OpenAdapter(0);
    ASSERT_NE(h, nullptr);
    slot_ = std::make_unique<ResultCompute>();
    ASSERT_TRUE(slot_->Open(h, nullptr, nullptr));
    ASSERT_TRUE(Run(3));
  }
  void TearDown() override {
    slot_.reset();  // closes the adapter and the scratch file
    zevl2::ShutdownBackends();
    // In this process the slot's working folder is that of the first test that made a slot;
    // the slots of later tests made it again for their scratch file.
    std::error_code ignored;
    if (devices::WorkFolder() != workFolder) {
      std::filesystem::remove_all(devices::WorkFolder(), ignored);
    }
    DeviceLibraryTest::TearDown();
  }
  bool Run(CommandRecord& r) { return slot_->ExecuteCommand(r); }
  bool Run(int code) {
    CommandRecord r = Command(code);
    return Run(r);
  }
  bool Message(const std::string& name, std::uint16_t configuration, std::uint16_t terminal = 1) {
    CommandRecord r = Command(5);
    r.name = name;
    r.dop_name = name + " text";
    r.buff.At(0) = configuration;
    r.buff.At(2) = terminal;    // receives
    r.buff.At(3) = 2 << 8 | 4;  // subaddress 2, four words
    r.buff.At(5) = 0xFFFF;
    r.buff.At(6) = 0x0800;
    r.buff.At(7) = 0x4000;
    return Run(r);
  }
  bool Inject(std::uint16_t wordType) {
    CommandRecord r = Command(60);
    r.buff.At(1) = wordType;
    r.buff.At(2) = 10;
    return Run(r);
  }

  static CommandRecord LoadRun() {
    CommandRecord r = Command(254);
    r.dop_name = "code_7_1";
    return r;
  }

  // A test that reports twenty frames, each checked against criteria that its message to an
  // absent terminal fails and monitor-traced, into the logs named, then its final report.
  TestAnswers RunManyFrames(const std::string& protocolFile, const std::string& errorsFile);

  std::unique_ptr<ResultCompute> slot_;
  platform::ScriptedPresenter boxes_;
};

// One entry per message, numbered by its element index (control entries count), marked with
// the words that carry injected errors.
TEST_F(InProcessSlot, MessageEntriesNumberTheElementsAndMarkInjections) {
  ASSERT_TRUE(Message("first", 0x11));
  CommandRecord pause = Command(6);
  pause.buff.At(1) = 7;
  pause.VALUE.Int = 9000;  // three entries
  ASSERT_TRUE(Run(pause));
  ASSERT_TRUE(Inject(1));
  ASSERT_TRUE(Inject(5));
  ASSERT_TRUE(Message("second", 0x22));

  const MessageEntryTable& t = slot_->messageTable;
  ASSERT_EQ(t.Size(), 2u);
  EXPECT_EQ(t[0].name, "first");
  EXPECT_EQ(t[0].secondText, "first text");
  EXPECT_EQ(t[0].configuration, 0x11);
  EXPECT_EQ(t[0].number, 0);
  EXPECT_EQ(t[0].injected, 0);
  EXPECT_EQ(t[1].number, 4);
  EXPECT_EQ(t[1].configuration, 0x22);
  EXPECT_EQ(t[1].injected, 1);
  EXPECT_EQ(t[1].injectedWords, 1 | 8);
  EXPECT_EQ(slot_->messageCounter, 5);
  EXPECT_EQ(slot_->messagesInFrame, 2);
  EXPECT_TRUE(slot_->queuedCommands.empty());
  EXPECT_EQ(slot_->queuePending, 0);
}

// A message the frame does not take leaves no entry and no count behind, so the table keeps
// describing exactly the frame's elements.
TEST_F(InProcessSlot, MessageThatIsNotAppendedLeavesNoEntry) {
  ASSERT_TRUE(Message("kept", 0));
  const std::uint32_t tag = slot_->frame->tag;
  slot_->frame->tag = 0;  // the frame refuses every element now
  EXPECT_TRUE(Message("lost", 0));
  slot_->frame->tag = tag;
  ASSERT_EQ(boxes_.Count(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].caption, "Сообщение: \"lost\" не добавлено!  ");
  ASSERT_EQ(slot_->messageTable.Size(), 1u);
  EXPECT_EQ(slot_->messageTable.IdByName("lost"), -1);
  EXPECT_EQ(slot_->messageCounter, 1);
  EXPECT_EQ(slot_->messagesInFrame, 1);

  ASSERT_TRUE(Message("next", 0));
  EXPECT_EQ(slot_->messageTable.IdByName("next"), 1);
  EXPECT_EQ(zevl2::GetFrameSize(slot_->frame), 2);
}

// Without a message to work on, a queued record says so and the whole queue, with the tagged
// values, waits for the next message, which applies it from the start.
TEST_F(InProcessSlot, QueueWithoutACurrentMessageStaysForTheNextOne) {
  ASSERT_TRUE(Message("first", 0));
  CommandRecord change = Command(52);
  change.buff.At(1) = 1;
  change.buff.At(2) = 20;  // VALUE_ADDR
  change.buff.At(3) = 3;
  const struct {
    int code;
    const char* text;
    const char* caption;
  } cases[] = {
      {31, "Флаг не выставлен.  Нет текущего сообщения.", "Ошибка"},
      {52, "Ошибка не впрыснута.  Нет текущего сообщения.", "Ошибка"},
      {60, "Ошибка", "Ошибка не впрыснута. Нет текущего сообщения."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    boxes_.Clear();
    slot_->queuedCommands.clear();
    CommandRecord queued = Command(c.code);
    queued.buff.At(1) = 1;
    queued.buff.At(2) = c.code == 31 ? 4 : 10;
    ASSERT_TRUE(Run(queued));
    CommandRecord tag = Command(51);
    tag.buff.At(0) = 1;
    ASSERT_TRUE(Run(tag));
    slot_->ApplyQueuedCommands();  // between commands: no current message
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text, c.text);
    EXPECT_EQ(boxes_.Shown()[0].caption, c.caption);
    EXPECT_EQ(slot_->queuedCommands.size(), 1u);
    EXPECT_EQ(slot_->queuePending, 1);
    EXPECT_EQ(slot_->taggedValues.Size(), 1u);
  }
  ASSERT_TRUE(Run(change));
  ASSERT_TRUE(Message("second", 0));
  EXPECT_TRUE(slot_->queuedCommands.empty());
  EXPECT_TRUE(slot_->taggedValues.Empty());
  EXPECT_EQ(slot_->messageTable[1].injected, 1) << "the injection left waiting was applied";
  EXPECT_EQ(zevl2::GetMessageWord(zevl2::GetFrameElement(slot_->frame, 1), 33), 0x1844)
      << "and the change queued after it";
}

TEST_F(InProcessSlot, LoadRunWithoutAFrameDoesNothing) {
  CommandRecord r = LoadRun();
  EXPECT_TRUE(Run(r));
  EXPECT_EQ(slot_->RandomLoadRun(), 1);
  EXPECT_TRUE(slot_->keptResults.empty());
  EXPECT_TRUE(slot_->checkResults.empty());
}

// Ten frames of 600 messages each, after the first message of the frame.
void ExpectLoadRun(ResultCompute& slot, bool busy) {
  ASSERT_EQ(slot.frame, nullptr);
  EXPECT_EQ(slot.messageTable.Size(), 1u);
  ASSERT_EQ(slot.keptResults.size(), 10u);
  ASSERT_EQ(slot.checkResults.size(), 10u);
  for (const ResultEntry& e : slot.keptResults) {
    EXPECT_EQ(e.name, "load");
    EXPECT_EQ(e.configuration, 0x33);
    EXPECT_EQ(e.checks, 600);
    EXPECT_EQ(e.errors, busy ? 600 : 0);
    EXPECT_EQ(e.busyReplies, busy ? 600 : 0);
    EXPECT_EQ(e.resultCode, -1);
  }
}

TEST_F(InProcessSlot, LoadRunCountsEachPassOfSixHundredMessages) {
  ASSERT_TRUE(Message("load", 0x33));
  CommandRecord r = LoadRun();
  EXPECT_TRUE(Run(r));
  ExpectLoadRun(*slot_, false);
}

TestAnswers InProcessSlot::RunManyFrames(const std::string& protocolFile,
                                         const std::string& errorsFile) {
  TestAnswers answers;
  const auto run = [&](CommandRecord r) {
    answers.commands.push_back(Run(r));
    return r;
  };
  CommandRecord open = Command(13);
  open.name = "Граница журнала";
  open.dop_name = protocolFile;
  run(open);
  open = Command(15);
  open.name = "Граница журнала";
  open.dop_name = errorsFile;
  run(open);
  run(Command(67));
  run(Command(55));
  CommandRecord config = Command(41);
  config.buff.At(0) = 1;
  run(config);
  for (const char* name : {"present", "absent"}) {
    CommandRecord autho = Command(45);
    autho.name = name;
    autho.buff.At(0) = 16;  // the reply's status word
    autho.buff.At(1) = 4;   // a clear status
    run(autho);
  }
  run(Command(42));
  run(Command(56));
  for (int frame = 0; frame < 20; ++frame) {
    answers.commands.push_back(Message("present", 1));
    answers.commands.push_back(Message("absent", 1, 7));
    run(Command(8));
    CommandRecord wait = Command(9);
    wait.buff.At(0) = 0xFFFF;
    run(wait);
    run(Command(34));
    run(Command(30));
  }
  const CommandRecord merged = run(Command(33));
  for (std::uint16_t i = 0; i < merged.buff.Peek(0); ++i) {
    const CommandRecord next = run(Command(32));
    std::string line = next.name;
    for (int w = 0; w < 6; ++w) line += " " + std::to_string(next.buff.Peek(w));
    answers.results.push_back(line);
  }
  run(Command(14));
  run(Command(16));
  return answers;
}

std::string ReadLog(const std::string& name) {
  std::ifstream in(devices::WorkFolder() + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Logs that pass their bound end with the cut line, holding what the unbounded logs hold up to
// there, and the test goes on: every command answers as it does with the logs whole, and the
// final report hands out the same verdicts.
TEST_F(InProcessSlot, ATestWhoseLogsPassTheirBoundRunsOnWithItsVerdicts) {
  const TestAnswers whole = RunManyFrames("WORK/whole.txt", "REPORTS/whole-err.txt");
  // The name, then passed, the word kinds, checks and failures.
  EXPECT_EQ(whole.results,
            (std::vector<std::string>{"present 1 1 4 20 0 0", "absent 1 0 4 20 20 0"}));

  constexpr std::uint64_t kBound = 3000;
  NewSlot();
  slot_->protocolLog.SetSizeLimit(kBound);
  slot_->errorLog.SetSizeLimit(kBound);
  const TestAnswers bounded = RunManyFrames("WORK/cut.txt", "REPORTS/cut-err.txt");
  EXPECT_EQ(bounded, whole);
  EXPECT_EQ(boxes_.Count(), 0u);

  const std::string cut = LogFile::CutLine(kBound) + "\n";
  const struct {
    const char* whole;
    const char* bounded;
  } logs[] = {{"WORK/whole.txt", "WORK/cut.txt"}, {"REPORTS/whole-err.txt", "REPORTS/cut-err.txt"}};
  for (const auto& log : logs) {
    SCOPED_TRACE(log.bounded);
    const std::string full = ReadLog(log.whole);
    const std::string text = ReadLog(log.bounded);
    ASSERT_GT(full.size(), 2 * kBound) << "the test writes past the bound";
    ASSERT_GE(text.size(), cut.size());
    EXPECT_LE(text.size(), kBound + cut.size());
    ASSERT_EQ(text.substr(text.size() - cut.size()), cut);
    // Whole lines of the log, its time stamp aside.
    const std::string kept = text.substr(0, text.size() - cut.size());
    const std::size_t stamp = full.find('\n');
    ASSERT_EQ(kept.find('\n'), stamp);
    EXPECT_EQ(full.compare(stamp, kept.size() - stamp, kept, stamp), 0);
    EXPECT_EQ(kept.back(), '\n');
  }
}

class BusyTerminalSlot : public InProcessSlot {
 protected:
  void SetUp() override { OpenOn(Board() + "[terminal]\naddress = 1\nbusy = 1\n"); }
};

// A busy terminal fails every message of the load run, as busy.
TEST_F(BusyTerminalSlot, LoadRunCountsBusyReplies) {
  ASSERT_TRUE(Message("load", 0x33));
  CommandRecord r = LoadRun();
  EXPECT_TRUE(Run(r));
  ExpectLoadRun(*slot_, true);
}

}  // namespace
}  // namespace devices::testing

// A slot driven in-process over the simulated bench, where the message table, the counters
// and the result lists can be looked at: what message building records about each message,
// and the random load run.
#include <filesystem>
#include <memory>

#include "DeviceLibrary.h"
#include "ResultCompute.h"
#include "kplatform/MessageBox.h"
#include "zevl2/Zevl2.h"

namespace devices::testing {
namespace {

class InProcessSlot : public DeviceLibraryTest {
 protected:
  void SetUp() override { OpenOn(Board()); }
  void OpenOn(const std::string& bench) {
    ASSERT_TRUE(Load(bench));
    ASSERT_EQ(zevl2::InitBackends(), zevl2::kOk);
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
  bool Message(const std::string& name, std::uint16_t configuration) {
    CommandRecord r = Command(5);
    r.name = name;
    r.dop_name = name + " text";
    r.buff.At(0) = configuration;
    r.buff.At(2) = 0x0001;      // to terminal 1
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

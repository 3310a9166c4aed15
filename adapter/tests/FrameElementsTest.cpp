// Frame elements and their words, and the read-back's judgement of hand-placed answers.
#include "FrameFixture.h"
#include "zevl2/HostObjects.h"

namespace zevl2::testing {
namespace {

class FrameElements : public FrameBench {};

TEST_F(FrameElements, FramesCopyTheirElementsAndCheckWhatTheyAreGiven) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(GetFrameSize(frame_), 0);
  EXPECT_EQ(GetFrameElement(frame_, 0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(AppendToFrame(nullptr, nullptr), kErrNotFrame);
  std::uint32_t junk[4] = {0x1234, 0, 0, 0};
  EXPECT_EQ(AppendToFrame(frame_, reinterpret_cast<FrameMessage*>(junk)), kErrNotElement);
  EXPECT_EQ(GetFrameSize(reinterpret_cast<FrameList*>(junk)), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrNotFrame);
  EXPECT_EQ(CreateMessage(h_, nullptr), nullptr);
  EXPECT_EQ(CreateMessage(nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadHandle);

  MessageDescription d;
  MakeMessageDescription(&d, 1, 1, 2, 0, 0, 2, nullptr, 0xFFFF, 0x0800, 0x40, 0);
  FrameMessage* m = CreateMessage(h_, &d);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->slots[0].control, 24);
  EXPECT_EQ(m->slots[0].mode, 1);
  EXPECT_EQ(m->slots[4].control, 18);
  EXPECT_EQ(m->slots[3].control, 7);
  EXPECT_EQ(m->slots[3].parameter, 136);
  EXPECT_EQ(m->slots[3].mode, 3);
  EXPECT_EQ(m->slots[2].mode, 0);
  ASSERT_EQ(AppendToFrame(frame_, m), kOk);
  SetMessageWord(m, 33, 0x1234);  // the frame keeps its own copy
  EXPECT_EQ(GetMessageWord(GetFrameElement(frame_, 0), 33), 0x0842);
  EXPECT_EQ(GetMessageWord(m, 33), 0x1234);
  EXPECT_EQ(m->reference.commandWord1, 0x1234);
  EXPECT_EQ(GetMessageWord(m, 32), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(DestroyMessage(m), kOk);
  EXPECT_EQ(DestroyMessage(reinterpret_cast<FrameMessage*>(junk)), kErrNotElement);
}

TEST_F(FrameElements, AMovedElementIsTheFramesOwnAndGoesWithIt) {
  ASSERT_TRUE(Open());
  FrameList* f = CreateFrame(h_);
  ASSERT_NE(f, nullptr);
  const std::int32_t before = HostObjectCount();
  std::uint32_t junk[4] = {0x1234, 0, 0, 0};
  EXPECT_EQ(MoveToFrame(nullptr, nullptr), kErrNotFrame);
  EXPECT_EQ(MoveToFrame(f, nullptr), kErrNotFrame);
  EXPECT_EQ(MoveToFrame(f, reinterpret_cast<FrameMessage*>(junk)), kErrNotElement);
  EXPECT_EQ(GetFrameSize(f), 0);

  MessageDescription d;
  MakeMessageDescription(&d, 1, 1, 2, 0, 0, 2, nullptr, 0xFFFF, 0x0800, 0x40, 0);
  FrameMessage* copied = CreateMessage(h_, &d);
  FrameMessage* moved = CreateMessage(h_, &d);
  FrameMessage* entry = CreateControlEntry(h_, 1, 20);
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(AppendToFrame(f, copied), kOk);
  EXPECT_EQ(DestroyMessage(copied), kOk);
  moved->next = copied;  // whatever it pointed at, the moved element ends the frame
  ASSERT_EQ(MoveToFrame(f, moved), kOk);
  ASSERT_EQ(MoveToFrame(f, entry), kOk);
  EXPECT_EQ(GetFrameSize(f), 3);
  EXPECT_EQ(GetFrameElement(f, 1), moved);
  EXPECT_EQ(GetFrameElement(f, 2), entry);
  EXPECT_EQ(moved->next, entry);
  EXPECT_EQ(entry->next, nullptr);
  EXPECT_EQ(GetLastErrorCode(), kOk);
  // The copy and the two moved elements: nothing else was allocated, and all go with the frame.
  EXPECT_EQ(HostObjectCount(), before + 3);
  EXPECT_EQ(DestroyFrame(f), kOk);
  EXPECT_EQ(HostObjectCount(), before - 1);
}

TEST_F(FrameElements, WordModesGrowTheDataInOrder) {
  ASSERT_TRUE(Open());
  MessageDescription d;
  MakeMessageDescription(&d, 1, 1, 2, 0, 0, 2, nullptr, 0xFFFF, 0x0800, 0xC0, 0);
  FrameMessage* m = CreateMessage(h_, &d);
  EXPECT_EQ(m->slots[4].control, 22);  // channel B
  EXPECT_EQ(SetWordMode(m, 2, 1, 0x3333), kOk);
  EXPECT_EQ(m->reference.dataCount, 3);
  EXPECT_EQ(m->reference.dataWords[2], 0x3333);
  EXPECT_EQ(SetWordMode(m, 4, 1, 0), kErrBadArgument);
  EXPECT_EQ(SetWordMode(m, 36, 9, 0), kErrBadArgument);
  EXPECT_EQ(SetWordMode(m, 35, 3, 0x0800), kOk);
  EXPECT_EQ(m->slots[2].control, 30);
  EXPECT_TRUE(m->reference.expectedWords & kWordSw1);
  EXPECT_EQ(SetWordMode(m, 35, 0, 0), kOk);
  EXPECT_FALSE(m->reference.presentWords & kWordSw1);
  // FLAGS: status word 2 sent by the tester while it stays expected, then not checked.
  EXPECT_EQ(SetTransmittedWords(m, kWordSw2, 0), kOk);
  EXPECT_EQ(m->slots[3].control, 0);
  EXPECT_TRUE(m->reference.transmittedWords & kWordSw2);
  EXPECT_TRUE(m->reference.expectedWords & kWordSw2);
  EXPECT_EQ(SetExpectedWords(m, 0, kWordSw2), kOk);
  EXPECT_FALSE(m->reference.expectedWords & kWordSw2);
  EXPECT_EQ(ClearMessageWord(m, 33), kOk);
  EXPECT_FALSE(m->reference.presentWords & kWordCw1);
  DestroyMessage(m);
}

TEST_F(FrameElements, WordControlReplacesAddsAndToggles) {
  ASSERT_TRUE(Open());
  MessageDescription d;
  MakeMessageDescription(&d, 1, 1, 2, 0, 0, 1, nullptr, 0xFFFF, 0x0800, 0x40, 0);
  FrameMessage* m = CreateMessage(h_, &d);
  EXPECT_EQ(SetWordControl(m, 33, 5, 0x08, 0x0000)->slots[0].control, 0x8 | 0x10 | 5 << 6);
  EXPECT_EQ(SetWordControl(m, 33, 0, 0x18, 0x0000)->slots[0].control, 0x8);  // with a parameter
  SetWordControl(m, 0, 0, 0x50, 0x4626);  // add: a parameter word follows
  EXPECT_EQ(m->slots[4].control, 0x02);
  EXPECT_EQ(m->slots[4].parameter, 0x4626);
  SetWordControl(m, 0, 8, 0x84, 0xC000);  // toggle the channel, keep the parameter, gap 2 us
  EXPECT_EQ(m->slots[4].control, 0x06 | 0x10 | 8 << 6);
  EXPECT_EQ(m->slots[4].parameter, 0x4626);
  SetWordControl(m, 36, 0, 0x01, 500);  // a wait
  EXPECT_EQ(m->slots[3].control, 7);
  EXPECT_EQ(m->slots[3].parameter, 500);
  EXPECT_EQ(SetWordControl(m, 32, 0, 0, 0), nullptr);
  const WordControl list[] = {{33, 1, 0x18, 0}, {0, 2, 0x02, 0}, {0xFF, 0, 0, 0}};
  EXPECT_EQ(SetWordControlList(m, list), m);
  EXPECT_EQ(m->slots[4].control, 0x12 | 2 << 6);  // flags bit 4 clear: no parameter word
  EXPECT_EQ(m->slots[0].control, 0x08 | 1 << 6);
  WordControl endless[40];
  for (WordControl& w : endless) w = {33, 0, 0x18, 0};
  SetWordControlList(m, endless);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  DestroyMessage(m);
}

// A toggle flips the bits its flags name; with flags bit 4 set it flips the parameter-word bit
// first as well, and parameter 0xC000 keeps a parameter word without changing the stored one.
TEST_F(FrameElements, WordControlTogglesByTheirFlags) {
  ASSERT_TRUE(Open());
  MessageDescription d;
  MakeMessageDescription(&d, 1, 1, 2, 0, 0, 1, nullptr, 0xFFFF, 0x0800, 0x40, 0);
  FrameMessage* m = CreateMessage(h_, &d);
  ASSERT_NE(m, nullptr);
  struct Row {
    std::uint8_t startFlags;  // a replace first: 0x02 with (0x12) or without (0x02) bit 4 given
    std::uint8_t flags;
    std::uint16_t time, parameter;
    std::uint16_t control, storedParameter;
  };
  const Row rows[] = {
      {0x02, 0x94, 3, 0x0000, 0x06 | 3 << 6, 0x0000},  // bit 4 flipped off, then 0x04 flipped on
      {0x02, 0x84, 0, 0x1234, 0x16, 0x1234},           // bit 4 left as it was
      {0x12, 0x94, 0, 0xC000, 0x16, 0x0055},           // bit 4 flipped on; 0xC000 sets it too
      {0x12, 0x86, 1, 0x0000, 0x04 | 1 << 6, 0x0000},  // 0x02 flipped off, 0x04 on
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << std::hex << "flags " << int(r.flags) << " from " << int(r.startFlags));
    ASSERT_NE(SetWordControl(m, 0, 0, r.startFlags, 0x0055), nullptr);
    ASSERT_NE(SetWordControl(m, 0, r.time, r.flags, r.parameter), nullptr);
    EXPECT_EQ(m->slots[4].control, r.control);
    EXPECT_EQ(m->slots[4].parameter, r.storedParameter);
  }
  DestroyMessage(m);
}

// A message overlays the one before only when the two start on different channels.
TEST_F(FrameElements, OverlayNeedsTheTwoFirstWordsOnDifferentChannels) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[1] = {0x1111};
  struct Row {
    std::uint8_t before, after;  // responseOptions: 0x40 channel A, 0xC0 channel B
    std::int32_t answer;
  };
  const Row rows[] = {{0x40, 0xC0, 1}, {0xC0, 0x40, 1}, {0x40, 0x40, 0}, {0xC0, 0xC0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(r.before) << " then " << int(r.after));
    DestroyFrame(frame_);
    frame_ = CreateFrame(h_);
    ASSERT_NE(frame_, nullptr);
    Add(1, 1, 2, 0, 0, 1, data, 0xFFFF, 0x0800, r.before);
    Add(1, 1, 3, 0, 0, 1, data, 0xFFFF, 0x0800, r.after);
    EXPECT_EQ(CanOverlayMessage(frame_, 1), r.answer);
    EXPECT_EQ(SetMessageOverlay(frame_, 1, 30.0f), r.answer ? kOk : kErrOverlay);
  }
}

// Each message of a batch takes the control records from its own position onwards.
TEST_F(FrameElements, MessagesAddedTogetherTakeTheirControlListsFromTheirPosition) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[1] = {0x1111};
  MessageDescription d[2];
  ASSERT_NE(MakeMessageDescription(&d[0], 1, 1, 2, 0, 0, 1, data, 0xFFFF, 0x0800, 0x40, 0),
            nullptr);
  ASSERT_NE(MakeMessageDescription(&d[1], 1, 1, 3, 0, 0, 1, data, 0xFFFF, 0x0800, 0x40, 0),
            nullptr);
  const WordControl records[] = {{0, 4, 0x02, 0}, {33, 7, 0x08, 0}, {0xFF, 0, 0, 0}};
  EXPECT_EQ(AddMessagesToFrame(nullptr, 2, d, records), kErrNotFrame);
  EXPECT_EQ(AddMessagesToFrame(reinterpret_cast<FrameList*>(h_), 2, d, records), kErrNotElement);
  ASSERT_EQ(AddMessagesToFrame(frame_, 2, d, records), kOk);
  ASSERT_EQ(GetFrameSize(frame_), 2);
  const FrameMessage* first = GetFrameElement(frame_, 0);
  const FrameMessage* second = GetFrameElement(frame_, 1);
  EXPECT_EQ(first->reference.commandWord1, d[0].commandWord1);
  EXPECT_EQ(second->reference.commandWord1, d[1].commandWord1);
  EXPECT_EQ(first->slots[4].control, 0x12 | 4 << 6);
  EXPECT_EQ(first->slots[0].control, 0x18 | 7 << 6);
  EXPECT_EQ(second->slots[4].control, 18);  // as created: the data word's record is not its
  EXPECT_EQ(second->slots[0].control, 0x18 | 7 << 6);
  // Without records the messages keep their codes as created.
  ASSERT_EQ(AddMessagesToFrame(frame_, 1, d, nullptr), kOk);
  EXPECT_EQ(GetFrameElement(frame_, 2)->slots[4].control, 18);
}

TEST_F(FrameElements, WordTablesCompileAsTheyStand) {
  ASSERT_TRUE(Open());
  FrameWordTable* t = CreateWordTable(h_, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(CreateWordTable(h_, 0), nullptr);
  t->tableItems[0] = 0x218;
  t->tableItems[2] = 0x0C41;
  t->tableItems[3] = 7;
  t->tableItems[4] = 216;
  // Items are named by word ids from 64 on.
  EXPECT_EQ(SetMessageWord(t, 64, 0x0C42), kOk);
  EXPECT_EQ(GetMessageWord(t, 64), 0x0C42);
  EXPECT_EQ(SetMessageWord(t, 66, 0), kErrBadArgument);
  EXPECT_NE(SetWordControl(t, 64, 4, 0x08, 0), nullptr);
  AddElement(t);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"0000 word 0118 A cmd  gap 4 value 0C42",
                                      "0002 wait 0007 window 216 result 0004", "0005 end"}));
}

TEST_F(FrameElements, DestroyingFramesFreesTheirObjects) {
  ASSERT_TRUE(Open());
  const std::int32_t before = HostObjectCount();
  FrameList* f = CreateFrame(h_);
  EXPECT_EQ(DestroyFrame(f), kOk);  // an empty frame frees only the list
  EXPECT_EQ(HostObjectCount(), before);
  f = CreateFrame(h_);
  for (int i = 0; i < 3; ++i) {
    FrameMessage* c = CreateControlEntry(h_, 7, 20);
    AppendToFrame(f, c);
    DestroyMessage(c);
  }
  EXPECT_EQ(HostObjectCount(), before + 4);
  EXPECT_EQ(DestroyFrame(f), kOk);
  EXPECT_EQ(HostObjectCount(), before);
  EXPECT_EQ(DestroyFrame(nullptr), kErrNotFrame);
}

// Answers placed by hand where the compiled message's result word points.
class ReadBack : public FrameBench {
 protected:
  void Place(std::uint32_t resultWord, std::initializer_list<std::uint16_t> pairs) {
    WriteTesterRam(h_, resultWord, 0x6000);
    std::uint16_t a = 0x6000;
    for (std::uint16_t w : pairs) WriteRam(h_, a++, w);
    WriteRam(h_, a, 0);
    WriteRam(h_, a + 1, 0);
  }
  std::int32_t Result(std::uint8_t addressOnly = 0) {
    return GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, addressOnly);
  }
};

TEST_F(ReadBack, StatusWordAnswersAreJudgedAgainstTheReference) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[1] = {1};
  Add(1, 5, 2, 0, 0, 1, data, 0xFFFF, 0x2800, 0x40);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  const std::uint32_t r = GetFrameElement(frame_, 0)->slots[3].resultAddress;
  struct Case {
    std::uint16_t value, status;
    std::uint8_t addressOnly;
    std::int32_t result;
  };
  const Case cases[] = {
      {0, 0, 0, 81},           {0x2800, 0x14, 0, 84},   {0x2800, 0x040C, 0, 85},
      {0x2808, 0x0408, 0, 86}, {0x2808, 0x0408, 1, 0},  {0x2900, 0x0408, 0, 80},
      {0x2900, 0x0408, 1, 0},  {0x2800, 0x0008, 0, 84}, {0x2800, 0x000A, 0, 0},
      {0x2800, 0x0002, 0, 84}, {0x2800, 0x0408, 0, 0},
  };
  for (const Case& c : cases) {
    Place(r, {c.value, c.status});
    EXPECT_EQ(Result(c.addressOnly), c.result) << std::hex << c.value << " " << c.status;
  }
  Place(r, {0x2800, 0x0408, 0x2800, 0x0408});
  EXPECT_EQ(Result(), 0);  // the tester sent the data: a further word is not looked for
  SetMessageWord(GetFrameElement(frame_, 0), 36, 0x2808);
  Place(r, {0x2808, 0x0408});
  EXPECT_EQ(Result(), 0);
  MessageDescription s, x;
  x.format = 77;
  Place(r, {0x2800, 0x14});
  EXPECT_EQ(GetMessageResult(frame_, 0, &s, nullptr, &x, 0), 84);
  EXPECT_EQ(s.statusWord2, 2);
  EXPECT_EQ(s.commandWord1, 255);
  EXPECT_EQ(x.format, 77);
  EXPECT_EQ(x.statusWord2, 0x2808);
}

TEST_F(ReadBack, AFurtherWordAfterTheAnswerIsReported) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0x11, 0x22};
  Add(2, 5, 2, 0, 0, 2, data, 0x2800, 0xFFFF, 0x40);
  Add(1, 5, 2, 0, 0, 1, data, 0xFFFF, 0x2800, 0x40);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  const std::uint32_t r = GetFrameElement(frame_, 0)->slots[2].resultAddress;
  Place(r, {0x2800, 0x408, 0x11, 0x2, 0x22, 0x2});
  EXPECT_EQ(Result(), 0);
  Place(r, {0x2800, 0x408, 0x11, 0x2, 0x22, 0x2, 0x33, 0x2});
  EXPECT_EQ(Result(), 82);
  Place(r, {0x2800, 0x408, 0x11, 0x2});
  EXPECT_EQ(Result(), 81);
  Place(r, {0x2800, 0x408, 0x11, 0x6, 0x22, 0x2});
  EXPECT_EQ(Result(), 85);
  Place(r, {0x2800, 0x408, 0x11, 0xA, 0x22, 0x2});
  EXPECT_EQ(Result(), 84);
  Place(r, {0x2800, 0x408, 0x12, 0x2, 0x22, 0x2});
  EXPECT_EQ(Result(), 80);
  MessageDescription got;
  Place(r, {0x2800, 0x408, 0x11, 0x2, 0x22, 0x2});
  EXPECT_EQ(ReadMessageWords(frame_, 0, &got), kOk);
  EXPECT_EQ(got.statusWord1, 0x2800);
  EXPECT_EQ(got.dataWords[1], 0x22);
  EXPECT_EQ(ReadMessageWords(frame_, 5, &got), kErrBadArgument);
  EXPECT_EQ(GetMessageResult(frame_, 5, nullptr, nullptr, nullptr, 0), kErrNoElement);
  EXPECT_EQ(GetMessageResult(nullptr, 0, nullptr, nullptr, nullptr, 0), kErrNotFrame);
}

TEST_F(ReadBack, AMessageNeverCompiledHasNoAnswerToRead) {
  ASSERT_TRUE(Open());
  WriteTesterRam(h_, 0, 0x6000);  // what tester word 0 happens to hold
  WriteRam(h_, 0x6000, 0x2800);
  WriteRam(h_, 0x6001, 0x408);
  Add(1, 5, 2, 0, 0, 1, nullptr, 0xFFFF, 0x2800, 0x40);
  EXPECT_EQ(Result(), 81);
}

// The frame's answer is the last message's non-zero result; each record array is indexed by
// element.
TEST_F(ReadBack, FrameResultsGiveTheLastNonZeroResultAndOneRecordPerElement) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[1] = {1};
  Add(1, 5, 2, 0, 0, 1, data, 0xFFFF, 0x2800, 0x40);
  Add(1, 5, 3, 0, 0, 1, data, 0xFFFF, 0x2800, 0x40);
  Add(1, 5, 4, 0, 0, 1, data, 0xFFFF, 0x2800, 0x40);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  // The status word each message gets back, with its reception status.
  const auto answer = [&](std::int32_t i, std::uint16_t value, std::uint16_t status) {
    const std::uint32_t r = GetFrameElement(frame_, i)->slots[3].resultAddress;
    const auto at = static_cast<std::uint16_t>(0x6000 + 0x10 * i);
    WriteTesterRam(h_, r, at);
    const std::uint16_t words[4] = {value, status, 0, 0};
    WriteRamBlock(h_, at, words, 4);
  };
  struct Case {
    std::uint16_t status[3];  // the reception status of each message's answer 0x2800
    std::int32_t result;
    std::uint16_t codes[3];  // the status word's code in each message's record
  };
  const Case cases[] = {
      {{0x0014, 0x0408, 0x0408}, 84, {2, 0, 0}},
      {{0x0014, 0x040C, 0x0408}, 85, {2, 4, 0}},
      {{0x040C, 0x0014, 0x0408}, 84, {4, 2, 0}},  // the last, not the largest
      {{0x0408, 0x0408, 0x0408}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "expected " << c.result);
    for (std::int32_t i = 0; i < 3; ++i) answer(i, 0x2800, c.status[i]);
    MessageDescription S[3], R[3], X[3];
    EXPECT_EQ(GetFrameResults(frame_, S, R, X, 0), c.result);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(S[i].statusWord2, c.codes[i]) << i;
      EXPECT_EQ(R[i].statusWord2, 0x2800) << i;
      EXPECT_EQ(X[i].commandWord1, GetFrameElement(frame_, i)->reference.commandWord1) << i;
    }
  }
  EXPECT_EQ(GetFrameResults(frame_, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetFrameResults(nullptr, nullptr, nullptr, nullptr, 0), kErrNotFrame);
}

}  // namespace
}  // namespace zevl2::testing

// Injected word errors through the library's ExecuteCommand: the parameter word each kind of
// distortion leaves in the tester program, on which word, the refusal of distortion times
// beyond half a bit, and the terminal's silence on a distorted command.
#include "TesterSlot.h"

namespace devices::testing {
namespace {

class InjectionSlot : public TesterSlotTest {
 protected:
  // WORD_INJ_ERROR: word type, distortion kind, bit number, time in ns.
  bool Inject(std::uint16_t wordType, std::uint16_t kind, std::uint16_t bit, std::uint16_t ns) {
    return Queue(60, {0, wordType, kind, bit, ns});
  }
  static MessageFields ToOne(std::uint8_t count) {
    MessageFields m("to-one", 0, 1, 2, count);
    m.Status(0xFFFF, 0x0800);
    for (std::uint16_t i = 0; i < count; ++i) m.data.push_back(static_cast<std::uint16_t>(7 + i));
    return m;
  }
};

// Every distortion kind on data word 0, at bit 3 for 250 ns (6 whole ticks, 5 left of half a
// bit); the tester carries the parameter word right after the word's code.
TEST_F(InjectionSlot, EachDistortionKindGivesItsParameterWord) {
  const struct {
    std::uint16_t kind;
    std::uint16_t ns;
    const char* parameter;
  } cases[] = {
      {1, 250, "0142"},  {1, 0, "0302"},    {2, 250, "4183"},  {3, 250, "860C"},  {4, 250, "014A"},
      {5, 250, "418B"},  {6, 250, "460A"},  {7, 250, "400B"},  {7, 0, "02CA"},    {8, 250, "0166"},
      {9, 250, "41A7"},  {10, 250, "4626"}, {11, 250, "C003"}, {12, 250, "C002"}, {13, 250, "C001"},
      {14, 250, "C004"}, {15, 250, "C005"}, {16, 250, "C006"}, {17, 250, "4303"}, {18, 250, "4302"},
      {19, 250, "4305"}, {20, 250, "4300"}, {21, 250, "4303"}, {22, 250, "4302"}, {23, 250, "4305"},
      {24, 250, "4300"}, {25, 250, "0000"}, {1, 500, "0002"},  {2, 500, "4303"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", " << c.ns << " ns");
    ASSERT_TRUE(Execute(20));
    ASSERT_TRUE(Inject(4, c.kind, 3, c.ns));
    ASSERT_TRUE(Add(ToOne(1)));
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(Listing(),
              (Lines{"0000 word 0218 A cmd  gap 8 value 0841",
                     std::string("0002 word 0002 A data gap 0 value 0007 param ") + c.parameter,
                     "0005 wait 0007 window 136 result 0007", "0008 end"}));
  }
  EXPECT_EQ(boxes_.Count(), 0u);
}

// The word type names the word that carries the distortion; status word 2 is sent by the
// tester when it plays the terminal too.
TEST_F(InjectionSlot, WordTypeChoosesTheDistortedWord) {
  ASSERT_TRUE(Inject(1, 10, 0, 0));  // CMD1
  ASSERT_TRUE(Add(ToOne(3)));
  ASSERT_TRUE(Inject(6, 10, 0, 0));  // DATA + 2: data word 2
  ASSERT_TRUE(Add(ToOne(3)));
  ASSERT_TRUE(Inject(36, 10, 0, 0));  // STAT2
  ASSERT_TRUE(Add(ToOne(1).Options(0x60)));
  ASSERT_TRUE(LoadFrame());
  const Lines expected = {
      "0000 word 0208 A cmd  gap 8 value 0843 param 4626",
      "0003 word 0012 A data gap 0 value 0007",
      "0005 word 0012 A data gap 0 value 0008",
      "0007 word 0012 A data gap 0 value 0009",
      "0009 wait 0007 window 136 result 000B",
      "000C word 0218 A cmd  gap 8 value 0843",
      "000E word 0012 A data gap 0 value 0007",
      "0010 word 0012 A data gap 0 value 0008",
      "0012 word 0002 A data gap 0 value 0009 param 4626",
      "0015 wait 0007 window 136 result 0017",
      "0018 word 0218 A cmd  gap 8 value 0841",
      "001A word 0012 A data gap 0 value 0007",
      "001C word 0208 A cmd  gap 8 value 0800 param 4626",
      "001F end",
  };
  EXPECT_EQ(Listing(), expected);
}

// A time beyond half a bit would reach into the parameter's kind bits: refused, not queued.
TEST_F(InjectionSlot, DistortionLongerThanHalfABitIsRefused) {
  ASSERT_TRUE(Add(ToOne(1)));
  ASSERT_TRUE(LoadFrame());
  const std::vector<std::uint16_t> memory = TesterWords();
  for (std::uint16_t kind : {1, 2, 4, 5, 8, 9}) {
    SCOPED_TRACE(kind);
    boxes_.Clear();
    ASSERT_TRUE(Tag(16, 501));
    CommandRecord inject = Command(60);
    inject.buff.At(0) = 16;  // the time from tag 16
    inject.buff.At(1) = 4;
    inject.buff.At(2) = kind;
    EXPECT_FALSE(Execute(inject));
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text,
              "Ошибка не впрыснута: искажение 501 нс длиннее полубита (500 нс).");
    EXPECT_EQ(inject.dop_name, boxes_.Shown()[0].text) << "the caller is told why";
    EXPECT_EQ(lib.GetLibLastError(), 2);
    EXPECT_EQ(TesterWords(), memory);
  }
  ASSERT_TRUE(Execute(20));
  ASSERT_TRUE(Add(ToOne(1)));
  ASSERT_TRUE(LoadFrame());
  EXPECT_EQ(Listing(), (Lines{"0000 word 0218 A cmd  gap 8 value 0841",
                              "0002 word 0012 A data gap 0 value 0007",
                              "0004 wait 0007 window 136 result 0006", "0007 end"}))
      << "nothing of the refused records reaches the next message";
}

// A bit number whose cell would reach past the parameter's six cell bits into its tick count
// and kind is refused for the kinds placed by it; the largest one still fits, and the kinds
// that ignore the bit number take any.
TEST_F(InjectionSlot, BitNumberBeyondTheCellBitsIsRefused) {
  const struct {
    std::uint16_t kind;
    std::uint16_t bit;
    const char* parameter;
  } taken[] = {
      {3, 28, "863E"}, {6, 28, "463C"}, {7, 28, "02FC"}, {10, 29, "4626"}, {11, 0xFFFF, "C003"}};
  for (const auto& c : taken) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", bit " << c.bit);
    ASSERT_TRUE(Execute(20));
    ASSERT_TRUE(Inject(4, c.kind, c.bit, 0));
    ASSERT_TRUE(Add(ToOne(1)));
    ASSERT_TRUE(LoadFrame());
    EXPECT_EQ(Listing(),
              (Lines{"0000 word 0218 A cmd  gap 8 value 0841",
                     std::string("0002 word 0002 A data gap 0 value 0007 param ") + c.parameter,
                     "0005 wait 0007 window 136 result 0007", "0008 end"}));
  }
  EXPECT_EQ(boxes_.Count(), 0u);

  ASSERT_TRUE(Execute(20));
  ASSERT_TRUE(Add(ToOne(1)));
  ASSERT_TRUE(LoadFrame());
  const std::vector<std::uint16_t> memory = TesterWords();
  const struct {
    std::uint16_t kind;
    std::uint16_t bit;
  } refused[] = {{3, 29}, {4, 29}, {5, 29}, {6, 29}, {7, 29}, {3, 0xFFFF}, {6, 0x2000}};
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", bit " << c.bit);
    boxes_.Clear();
    EXPECT_FALSE(Inject(4, c.kind, c.bit, 0));
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].text,
              "Ошибка не впрыснута: номер бита " + std::to_string(c.bit) + " больше 28.");
    EXPECT_EQ(lib.GetLibLastError(), 2);
    EXPECT_EQ(TesterWords(), memory);
  }
  ASSERT_TRUE(Execute(20));
  ASSERT_TRUE(Add(ToOne(1)));
  ASSERT_TRUE(LoadFrame());
  EXPECT_EQ(Listing(), (Lines{"0000 word 0218 A cmd  gap 8 value 0841",
                              "0002 word 0012 A data gap 0 value 0007",
                              "0004 wait 0007 window 136 result 0006", "0007 end"}))
      << "nothing of the refused records reaches the next message";
}

// A command word with its parity inverted is no valid command: the terminal stays silent, and
// answers the next message as ever.
TEST_F(InjectionSlot, TerminalIgnoresADistortedCommand) {
  ASSERT_TRUE(Inject(1, 10, 0, 0));
  ASSERT_TRUE(Add(ToOne(1)));
  ASSERT_TRUE(Add(ToOne(1)));
  ASSERT_TRUE(Run());
  const Lines l = Listing();
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[2], "0005 wait 0007 window 136 result 0007");
  EXPECT_EQ(l[5], "000C wait 0007 window 136 result 000E");
  EXPECT_EQ(Response(0x07), std::vector<std::uint16_t>{});
  EXPECT_EQ(Response(0x0E), (std::vector<std::uint16_t>{0x0800, 0x2008}));
}

}  // namespace
}  // namespace devices::testing

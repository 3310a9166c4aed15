// Each kind of criterion against a terminal that answers in the way the criterion is about,
// through the library's ExecuteCommand: the result query RESULT_OK runs the check without the
// logs and answers whether the message passed; NUM_ERRORS counts its failures.
#include "CriteriaSlot.h"

namespace devices::testing {
namespace {

struct KindCase {
  const char* name;
  const char* terminal;  // terminal 1's extra bench lines
  MessageFields message;
  CriterionFields criterion;
  bool passes;
};

// The case's name in test listings, where its bytes (addresses among them) would stand.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

MessageFields ToTerminal() {  // bus controller to terminal 1: status word 2 answers
  return MessageFields("m", 0, 1, 2, 2).Data({0x1111, 0x2222}).Status(0xFFFF, 0x0800);
}
MessageFields BetweenTerminals() {  // terminal 2 transmits to terminal 1: both answer
  return MessageFields("m", 2, 1, 4, 1).Transmitter(2, 3).Data({0x0300}).Status(0x1000, 0x0800);
}
MessageFields FromTerminal() {  // terminal 1 transmits subaddress 3: status word 1 and data
  return MessageFields("m", 1, 1, 3, 3).Data({0x1111, 0x2222, 0x3333}).Status(0x0800, 0xFFFF);
}

class CriterionKinds : public CriteriaSlot, public ::testing::WithParamInterface<KindCase> {
 protected:
  void SetUp() override {
    terminal1_ = GetParam().terminal;
    CriteriaSlot::SetUp();
  }
  std::int32_t Query(std::uint16_t kind) {
    CommandRecord q = Command(40);
    q.buff.At(0) = kind;
    q.name = "m";
    EXPECT_TRUE(Execute(q));
    return q.VALUE.Int;
  }
};

TEST_P(CriterionKinds, PassesExactlyWhenTheAnswerFitsIt) {
  const KindCase& c = GetParam();
  ASSERT_TRUE(Execute(55));
  ASSERT_TRUE(Config(1));
  ASSERT_TRUE(Autho("m", c.criterion));
  ASSERT_TRUE(Execute(42));
  ASSERT_TRUE(Execute(56));
  MessageFields m = c.message;
  m.configuration = 1;
  ASSERT_TRUE(Add(m));
  ASSERT_TRUE(Run());
  EXPECT_EQ(Query(2), c.passes ? 1 : 0) << "RESULT_OK";
  EXPECT_EQ(Query(1), c.passes ? 0 : 1) << "NUM_ERRORS";
  EXPECT_EQ(Query(2), c.passes ? 1 : 0) << "the queries leave nothing behind to count twice";
}

const char kIllegalSubaddress2[] = "rx = 1, 3-30\n";

INSTANTIATE_TEST_SUITE_P(
    Criteria, CriterionKinds,
    ::testing::Values(
        // Flags of the status word.
        KindCase{"NormalStatus", "", ToTerminal(), {kStat2, kCs}, true},
        KindCase{"NoFlagsOnAQuietStatus", "", ToTerminal(), {kStat2, 0}, true},
        KindCase{"NoFlagsOnABusyStatus", "busy = 1\n", ToTerminal(), {kStat2, 0}, false},
        KindCase{"BusyDemanded", "busy = 1\n", ToTerminal(), {kStat2, kBusy}, true},
        KindCase{"BusyDemandedNotShown", "", ToTerminal(), {kStat2, kBusy}, false},
        KindCase{"NormalStatusAllowsBusy", "busy = 1\n", ToTerminal(), {kStat2, kCs}, true},
        KindCase{"BusyExcluded", "busy = 1\n", ToTerminal(), {kStat2, kCs, -1, 0x008}, false},
        KindCase{"ServiceRequest", "status_flags = 0x100\n", ToTerminal(), {kStat2, kSrb}, true},
        KindCase{"NormalStatusAllowsServiceRequest",
                 "status_flags = 0x100\n",
                 ToTerminal(),
                 {kStat2, kCs},
                 true},
        // Demanded beside CS, busy or service request is no longer taken for granted.
        KindCase{"NormalStatusWithServiceRequestDemanded",
                 "",
                 ToTerminal(),
                 {kStat2, kCs | kSrb},
                 false},
        KindCase{"NormalStatusWithServiceRequestShown",
                 "status_flags = 0x100\n",
                 ToTerminal(),
                 {kStat2, kCs | kSrb},
                 true},
        KindCase{"NormalStatusWithServiceRequestDemandedBusyShown",
                 "busy = 1\n",
                 ToTerminal(),
                 {kStat2, kCs | kSrb},
                 false},
        KindCase{"NormalStatusWithBusyDemanded", "", ToTerminal(), {kStat2, kCs | kBusy}, false},
        KindCase{
            "NormalStatusWithBusyShown", "busy = 1\n", ToTerminal(), {kStat2, kCs | kBusy}, true},
        KindCase{"SubsystemFlag", "status_flags = 0x4\n", ToTerminal(), {kStat2, kSf}, true},
        KindCase{"SubsystemFlagIsNoNormalStatus",
                 "status_flags = 0x4\n",
                 ToTerminal(),
                 {kStat2, kCs},
                 false},
        KindCase{"BusControlAccepted", "status_flags = 0x2\n", ToTerminal(), {kStat2, kDba}, true},
        KindCase{"TerminalFlag", "stuck_set = 0x1\n", ToTerminal(), {kStat2, kTf}, true},
        KindCase{"TerminalFlagNotShown", "", ToTerminal(), {kStat2, kTf}, false},
        KindCase{"MessageErrorDemanded", kIllegalSubaddress2, ToTerminal(), {kStat2, kMe}, true},
        KindCase{"MessageErrorExcluded",
                 kIllegalSubaddress2,
                 ToTerminal(),
                 {kStat2, kCs, -1, 0x400},
                 false},
        // A status "without status bits" adds nothing to check: no flag may show.
        KindCase{"SupersedingStatus", "", ToTerminal(), {kStat2, kSuperCs}, true},
        KindCase{"SupersedingStatusBusy", "busy = 1\n", ToTerminal(), {kStat2, kSuperCs}, false},
        // No response.
        KindCase{"NoResponseDemanded", "no_response = 1\n", ToTerminal(), {kStat2, kNr}, true},
        KindCase{"NoResponseDemandedButAnswered", "", ToTerminal(), {kStat2, kNr}, false},
        KindCase{"NothingLookedAt", "no_response = 1\n", ToTerminal(), {kStat2, kNone}, true},
        KindCase{"NoWordsNoFlags", "no_response = 1\n", ToTerminal(), {0, 0}, true},
        // Response gap and channel.
        KindCase{"LateStatus", "response_us = 13\n", ToTerminal(), {kStat2, kCs}, false},
        KindCase{"LateStatusAllowed", "response_us = 13\n", ToTerminal(), {kStat2, kNoGap}, true},
        KindCase{"OnTheOtherChannel", "", ToTerminal().OtherChannel(), {kStat2, kCs}, true},
        KindCase{
            "AnsweredOnTheWrongChannel", "other_channel = 1\n", ToTerminal(), {kStat2, kCs}, false},
        // Another terminal's status word shows normal flags, but is not the answer.
        KindCase{
            "StatusOfAnotherAddress", "wrong_address = 7\n", ToTerminal(), {kStat2, kCs}, false},
        // The command words are the tester's own: sent, they are there and right, and carry no
        // flags; the status words beside them are judged as ever.
        KindCase{"CommandWordSent", "", ToTerminal(), {kCmd1, kCs}, true},
        KindCase{"CommandWordSentWithoutFlags", "", ToTerminal(), {kCmd1, 0}, true},
        KindCase{"CommandWordSentButDemandedMissing", "", ToTerminal(), {kCmd1, kNr}, false},
        KindCase{"CommandWordNotSent", "", ToTerminal(), {kCmd2, kCs}, false},
        KindCase{"BothCommandWordsOfATransfer", "", BetweenTerminals(), {kCmd1 | kCmd2, kCs}, true},
        KindCase{"CommandAndStatus", "", ToTerminal(), {kCmd1 | kStat2, kCs}, true},
        KindCase{"CommandAndStatusUnanswered",
                 "no_response = 1\n",
                 ToTerminal(),
                 {kCmd1 | kStat2, kCs},
                 false},
        KindCase{"CommandAndBusyExcluded",
                 "busy = 1\n",
                 ToTerminal(),
                 {kCmd1 | kStat2, kCs, -1, 0x008},
                 false},
        // Data words.
        KindCase{"DataAsExpected", "", FromTerminal(), {kStat1 | kData, kCs}, true},
        KindCase{"DataOtherThanExpected",
                 "",
                 FromTerminal().Data({0x1111, 0x9999, 0x3333}),
                 {kData, kCs},
                 false},
        KindCase{"DataShort", "word_count_delta = -1\n", FromTerminal(), {kData, kCs}, false},
        // A word too many: each word's own code is clean, the count is not.
        KindCase{"DataLong", "word_count_delta = 1\n", FromTerminal(), {kData, kCs}, false},
        KindCase{"DataLongWithFirstValue",
                 "word_count_delta = 1\n",
                 FromTerminal(),
                 {kData, kCs, 0x1111},
                 false},
        KindCase{
            "DataLongStatusAlone", "word_count_delta = 1\n", FromTerminal(), {kStat1, kCs}, true},
        KindCase{"FirstDataValue", "", FromTerminal(), {kData, kCs, 0x1111}, true},
        KindCase{"FirstDataValueOther", "", FromTerminal(), {kData, kCs, 0x1234}, false},
        // A first data value replaces the words' own judgement.
        KindCase{"FirstDataValueOverWrongData",
                 "",
                 FromTerminal().Data({0x1111, 0x9999, 0}),
                 {kData, kCs, 0x1111},
                 true}),
    [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace devices::testing

/*
 * Maps the keywords of the test language to the numbers the rest of the program uses, as constant
 * tables that are each published as a KeywordSet. A set is a span, so ValueParser::Load keeps a
 * view of the table and copies no names. Lookup then scans the entries in order, compares whole
 * names byte for byte and takes the value of the first match. Several statements accept almost the
 * same words, hence the variants: a word left out of a set is not a keyword for the statements
 * that load it. Two macros hold the entries that variants share.
 */
#include "values/Keywords.h"

#include "kshared/BusCommandWord.h"
#include "kshared/ConfigurationRequests.h"
#include "kshared/CriteriaBits.h"
#include "kshared/MessageKinds.h"
#include "kshared/MessageWordSelector.h"
#include "kshared/ModeCodes.h"
#include "kshared/OperationCodes.h"
#include "kshared/RecordCommandWord.h"
#include "kshared/ResolvedCodes.h"
#include "kshared/ValueTypes.h"

namespace quillor::keywords {

namespace {

namespace criteria = kshared::criteria;
namespace kind = kshared::message_kind;
namespace mode = kshared::mode_code;
namespace resolved = kshared::resolved;

// Names are compared to their last character, so BCtoRT and BCtoRT_BROAD cannot be mistaken for
// each other, whichever comes first.
constexpr Keyword kMessageType[] = {
    {"BCtoRT", kind::BCtoRT},
    {"RTtoBC", kind::RTtoBC},
    {"RTtoRT", kind::RTtoRT},
    {"BCtoRT_BROAD", kind::BCtoRT_BROAD},
    {"RTtoRT_BROAD", kind::RTtoRT_BROAD},
    {"MODECODE", kind::MODECODE},
    {"MODECODE_DATA_TX", kind::MODECODE_DATA_TX},
    {"MODECODE_DATA_RX", kind::MODECODE_DATA_RX},
    {"MODECODE_BROAD", kind::MODECODE_BROAD},
    {"MODECODE_DATA_BROAD", kind::MODECODE_DATA_BROAD},
    {"EXTENDED", kind::EXTENDED},
};
// With this set loaded, "RTtoRT" parses as VariableName rather than Unrecognised, because an
// unknown first word is taken for a variable. A caller that refuses the other message types has to
// handle that class too.
constexpr Keyword kMessageTypeLimits[] = {
    {"BCtoRT", kind::BCtoRT}, {"RTtoBC", kind::RTtoBC}, {"BCtoRT_BROAD", kind::BCtoRT_BROAD}};

// The last entry carries no comma behind it, so each user of the macro writes its own before
// adding entries. A flag added here reaches both message class sets at once.
#define QUILLOR_MESSAGE_CLASS_HEAD                                                           \
  {"VALID", criteria::kValid}, {"INVALID", criteria::kInvalid}, {"LEGAL", criteria::kLegal}, \
      {"ILLEGAL", criteria::kIllegal}, {"MODECODE", criteria::kModeCode},                    \
      {"NONMODECODE", criteria::kNonModeCode}, {"BROADCAST", criteria::kBroadcast},          \
      {"NONBROADCAST", criteria::kNonBroadcast}, {                                           \
    "UNDEFINED", criteria::kUndefined                                                        \
  }
// Class flags may be listed: for "VALID|LEGAL" OrOfNames gives kValid | kLegal, while IntValue
// holds only kLegal, the value of the last word looked up.
constexpr Keyword kMessageClass[] = {QUILLOR_MESSAGE_CLASS_HEAD, {"ALL", criteria::kAllClasses}};
// Only here is "VALID|PROHIBITED" a KeywordList; under kMessageClass the same text is
// Unrecognised, since its second word is unknown there.
constexpr Keyword kMessageClassExtended[] = {QUILLOR_MESSAGE_CLASS_HEAD,
                                             {"PROHIBITED", criteria::kProhibited},
                                             {"ALL", criteria::kAllClasses}};
#undef QUILLOR_MESSAGE_CLASS_HEAD

// Matching is byte for byte, so these spellings are part of the language: change a letter and
// texts with the former spelling classify as VariableName. Three sets expand this list and get any
// added code together.
#define QUILLOR_MODE_CODES                                                                \
  {"DINAMIC_BUS_ACCEPTED", mode::kDynamicBusControl}, {"SYNCHRO", mode::kSynchronize},    \
      {"TRANSMIT_STATUS", mode::kTransmitStatus}, {"SELFTEST", mode::kInitiateSelfTest},  \
      {"BLOCKING_TRANSMITTER", mode::kTransmitterShutdown},                               \
      {"DEBLOCKING_TRANSMITTER", mode::kOverrideShutdown},                                \
      {"INHIBIT_TF", mode::kInhibitTerminalFlag}, {"OVERIDE_TF", mode::kOverrideInhibit}, \
      {"RESET_RT", mode::kReset}, {"TRANSMIT_VECTOR_WORD", mode::kTransmitVector},        \
      {"SYNCHRO_DATA", mode::kSynchronizeWithData},                                       \
      {"TRANSMIT_LAST_COMMAND", mode::kTransmitLastCommand},                              \
      {"TRANSMIT_BIT_WORD", mode::kTransmitBitWord},                                      \
      {"BLOCKING_I_TRANSMITTER", mode::kSelectedShutdown}, {                              \
    "DEBLOCKING_I_TRANSMITTER", mode::kSelectedOverride                                   \
  }
constexpr Keyword kModeCode[] = {QUILLOR_MODE_CODES};
// RESOLVED takes its value from the resolved codes, not from the mode codes, and is a keyword only
// in this variant.
constexpr Keyword kModeCodeResolved[] = {QUILLOR_MODE_CODES,
                                         {"RESOLVED", resolved::kResolvedModeCode}};
// Truth values, channel states and mode codes share one value space here. IntValue does not say
// which group matched; where that matters, the word itself is available from FirstToken.
constexpr Keyword kRequestIs[] = {{"TRUE", 1},
                                  {"FALSE", 0},
                                  {"A", kshared::configuration_request::kStateChannelA},
                                  {"B", kshared::configuration_request::kStateChannelB},
                                  QUILLOR_MODE_CODES};
#undef QUILLOR_MODE_CODES

// Only the special addresses need names. A text such as "5" starts with a digit, so Parse returns
// Number before it looks at this table.
constexpr Keyword kAddress[] = {{"TM", resolved::kOwnAddress},
                                {"NOTM", resolved::kOtherTerminal},
                                {"BROAD", kshared::bus::kBroadcastAddress}};
// "BROAD" parses as VariableName with this set, not as an address.
constexpr Keyword kAddressNoBroadcast[] = {{"TM", resolved::kOwnAddress},
                                           {"NOTM", resolved::kOtherTerminal}};

namespace comparison = kshared::comparison;
// GR and GREQ, or LS and LSEQ, may stand in either order, because a match has to cover the whole
// word.
constexpr Keyword kComparison[] = {{"EQU", comparison::Equ},   {"GR", comparison::Gr},
                                   {"LS", comparison::Ls},     {"GREQ", comparison::GrEq},
                                   {"LSEQ", comparison::LsEq}, {"NEQ", comparison::NEq}};

namespace operation = kshared::operation;
// LOG does not match the text "LOG_10": the comparison also requires both names to end together.
constexpr Keyword kOperation[] = {
    {"INIT", operation::Init},
    {"PLUS", operation::Plus},
    {"MINUS", operation::Minus},
    {"DIV", operation::Div},
    {"AND", operation::And},
    {"OR", operation::Or},
    {"XOR", operation::Xor},
    {"LOG_10", operation::Log10},
    {"LOG", operation::Log},
    {"MULT", operation::Mult},
    {"SHIFT_LEFT", operation::ShiftLeft},
    {"SHIFT_RIGHT", operation::ShiftRight},
    {"MIN", operation::Min},
    {"MAX", operation::Max},
    {"MOD", operation::Mod},
};

// The words and fields of a message, as the engine and the device library read them.
namespace word = kshared::message_word;

// These values select one word each. To name several words in one attribute, use the masks of
// kWordMask, whose values are meant to be combined with OR.
constexpr Keyword kWordSelector[] = {{"CMD1", word::Command1},
                                     {"CMD2", word::Command2},
                                     {"STAT1", word::Status1},
                                     {"STAT2", word::Status2},
                                     {"DATA", word::FirstData}};
// Holds the same pairs as kWordSelector with STAT2 behind DATA. As no name occurs twice, both
// orders give the same lookup results.
constexpr Keyword kWordSelectorMessage[] = {{"CMD1", word::Command1},
                                            {"CMD2", word::Command2},
                                            {"STAT1", word::Status1},
                                            {"DATA", word::FirstData},
                                            {"STAT2", word::Status2}};
// Adds the message fields to the five words, so one attribute can name either; the Field values
// come from the same message_word namespace as the word selectors.
constexpr Keyword kWordSelectorCopy[] = {
    {"CMD1", word::Command1},
    {"CMD2", word::Command2},
    {"STAT1", word::Status1},
    {"STAT2", word::Status2},
    {"DATA", word::FirstData},
    {"TYPE_MESS", word::FieldKind},
    {"ADRESS1", word::FieldAddress1},
    {"ADRESS2", word::FieldAddress2},
    {"SA1", word::FieldSubaddress1},
    {"SA2", word::FieldSubaddress2},
    {"DATA_COUNT", word::FieldWordCount},
    {"CHANNEL", word::FieldChannel},
    {"ROLE", word::FieldRole},
    {"CODE", word::FieldCode},
    {"LEGAL", word::FieldLegal},
    {"T_R", word::FieldTransmit},
};
constexpr Keyword kWordSelectorStatus[] = {{"STAT1", word::Status1}, {"STAT2", word::Status2}};

// Masks are read through OrOfNames: "CMD1|DATA" gives MaskCommand1 | MaskData, and a repeated word
// changes nothing.
constexpr Keyword kWordMask[] = {{"CMD1", word::MaskCommand1},
                                 {"CMD2", word::MaskCommand2},
                                 {"STAT1", word::MaskStatus1},
                                 {"DATA", word::MaskData},
                                 {"STAT2", word::MaskStatus2}};
// Same pairs as kWordMask in another order; neither a lookup nor the OR of a list depends on it.
constexpr Keyword kWordMaskAutho[] = {{"STAT1", word::MaskStatus1},
                                      {"STAT2", word::MaskStatus2},
                                      {"DATA", word::MaskData},
                                      {"CMD1", word::MaskCommand1},
                                      {"CMD2", word::MaskCommand2}};

// Destination type codes.
constexpr Keyword kDevice[] = {{"Display", kshared::Display},
                               {"Tester", kshared::Tester},
                               {"PROCESSOR", kshared::PROCESSOR},
                               {"Monitor", kshared::Monitor},
                               {"HANDLE", kshared::HANDLE}};
// "HANDLE" alone becomes a VariableName here, and "Tester|HANDLE" is Unrecognised.
constexpr Keyword kDeviceNoHandle[] = {{"Display", kshared::Display},
                                       {"Tester", kshared::Tester},
                                       {"PROCESSOR", kshared::PROCESSOR},
                                       {"Monitor", kshared::Monitor}};
constexpr Keyword kDeviceTesterHandle[] = {{"Tester", kshared::Tester},
                                           {"HANDLE", kshared::HANDLE}};
// The zeros carry no device code: only the ValueClass and the tokens are of use after a parse with
// this set. Monitor is absent, so "HANDLE|Monitor" is Unrecognised while "HANDLE|Tester" is a
// KeywordList.
constexpr Keyword kDeviceClassify[] = {
    {"Display", 0}, {"Tester", 0}, {"PROCESSOR", 0}, {"HANDLE", 0}};
// Again only the class counts; Display and PROCESSOR are no keywords in this form.
constexpr Keyword kDeviceClassifyConfig[] = {{"Tester", 0}, {"HANDLE", 0}};
constexpr Keyword kDeviceClassifySend[] = {{"Tester", 0}};

// A BOOL is an INT; a declared LONG is one too.
namespace value_type = kshared::value_type;
// INT and BOOL yield the same code, so only the token text can tell them apart after a parse.
constexpr Keyword kValueType[] = {{"INT", value_type::Int},
                                  {"LONG", value_type::Long},
                                  {"FLOAT", value_type::Float},
                                  {"BOOL", value_type::Int},
                                  {"STRING", value_type::String}};
// LONG maps to Int here but to Long in kValueType, so exchanging the two sets changes the code a
// LONG gets.
constexpr Keyword kValueTypeDecl[] = {{"INT", value_type::Int},
                                      {"BOOL", value_type::Int},
                                      {"FLOAT", value_type::Float},
                                      {"LONG", value_type::Int},
                                      {"STRING", value_type::String}};
// Without STRING in the set, that word classifies as VariableName.
constexpr Keyword kValueTypeArray[] = {{"INT", value_type::Int},
                                       {"LONG", value_type::Long},
                                       {"FLOAT", value_type::Float},
                                       {"BOOL", value_type::Int}};
// LONG and BOOL are no keywords here, even though BOOL would share INT's code.
constexpr Keyword kValueTypeHandle[] = {
    {"INT", value_type::Int}, {"FLOAT", value_type::Float}, {"STRING", value_type::String}};

// "TRUE" is a Keyword with value 1, whereas "1" is a Number with the same IntValue; a caller that
// accepts both has to allow both classes.
constexpr Keyword kBoolean[] = {{"TRUE", 1}, {"FALSE", 0}};
constexpr Keyword kChannel[] = {{"CURRENT", 0}, {"ANOTHER", 1}};
namespace role = kshared::message_role;
constexpr Keyword kRole[] = {{"BC", role::BC}, {"RT", role::RT}, {"RT2", role::RT2}};

}  // namespace

// These spans point into arrays of static storage, which meets the rule that a set outlives every
// parse using it. constinit makes the compiler reject a set that needs run-time initialisation, so
// static initialisers elsewhere can use them. The extern declarations of the header give these
// const objects external linkage.
constinit const KeywordSet MessageType{kMessageType};
constinit const KeywordSet MessageTypeLimits{kMessageTypeLimits};
constinit const KeywordSet MessageClass{kMessageClass};
constinit const KeywordSet MessageClassExtended{kMessageClassExtended};
constinit const KeywordSet ModeCode{kModeCode};
constinit const KeywordSet ModeCodeResolved{kModeCodeResolved};
constinit const KeywordSet RequestIs{kRequestIs};
constinit const KeywordSet Address{kAddress};
constinit const KeywordSet AddressNoBroadcast{kAddressNoBroadcast};
constinit const KeywordSet Comparison{kComparison};
constinit const KeywordSet Operation{kOperation};
constinit const KeywordSet WordSelector{kWordSelector};
constinit const KeywordSet WordSelectorMessage{kWordSelectorMessage};
constinit const KeywordSet WordSelectorCopy{kWordSelectorCopy};
constinit const KeywordSet WordSelectorStatus{kWordSelectorStatus};
constinit const KeywordSet WordMask{kWordMask};
constinit const KeywordSet WordMaskAutho{kWordMaskAutho};
constinit const KeywordSet Device{kDevice};
constinit const KeywordSet DeviceNoHandle{kDeviceNoHandle};
constinit const KeywordSet DeviceTesterHandle{kDeviceTesterHandle};
constinit const KeywordSet DeviceClassify{kDeviceClassify};
constinit const KeywordSet DeviceClassifyConfig{kDeviceClassifyConfig};
constinit const KeywordSet DeviceClassifySend{kDeviceClassifySend};
constinit const KeywordSet ValueType{kValueType};
constinit const KeywordSet ValueTypeDecl{kValueTypeDecl};
constinit const KeywordSet ValueTypeArray{kValueTypeArray};
constinit const KeywordSet ValueTypeHandle{kValueTypeHandle};
constinit const KeywordSet Boolean{kBoolean};
constinit const KeywordSet Channel{kChannel};
// A new set needs three things: its table above, its definition here and its extern declaration in
// the header.
constinit const KeywordSet Role{kRole};

}  // namespace quillor::keywords

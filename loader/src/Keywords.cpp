#include "Keywords.h"

#include "kshared/BusCommandWord.h"
#include "kshared/CriteriaBits.h"
#include "kshared/MessageWordSelector.h"

namespace quillor::keywords {

namespace {

namespace criteria = kshared::criteria;

constexpr Keyword kMessageType[] = {
    {"BCtoRT", 0},         {"RTtoBC", 1},           {"RTtoRT", 2},
    {"BCtoRT_BROAD", 3},   {"RTtoRT_BROAD", 4},     {"MODECODE", 5},
    {"MODECODE_DATA_TX", 6}, {"MODECODE_DATA_RX", 7}, {"MODECODE_BROAD", 8},
    {"MODECODE_DATA_BROAD", 9}, {"EXTENDED", 10},
};
constexpr Keyword kMessageTypeLimits[] = {{"BCtoRT", 0}, {"RTtoBC", 1}, {"BCtoRT_BROAD", 3}};

#define QUILLOR_MESSAGE_CLASS_HEAD                                                      \
  {"VALID", criteria::kValid}, {"INVALID", criteria::kInvalid}, {"LEGAL", criteria::kLegal}, \
      {"ILLEGAL", criteria::kIllegal}, {"MODECODE", criteria::kModeCode},                   \
      {"NONMODECODE", criteria::kNonModeCode}, {"BROADCAST", criteria::kBroadcast},         \
      {"NONBROADCAST", criteria::kNonBroadcast}, {"UNDEFINED", criteria::kUndefined}
constexpr Keyword kMessageClass[] = {QUILLOR_MESSAGE_CLASS_HEAD, {"ALL", criteria::kAllClasses}};
constexpr Keyword kMessageClassExtended[] = {QUILLOR_MESSAGE_CLASS_HEAD,
                                             {"PROHIBITED", criteria::kProhibited},
                                             {"ALL", criteria::kAllClasses}};
#undef QUILLOR_MESSAGE_CLASS_HEAD

#define QUILLOR_MODE_CODES                                                                 \
  {"DINAMIC_BUS_ACCEPTED", 0}, {"SYNCHRO", 1}, {"TRANSMIT_STATUS", 2}, {"SELFTEST", 3},    \
      {"BLOCKING_TRANSMITTER", 4}, {"DEBLOCKING_TRANSMITTER", 5}, {"INHIBIT_TF", 6},       \
      {"OVERIDE_TF", 7}, {"RESET_RT", 8}, {"TRANSMIT_VECTOR_WORD", 16},                    \
      {"SYNCHRO_DATA", 17}, {"TRANSMIT_LAST_COMMAND", 18}, {"TRANSMIT_BIT_WORD", 19},      \
      {"BLOCKING_I_TRANSMITTER", 20}, {"DEBLOCKING_I_TRANSMITTER", 21}
constexpr Keyword kModeCode[] = {QUILLOR_MODE_CODES};
constexpr Keyword kModeCodeResolved[] = {QUILLOR_MODE_CODES, {"RESOLVED", 254}};
constexpr Keyword kRequestIs[] = {{"TRUE", 1}, {"FALSE", 0}, {"A", 3}, {"B", 4},
                                  QUILLOR_MODE_CODES};
#undef QUILLOR_MODE_CODES

constexpr Keyword kAddress[] = {{"TM", 170},
                                {"NOTM", 187},
                                {"BROAD", kshared::bus::kBroadcastAddress}};
constexpr Keyword kAddressNoBroadcast[] = {{"TM", 170}, {"NOTM", 187}};

constexpr Keyword kComparison[] = {{"EQU", 20}, {"GR", 21},   {"LS", 22},
                                   {"GREQ", 23}, {"LSEQ", 24}, {"NEQ", 25}};

constexpr Keyword kOperation[] = {
    {"INIT", 3},  {"PLUS", 4},    {"MINUS", 5},      {"DIV", 6},         {"AND", 7},
    {"OR", 8},    {"XOR", 9},     {"LOG_10", 10},    {"LOG", 11},        {"MULT", 12},
    {"SHIFT_LEFT", 13}, {"SHIFT_RIGHT", 14}, {"MIN", 15}, {"MAX", 16}, {"MOD", 17},
};

// The words and fields of a message, as the engine and the device library read them.
namespace word = kshared::message_word;

constexpr Keyword kWordSelector[] = {{"CMD1", word::Command1},
                                     {"CMD2", word::Command2},
                                     {"STAT1", word::Status1},
                                     {"STAT2", word::Status2},
                                     {"DATA", word::FirstData}};
constexpr Keyword kWordSelectorMessage[] = {{"CMD1", word::Command1},
                                            {"CMD2", word::Command2},
                                            {"STAT1", word::Status1},
                                            {"DATA", word::FirstData},
                                            {"STAT2", word::Status2}};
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

constexpr Keyword kWordMask[] = {{"CMD1", word::MaskCommand1},
                                 {"CMD2", word::MaskCommand2},
                                 {"STAT1", word::MaskStatus1},
                                 {"DATA", word::MaskData},
                                 {"STAT2", word::MaskStatus2}};
constexpr Keyword kWordMaskAutho[] = {{"STAT1", word::MaskStatus1},
                                      {"STAT2", word::MaskStatus2},
                                      {"DATA", word::MaskData},
                                      {"CMD1", word::MaskCommand1},
                                      {"CMD2", word::MaskCommand2}};

constexpr Keyword kDevice[] = {{"Display", 778}, {"Tester", 257}, {"PROCESSOR", 266},
                               {"Monitor", 260}, {"HANDLE", 265}};
constexpr Keyword kDeviceNoHandle[] = {{"Display", 778}, {"Tester", 257}, {"PROCESSOR", 266},
                                       {"Monitor", 260}};
constexpr Keyword kDeviceTesterHandle[] = {{"Tester", 257}, {"HANDLE", 265}};
constexpr Keyword kDeviceClassify[] = {{"Display", 0}, {"Tester", 0}, {"PROCESSOR", 0},
                                       {"HANDLE", 0}};
constexpr Keyword kDeviceClassifyConfig[] = {{"Tester", 0}, {"HANDLE", 0}};
constexpr Keyword kDeviceClassifySend[] = {{"Tester", 0}};

constexpr Keyword kValueType[] = {{"INT", 1}, {"LONG", 3}, {"FLOAT", 2}, {"BOOL", 1},
                                  {"STRING", 4}};
constexpr Keyword kValueTypeDecl[] = {{"INT", 1}, {"BOOL", 1}, {"FLOAT", 2}, {"LONG", 1},
                                      {"STRING", 4}};
constexpr Keyword kValueTypeArray[] = {{"INT", 1}, {"LONG", 3}, {"FLOAT", 2}, {"BOOL", 1}};
constexpr Keyword kValueTypeHandle[] = {{"INT", 1}, {"FLOAT", 2}, {"STRING", 4}};

constexpr Keyword kBoolean[] = {{"TRUE", 1}, {"FALSE", 0}};
constexpr Keyword kChannel[] = {{"CURRENT", 0}, {"ANOTHER", 1}};
constexpr Keyword kRole[] = {{"BC", 64}, {"RT", 32}, {"RT2", 16}};

}  // namespace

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
constinit const KeywordSet Role{kRole};

}  // namespace quillor::keywords

// The shared keyword sets give the values the test language defines, in their order: stored
// test descriptions and the device library's tables indexed by these values rely on them, so
// a shared name given another value must show here and not only as a changed translation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "values/Keywords.h"

namespace quillor {
namespace {

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

// Copies the set into pairs in its own iteration order and keeps repeated values, so comparing two
// vectors catches a moved, missing or extra entry as well as a changed number. A map keyed by
// value would merge INT and BOOL, which are both 1.
Entries Of(KeywordSet set) {
  Entries entries;
  for (const Keyword& k : set) entries.emplace_back(k.name, k.value);
  return entries;
}

// The head is taken by value, so passing modeCodes leaves the caller's list intact for the next
// row. The 15 mode codes plus RESOLVED make 16 entries; for RequestIs the four extra names come
// first and the codes after them, 19 in all.
Entries Joined(Entries head, const Entries& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(KeywordsTest, SharedSetsGiveTheLanguagesValuesInOrder) {
  // Shared by three rows below. The values run from 0 to 8 and go on at 16, with no entry for 9 to
  // 15. In RequestIs they overlap the extra names: TRUE and SYNCHRO are both 1, so a value alone
  // does not tell which name was written there.
  const Entries modeCodes = {
      {"DINAMIC_BUS_ACCEPTED", 0},
      {"SYNCHRO", 1},
      {"TRANSMIT_STATUS", 2},
      {"SELFTEST", 3},
      {"BLOCKING_TRANSMITTER", 4},
      {"DEBLOCKING_TRANSMITTER", 5},
      {"INHIBIT_TF", 6},
      {"OVERIDE_TF", 7},
      {"RESET_RT", 8},
      {"TRANSMIT_VECTOR_WORD", 16},
      {"SYNCHRO_DATA", 17},
      {"TRANSMIT_LAST_COMMAND", 18},
      {"TRANSMIT_BIT_WORD", 19},
      {"BLOCKING_I_TRANSMITTER", 20},
      {"DEBLOCKING_I_TRANSMITTER", 21},
  };
  // Similar sets keep separate rows because one name can differ between them: LONG is 3 in
  // ValueType and ValueTypeArray but 1 in ValueTypeDecl, which also lists its names in another
  // order.
  const struct {
    const char* set;
    KeywordSet actual;
    Entries expected;
  } cases[] = {
      {"MessageType",
       keywords::MessageType,
       {{"BCtoRT", 0},
        {"RTtoBC", 1},
        {"RTtoRT", 2},
        {"BCtoRT_BROAD", 3},
        {"RTtoRT_BROAD", 4},
        {"MODECODE", 5},
        {"MODECODE_DATA_TX", 6},
        {"MODECODE_DATA_RX", 7},
        {"MODECODE_BROAD", 8},
        {"MODECODE_DATA_BROAD", 9},
        {"EXTENDED", 10}}},
      {"MessageTypeLimits",
       keywords::MessageTypeLimits,
       {{"BCtoRT", 0}, {"RTtoBC", 1}, {"BCtoRT_BROAD", 3}}},
      {"ModeCode", keywords::ModeCode, modeCodes},
      {"ModeCodeResolved", keywords::ModeCodeResolved, Joined(modeCodes, {{"RESOLVED", 254}})},
      {"RequestIs", keywords::RequestIs,
       Joined({{"TRUE", 1}, {"FALSE", 0}, {"A", 3}, {"B", 4}}, modeCodes)},
      {"Address", keywords::Address, {{"TM", 170}, {"NOTM", 187}, {"BROAD", 31}}},
      {"AddressNoBroadcast", keywords::AddressNoBroadcast, {{"TM", 170}, {"NOTM", 187}}},
      {"Comparison",
       keywords::Comparison,
       {{"EQU", 20}, {"GR", 21}, {"LS", 22}, {"GREQ", 23}, {"LSEQ", 24}, {"NEQ", 25}}},
      {"Operation",
       keywords::Operation,
       {{"INIT", 3},
        {"PLUS", 4},
        {"MINUS", 5},
        {"DIV", 6},
        {"AND", 7},
        {"OR", 8},
        {"XOR", 9},
        {"LOG_10", 10},
        {"LOG", 11},
        {"MULT", 12},
        {"SHIFT_LEFT", 13},
        {"SHIFT_RIGHT", 14},
        {"MIN", 15},
        {"MAX", 16},
        {"MOD", 17}}},
      {"Device",
       keywords::Device,
       {{"Display", 778}, {"Tester", 257}, {"PROCESSOR", 266}, {"Monitor", 260}, {"HANDLE", 265}}},
      {"DeviceNoHandle",
       keywords::DeviceNoHandle,
       {{"Display", 778}, {"Tester", 257}, {"PROCESSOR", 266}, {"Monitor", 260}}},
      {"DeviceTesterHandle", keywords::DeviceTesterHandle, {{"Tester", 257}, {"HANDLE", 265}}},
      {"ValueType",
       keywords::ValueType,
       {{"INT", 1}, {"LONG", 3}, {"FLOAT", 2}, {"BOOL", 1}, {"STRING", 4}}},
      {"ValueTypeDecl",
       keywords::ValueTypeDecl,
       {{"INT", 1}, {"BOOL", 1}, {"FLOAT", 2}, {"LONG", 1}, {"STRING", 4}}},
      {"ValueTypeArray",
       keywords::ValueTypeArray,
       {{"INT", 1}, {"LONG", 3}, {"FLOAT", 2}, {"BOOL", 1}}},
      {"ValueTypeHandle", keywords::ValueTypeHandle, {{"INT", 1}, {"FLOAT", 2}, {"STRING", 4}}},
      {"Role", keywords::Role, {{"BC", 64}, {"RT", 32}, {"RT2", 16}}},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports each set that differs.
  for (const auto& c : cases) EXPECT_EQ(Of(c.actual), c.expected) << c.set;
}

}  // namespace
}  // namespace quillor

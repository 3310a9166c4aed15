// The words of the records that change the next message's words (FLAGS, WORD_CHANGE,
// WORD_INJ_ERROR), which the loader writes and the device library queues and applies, and the
// codes their keywords give. One layout, read and written through these names.
#pragma once

#include <cstdint>

#include "kshared/TaggedValueRecords.h"

namespace kshared::word_modification {

// Word 0 of each record: the tag (tagged_value::TagOf) of each attribute's index that names a
// variable. The device library puts the tagged value in the attribute's word before the record
// waits for the message.
enum : int { Mask = 0 };

// FLAGS' record: which words of the message are checked or transmitted.
namespace flags {
enum : int {
  Words = 1,   // the words (word-set bits)
  Action = 2,  // one of the actions below
};
// The attributes' indexes, as the mask bits name them.
enum : int { IndexWords = 0, IndexAction = 1 };
enum FlagAction : std::uint16_t {
  kSetCheck = 1,      // SET_CHECK
  kResetCheck = 2,    // RESET_CHECK
  kSetTransmit = 4,   // SET_TRANSMIT
  kResetTransmit = 8  // RESET_TRANSMIT
};
}  // namespace flags

// WORD_CHANGE's record: one word of the message changed, or its dead time set.
namespace word_change {
enum : int {
  Word = 1,   // the word's selector plus its offset
  Kind = 2,   // one of the kinds below; never a variable
  Value = 3,  // the new value, the time or the field
};
// The attributes' indexes: a variable offset is added to word Word.
enum : int { IndexWord = 0, IndexOffset = 1, IndexValue = 2 };
enum ChangeKind : std::uint16_t {
  kCdChange = 1,               // CD_CHANGE
  kSynchroChange = 3,          // SYNCHRO_CHANGE
  kChannelAnother = 7,         // CH_ANOTHER
  kOnlyGap = 10,               // ONLY_GAP: the dead time in us
  kOnlyGapTick = 11,           // ONLY_GAP_TICK: the dead time in ticks
  kValue = 12,                 // VALUE
  kValueAddress = 20,          // VALUE_ADDR
  kValueTransmitReceive = 21,  // VALUE_T_R
  kValueSubaddress = 22,       // VALUE_SA
  kValueWordCount = 23,        // VALUE_WC
  kValueBitSet = 24,           // VALUE_BITSET
};
}  // namespace word_change

// WORD_INJ_ERROR's record: one word of the message distorted.
namespace inject {
enum : int {
  Word = 1,        // the word's selector plus its offset
  Distortion = 2,  // the distortion's code (its keyword's value)
  Bit = 3,         // the bit number, for the kinds that take one
  Duration = 4,    // its time in ns, for the kinds that take one
};
// The attributes' indexes: a variable offset is added to word Word.
enum : int { IndexWord = 0, IndexOffset = 1, IndexDistortion = 2, IndexBit = 3, IndexDuration = 4 };
// The distortions word Distortion names: their keywords' values. The kinds from kSkipBit to
// kRectify take a bit number; the shifts of a synchro, a sign or the parity a time.
enum Distortion : std::uint16_t {
  kSynchroShiftLeft = 1,   // SYNCHRO_SHIFT_LEFT
  kSynchroShiftRight = 2,  // SYNCHRO_SHIFT_RIGHT
  kSkipBit = 3,            // SKIP_BIT
  kSignLeft = 4,           // SIGN_LEFT
  kSignRight = 5,          // SIGN_RIGHT
  kSignInvert = 6,         // SIGN_INVERT
  kRectify = 7,            // RECTIFY
  kParityLeft = 8,         // PARITY_LEFT
  kParityRight = 9,        // PARITY_RIGHT
  kParityInvert = 10,      // PARITY_INVERT
  kShorten1Bit = 11,       // SHORTING_1_BIT
  kShorten2Bits = 12,      // SHORTING_2_BIT
  kShorten3Bits = 13,      // SHORTING_3_BIT
  kLengthen1Bit = 14,      // LENGTHENING_1_BIT
  kLengthen2Bits = 15,     // LENGTHENING_2_BIT
  kLengthen3Bits = 16,     // LENGTHENING_3_BIT
  kSynchro111100 = 17,     // SYNCHRO_111100
  kSynchro110000 = 18,     // SYNCHRO_110000
  kSynchro111001 = 19,     // SYNCHRO_111001
  kSynchro011000 = 20,     // SYNCHRO_011000
  kSynchro000011 = 21,     // SYNCHRO_000011
  kSynchro001111 = 22,     // SYNCHRO_001111
  kSynchro000110 = 23,     // SYNCHRO_000110
  kSynchro100111 = 24,     // SYNCHRO_100111
};
}  // namespace inject

}  // namespace kshared::word_modification

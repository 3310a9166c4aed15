// Bus messages and frames of the protocol tester: message descriptions, frame elements and
// their words, and the compilation of a frame into the tester program, its run and the
// read-back of each message's response.
#pragma once

#include <cstdint>

#include "kshared/MessageWordSelector.h"
#include "zevl2/Errors.h"
#include "zevl2/Types.h"

namespace zevl2 {

inline constexpr std::uint32_t kFrameMessageTag = 0x88880012u;
inline constexpr std::uint32_t kFrameListTag = 0x88880024u;
inline constexpr std::uint32_t kFrameControlTag = 0x88880112u;
inline constexpr std::uint32_t kFrameTableTag = 0x88880122u;

// Word bits of a message; every mask below uses them. They are the word sets that test
// descriptions state, so the loader's records reach the adapter unchanged.
inline constexpr std::uint8_t kWordCw1 = kshared::message_word::MaskCommand1;
inline constexpr std::uint8_t kWordCw2 = kshared::message_word::MaskCommand2;
inline constexpr std::uint8_t kWordSw1 = kshared::message_word::MaskStatus1;
inline constexpr std::uint8_t kWordData = kshared::message_word::MaskData;
inline constexpr std::uint8_t kWordSw2 = kshared::message_word::MaskStatus2;

// Word ids of the command and status words (data words are 0-31, table items 64-255).
inline constexpr std::uint8_t kWordIdCw1 = 33;
inline constexpr std::uint8_t kWordIdCw2 = 34;
inline constexpr std::uint8_t kWordIdSw1 = 35;
inline constexpr std::uint8_t kWordIdSw2 = 36;

inline constexpr std::uint8_t kChannelBOption = 0x80;  // responseOptions bit 7
inline constexpr std::uint32_t kOptionPlainSubaddress31 = 0x8;
inline constexpr std::uint32_t kOptionPlainAddress31 = 0x10000;

struct MessageDescription {
  std::uint16_t format;
  std::uint16_t dataCount;
  std::uint16_t options;
  std::uint16_t commandWord1;
  std::uint16_t commandWord2;
  std::uint16_t dataWords[32];
  std::uint16_t statusWord1;  // 0xFFFF: the message has none
  std::uint16_t statusWord2;
  std::uint16_t reserved[3];
  std::uint8_t presentWords;
  std::uint8_t transmittedWords;
  std::uint8_t expectedWords;
  std::uint8_t responseOptions;
};

struct WordSlot {
  std::uint16_t value;
  std::uint16_t control;
  std::uint16_t parameter;
  std::uint8_t mode;  // 0 absent, 1 transmitted, 2 or 3 expected
  std::uint32_t resultAddress;
};

inline constexpr int kSlotCount = 36;

// A message, control entry or word table: one element of a frame.
struct FrameMessage {
  std::uint32_t tag;
  FrameMessage* next;
  WordSlot slots[kSlotCount];  // 0 CW1, 1 CW2, 2 SW1, 3 SW2, 4..35 data words 0..31
  MessageDescription reference;
  std::uint16_t* tableItems;  // three words per item: code, parameter, value
  std::uint32_t tableCount;
  std::uint8_t overlaid;
  float overlayOffset;  // us after the start of the element before
};
using FrameControlEntry = FrameMessage;
using FrameWordTable = FrameMessage;

struct FrameList {
  std::uint32_t tag;
  FrameMessage* first;
  FrameMessage* last;
  AdapterHandle* adapter;
  std::int32_t count;
  // The element found last, so that looking elements up in order does not walk the list
  // from its start each time (elements are never removed from a live frame).
  std::int32_t cursorIndex;
  FrameMessage* cursor;
};

struct WordControl {
  std::uint8_t wordId;  // 0xFF ends a list
  std::uint16_t time;
  std::uint8_t flags;
  std::uint16_t parameter;
};

// Word ids and slots.
// The slot of a word id (data 0-31, kWordIdCw1 ... kWordIdSw2, table items 64-255); 255 for none.
std::uint8_t SlotOfWordId(std::uint8_t wordId);
// Mappings between word bits (kWordCw1 ...), word ids and slots; 0 or 255 where none exists.
// The slot of a bit is here, as every compile and read-back asks it per word kind.
constexpr std::uint8_t SlotOfWordBit(std::uint8_t bit) {
  switch (bit) {
    case kWordCw1: return 0;
    case kWordCw2: return 1;
    case kWordSw1: return 2;
    case kWordData: return 4;
    case kWordSw2: return 3;
    default: return 255;
  }
}
std::uint8_t WordIdOfBit(std::uint8_t bit);
std::uint8_t WordBitOfSlot(std::uint8_t slot);
// The response position of an expected word (56 + 80 per expected word up to the first
// transmitted one, in quarter microseconds); 0 when the bit is not expected.
std::uint16_t WordPosition(std::uint8_t bit, const MessageDescription& d);

// Descriptions.
// Validates and encodes a message description (options add the defaults): d; format 0 for an
// invalid parameter set; kErrFormat for an invalid format; null with kErrBadArgument for no d.
MessageDescription* InitMessageDescription(MessageDescription* d, std::uint8_t format,
                                           std::uint8_t rtA, std::uint8_t subaddressA,
                                           std::uint8_t rtB, std::uint16_t subaddressB,
                                           std::uint8_t count, const std::uint16_t* data,
                                           std::uint32_t options);
// Works out which words are present, transmitted and expected: d, or null with
// kErrBadArgument for no d.
MessageDescription* SetMessageWordFlags(MessageDescription* d, const std::uint16_t* data,
                                        std::uint16_t statusWord1, std::uint16_t statusWord2,
                                        std::uint8_t responseOptions, std::uint8_t extraWords);
// InitMessageDescription with options 0, then SetMessageWordFlags: d, or null with kErrFormat
// when the parameters are invalid.
MessageDescription* MakeMessageDescription(MessageDescription* d, std::uint8_t format,
                                           std::uint8_t rtA, std::uint8_t subaddressA,
                                           std::uint8_t rtB, std::uint16_t subaddressB,
                                           std::uint8_t count, const std::uint16_t* data,
                                           std::uint16_t statusWord1, std::uint16_t statusWord2,
                                           std::uint8_t responseOptions, std::uint8_t extraWords);

// Frames and elements.
// An empty frame of the handle: the frame, or null with kErrBadHandle, kErrNoMemory.
FrameList* CreateFrame(AdapterHandle* h);
// The number of elements; 0 with kErrNotFrame.
std::int32_t GetFrameSize(FrameList* frame);
// Element i: the element, or null with kErrNotFrame or kErrBadArgument (i outside).
FrameMessage* GetFrameElement(FrameList* frame, std::int32_t i);
// Appends a copy of element (the caller keeps its own): kOk; kErrNotFrame (also a null
// element); kErrNotElement; kErrNoMemory.
std::int32_t AppendToFrame(FrameList* frame, const FrameMessage* element);
// Appends element itself: on kOk the frame owns it (DestroyFrame frees it; the caller neither
// destroys it nor appends it again), else the caller keeps it. Codes as AppendToFrame's but
// kErrNoMemory. For a caller that would free its element right after the append.
std::int32_t MoveToFrame(FrameList* frame, FrameMessage* element);
// Frees the elements, last first, and the frame: kOk; kErrNotFrame; kErrNoElement.
std::int32_t DestroyFrame(FrameList* frame);
// A message element from d: the element, or null with kErrBadHandle, kErrBadArgument (null d),
// kErrNoMemory. CreateBlankMessage builds one with no words.
FrameMessage* CreateMessage(AdapterHandle* h, const MessageDescription* d);
FrameMessage* CreateBlankMessage(AdapterHandle* h, std::uint8_t responseOptions);
// Frees a message, control entry or word-table element: kOk; kErrNotElement.
std::int32_t DestroyMessage(FrameMessage* element);
// A control entry (an opcode of kshared/FrameControlCodes.h): the entry, or null with
// kErrBadHandle, kErrBadArgument, kErrNoMemory.
FrameControlEntry* CreateControlEntry(AdapterHandle* h, std::uint16_t opcode, std::uint16_t value);
// A word table of count items for the caller to fill: the table, or null with kErrBadHandle,
// kErrNoMemory, kErrBadArgument (count 0), kErrDriver (no room for the items).
FrameWordTable* CreateWordTable(AdapterHandle* h, std::uint32_t count);
// Builds a message with its word controls and appends it: kOk; kErrNotFrame; the first error.
// The plural form does it for n messages and stops at the first error.
std::int32_t AddMessageToFrame(FrameList* frame, const MessageDescription* d,
                               const WordControl* list);
std::int32_t AddMessagesToFrame(FrameList* frame, std::int32_t n, const MessageDescription* d,
                                const WordControl* records);

// Words of a message.
// Every word operation checks its element: kErrNotElement; a word id without a slot:
// kErrBadArgument. Answers kOk unless said otherwise.

// Adds setBits to and removes clearBits from the present and transmitted words.
std::int32_t SetTransmittedWords(FrameMessage* m, std::uint8_t setBits, std::uint8_t clearBits);
// Adds setBits to the present and expected words and removes clearBits from the expected.
std::int32_t SetExpectedWords(FrameMessage* m, std::uint8_t setBits, std::uint8_t clearBits);
// Sets a word's mode (0 absent, 1 transmitted, 2 or 3 expected) and value.
std::int32_t SetWordMode(FrameMessage* m, std::uint8_t wordId, std::uint8_t mode,
                         std::uint16_t value);
// Clears a message word, or removes a table item (later items move down).
std::int32_t ClearMessageWord(FrameMessage* m, std::uint8_t wordId);
// Sets a word's value and its reference copy, or a table item's value.
std::int32_t SetMessageWord(FrameMessage* m, std::uint8_t wordId, std::uint16_t value);
// A word's or table item's value; 0 with the error.
std::uint16_t GetMessageWord(FrameMessage* m, std::uint8_t wordId);
// Sets a word's time, flags and parameter: the element, or null with kErrNotElement or
// kErrBadArgument (time, slot, table index).
// Times above 1023 quarter microseconds do not fit the word's time field and are refused.
FrameMessage* SetWordControl(FrameMessage* m, std::uint8_t wordId, std::uint16_t time,
                             std::uint8_t flags, std::uint16_t parameter);
// SetWordControl from a record, or for each record of a list up to its end mark (within 37):
// the element; kErrBadArgument for a null record or list, or one without an end mark.
FrameMessage* SetWordControlRecord(FrameMessage* m, const WordControl* record);
FrameMessage* SetWordControlList(FrameMessage* m, const WordControl* list);
// flags bit 0 overlays the element at offset microseconds after the one before, clear undoes
// it: kOk; kErrNotElement (no message or word table).
std::int32_t SetOverlayOffset(FrameMessage* m, std::uint8_t flags, float offset);
// 1 when element i may overlay the one before, else 0; kErrNotFrame; kErrBadArgument.
std::int32_t CanOverlayMessage(FrameList* frame, std::int32_t i);
// Overlays element i when it may: SetOverlayOffset's answer; kErrOverlay when it may not.
std::int32_t SetMessageOverlay(FrameList* frame, std::int32_t i, float offset);

// Compilation, run and read-back.
// Puts the adapter in protocol-tester mode (clearMemory: tester memory zeroed): kOk;
// kErrBadHandle; the first failing step's error.
std::int32_t InitTesterMode(AdapterHandle* h, std::uint32_t modeFlags, std::uint8_t clearMemory);
// Writes the frame's tester program (waitTime between runs) into tester memory: the frame, or
// null with kErrNotFrame or the error of a failing read or element access.
FrameList* CompileFrame(FrameList* frame, std::uint16_t waitTime);
// Waits until the adapter has finished its frame: kOk; kErrBadHandle; a register error;
// kErrFrameTimeout when it is still busy at the overall limit.
std::int32_t WaitFrameDone(AdapterHandle* h);
// The overall limit of WaitFrameDone while the adapter stays busy (30 s unless set).
void SetFrameWaitLimit(std::uint32_t milliseconds);
std::uint32_t FrameWaitLimit();

// What GetMessageResult answers for a message it judged, by the worst of its words' codes.
inline constexpr std::int32_t kResultAsExpected = 0;
inline constexpr std::int32_t kResultWrongValue = 80;
inline constexpr std::int32_t kResultNoResponse = 81;
inline constexpr std::int32_t kResultWordFollows = 82;  // more words than the answer should have
inline constexpr std::int32_t kResultBadWord = 84;      // a bad form or a broken response time
inline constexpr std::int32_t kResultOtherChannel = 85;
inline constexpr std::int32_t kResultUnexpectedBusy = 86;

// The code GetMessageResult gives each judged word in the status record's word fields.
inline constexpr std::uint16_t kCodeAsExpected = 0;
inline constexpr std::uint16_t kCodeWrongValue = 1;
inline constexpr std::uint16_t kCodeBadForm = 2;    // an error, or the wrong sync
inline constexpr std::uint16_t kCodeBrokenGap = 3;  // a status word out of its response time
inline constexpr std::uint16_t kCodeOtherChannel = 4;
inline constexpr std::uint16_t kCodeMissing = 5;
inline constexpr std::uint16_t kCodeUnexpectedBusy = 6;  // busy in a status word not expecting it
inline constexpr std::uint16_t kCodeNotJudged = 255;

// Judges element i's response against its reference.
//   status: each word's code (kCode*), 255 for a word not judged, the shape of the reference;
//   received: the words the unit sent; a control element's words are read back as they are;
//   reference: the element's reference, its format field kept as the caller set it.
// Each record may be null. statusAddressOnly: a status word is compared by its address only,
// and busy is then no fault. Answers kResultAsExpected, kResultWordFollows or the result of the
// worst word (a control element's is always kResultAsExpected); kErrNoElement; kErrNotFrame,
// also recorded as the last error.
std::int32_t GetMessageResult(FrameList* frame, std::int32_t i, MessageDescription* status,
                              MessageDescription* received, MessageDescription* reference,
                              std::uint8_t statusAddressOnly);
// Copies element i's received words into received: kOk; kErrNotFrame; kErrBadArgument.
std::int32_t ReadMessageWords(FrameList* frame, std::int32_t i, MessageDescription* received);
// GetMessageResult for every element (record arrays indexed by element, each may be null): the
// last non-zero result; kErrNotFrame.
std::int32_t GetFrameResults(FrameList* frame, MessageDescription* statusRecords,
                             MessageDescription* receivedRecords,
                             MessageDescription* referenceRecords, std::uint8_t statusAddressOnly);
// Half the time field of a word's control code; 0 with kErrNotFrame, kErrBadArgument or
// kErrNotElement.
std::uint16_t GetWordGap(FrameList* frame, std::int32_t i, std::uint8_t wordId);
// The gap code before an overlaid item: (remainder - offset) x 4, clamped by the kinds of the
// items on each side and the variant.
std::uint16_t ComputeGap(float remainder, std::uint16_t codeB, std::uint16_t codeA, int variant);

}  // namespace zevl2

// Bus messages and frames of the protocol tester: message descriptions, frame elements and
// their words, and the compilation of a frame into the tester program, its run and the
// read-back of each message's response.
#pragma once

#include <cstdint>

#include "zevl2/Errors.h"
#include "zevl2/Types.h"

namespace zevl2 {

inline constexpr std::uint32_t kFrameMessageTag = 0x88880012u;
inline constexpr std::uint32_t kFrameListTag = 0x88880024u;
inline constexpr std::uint32_t kFrameControlTag = 0x88880112u;
inline constexpr std::uint32_t kFrameTableTag = 0x88880122u;

// Word bits of a message; every mask below uses them.
inline constexpr std::uint8_t kWordCw1 = 1;
inline constexpr std::uint8_t kWordCw2 = 2;
inline constexpr std::uint8_t kWordSw1 = 4;
inline constexpr std::uint8_t kWordData = 8;
inline constexpr std::uint8_t kWordSw2 = 16;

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
std::uint8_t SlotOfWordId(std::uint8_t wordId);
std::uint8_t SlotOfWordBit(std::uint8_t bit);
std::uint8_t WordIdOfBit(std::uint8_t bit);
std::uint8_t WordBitOfSlot(std::uint8_t slot);
std::uint16_t WordPosition(std::uint8_t bit, const MessageDescription& d);

// Descriptions.
MessageDescription* InitMessageDescription(MessageDescription* d, std::uint8_t format,
                                           std::uint8_t rtA, std::uint8_t subaddressA,
                                           std::uint8_t rtB, std::uint16_t subaddressB,
                                           std::uint8_t count, const std::uint16_t* data,
                                           std::uint32_t options);
MessageDescription* SetMessageWordFlags(MessageDescription* d, const std::uint16_t* data,
                                        std::uint16_t statusWord1, std::uint16_t statusWord2,
                                        std::uint8_t responseOptions, std::uint8_t extraWords);
MessageDescription* MakeMessageDescription(MessageDescription* d, std::uint8_t format,
                                           std::uint8_t rtA, std::uint8_t subaddressA,
                                           std::uint8_t rtB, std::uint16_t subaddressB,
                                           std::uint8_t count, const std::uint16_t* data,
                                           std::uint16_t statusWord1, std::uint16_t statusWord2,
                                           std::uint8_t responseOptions, std::uint8_t extraWords);

// Frames and elements.
FrameList* CreateFrame(AdapterHandle* h);
std::int32_t GetFrameSize(FrameList* frame);
FrameMessage* GetFrameElement(FrameList* frame, std::int32_t i);
std::int32_t AppendToFrame(FrameList* frame, const FrameMessage* element);
std::int32_t DestroyFrame(FrameList* frame);
FrameMessage* CreateMessage(AdapterHandle* h, const MessageDescription* d);
FrameMessage* CreateBlankMessage(AdapterHandle* h, std::uint8_t responseOptions);
std::int32_t DestroyMessage(FrameMessage* element);
FrameControlEntry* CreateControlEntry(AdapterHandle* h, std::uint16_t opcode, std::uint16_t value);
FrameWordTable* CreateWordTable(AdapterHandle* h, std::uint32_t count);
std::int32_t AddMessageToFrame(FrameList* frame, const MessageDescription* d,
                               const WordControl* list);
std::int32_t AddMessagesToFrame(FrameList* frame, std::int32_t n, const MessageDescription* d,
                                const WordControl* records);

// Words of a message.
std::int32_t SetTransmittedWords(FrameMessage* m, std::uint8_t setBits, std::uint8_t clearBits);
std::int32_t SetExpectedWords(FrameMessage* m, std::uint8_t setBits, std::uint8_t clearBits);
std::int32_t SetWordMode(FrameMessage* m, std::uint8_t wordId, std::uint8_t mode,
                         std::uint16_t value);
std::int32_t ClearMessageWord(FrameMessage* m, std::uint8_t wordId);
std::int32_t SetMessageWord(FrameMessage* m, std::uint8_t wordId, std::uint16_t value);
std::uint16_t GetMessageWord(FrameMessage* m, std::uint8_t wordId);
// Times above 1023 quarter microseconds do not fit the word's time field and are refused.
FrameMessage* SetWordControl(FrameMessage* m, std::uint8_t wordId, std::uint16_t time,
                             std::uint8_t flags, std::uint16_t parameter);
FrameMessage* SetWordControlRecord(FrameMessage* m, const WordControl* record);
FrameMessage* SetWordControlList(FrameMessage* m, const WordControl* list);
std::int32_t SetOverlayOffset(FrameMessage* m, std::uint8_t flags, float offset);
std::int32_t CanOverlayMessage(FrameList* frame, std::int32_t i);
std::int32_t SetMessageOverlay(FrameList* frame, std::int32_t i, float offset);

// Compilation, run and read-back.
std::int32_t InitTesterMode(AdapterHandle* h, std::uint32_t modeFlags, std::uint8_t clearMemory);
FrameList* CompileFrame(FrameList* frame, std::uint16_t waitTime);
std::int32_t WaitFrameDone(AdapterHandle* h);
// The overall limit of WaitFrameDone while the adapter stays busy (30 s unless set).
void SetFrameWaitLimit(std::uint32_t milliseconds);
std::uint32_t FrameWaitLimit();
std::int32_t GetMessageResult(FrameList* frame, std::int32_t i, MessageDescription* status,
                              MessageDescription* received, MessageDescription* reference,
                              std::uint8_t statusAddressOnly);
std::int32_t ReadMessageWords(FrameList* frame, std::int32_t i, MessageDescription* received);
std::int32_t GetFrameResults(FrameList* frame, MessageDescription* statusRecords,
                             MessageDescription* receivedRecords,
                             MessageDescription* referenceRecords, std::uint8_t statusAddressOnly);
std::uint16_t GetWordGap(FrameList* frame, std::int32_t i, std::uint8_t wordId);
std::uint16_t ComputeGap(float remainder, std::uint16_t codeB, std::uint16_t codeA,
                         int variant);

}  // namespace zevl2

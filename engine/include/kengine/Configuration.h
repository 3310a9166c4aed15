// The remote terminal under test as the project declares it: address, implemented command
// words and mode codes, status bits, RT-RT parameters, the selected bus channel, and the
// project's folder and file names. A plain value: the setup dialog edits a copy and assigns it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kshared/CriteriaBits.h"
#include "kshared/MessageKinds.h"

namespace kengine {

// Message kinds (values of the test language's message-type keywords).
namespace MessageKind = kshared::message_kind;

// Bits of a class word: the message classes a criteria group names, as the engine combines
// them in an unsigned word.
namespace MessageClass {
enum : unsigned {
  VALID = kshared::criteria::kValid,
  INVALID = kshared::criteria::kInvalid,
  LEGAL = kshared::criteria::kLegal,
  ILLEGAL = kshared::criteria::kIllegal,
  MODECODE = kshared::criteria::kModeCode,
  NONMODECODE = kshared::criteria::kNonModeCode,
  BROADCAST = kshared::criteria::kBroadcast,
  NONBROADCAST = kshared::criteria::kNonBroadcast,
  UNDEFINED = kshared::criteria::kUndefined,
  EXTENDED = 0x8000,  // alone: no legal message form
};
}  // namespace MessageClass

// Role flags of a composed message (values of the role keywords).
namespace MessageRole = kshared::message_role;

class Configuration {
 public:
  // Mode-code table entries.
  static constexpr int kImplemented = 0;
  static constexpr int kNotImplemented = 1;
  static constexpr int kNotApplicable = 2;

  // Indices of the folder and file names.
  enum Folder {
    kTotal,
    kLoaderLibrary,
    kDeviceLibrary,
    kTestPlans,
    kReference,
    kDocuments,
    kReports,
    kWorkOutFolder,
    kFolderCount
  };
  enum FileName { kLoaderFile, kReportFile, kWorkOutFile, kFileCount };

  Configuration();

  // --- Mode codes (0..31; a larger or negative code is refused: the set answers false, the
  // reads answer "not applicable") ---
  bool SetModeCode(int code, bool broadcast, bool subaddressZero, bool implemented);
  int GetModeCode(int code, bool broadcast, bool subaddressZero, bool transmitBit) const;
  // The entry at the code's standard T/R bit; 0 means implemented.
  int IsModeCodeAllowed(int code, bool broadcast, bool subaddressZero) const;
  bool ModeCodeUsable(int code) const;
  // Code or -1; the subaddress (0 or 31) it is implemented with goes out.
  int FindImplementedModeCode(int kind, int* subaddress) const;
  // The standard T/R bit of a mode code: 0 for 17, 20 and 21, 1 for the others.
  static bool StandardTransmitBit(int code);

  // --- Word counts (subaddress 1..30, word count 0..32 with 0 meaning 32) ---
  void SetWordCount(bool transmit, bool broadcast, int subaddress, int wordCount,
                    std::uint8_t value);
  std::uint8_t GetWordCount(bool transmit, bool broadcast, int subaddress, int wordCount) const;
  int FindFirstWordCount(int subaddress, bool transmit, bool broadcast, int mark) const;
  int FindLastWordCount(int subaddress, bool transmit, bool broadcast, int mark) const;
  // The word count to use when a test leaves it open; *subaddress 255 means "any".
  int FindSubaddress(int* subaddress, int codeValue, int kind, bool last, int mark) const;
  int FindLargestWordCount(int kind, int smallestWordCount, int* wordCount, int mark) const;
  int FindSmallestWordCount(int kind, int largestWordCount, int* wordCount, int mark) const;

  // --- Command words and messages ---
  bool IsOwnAddress(int address) const;
  bool IsCommandLegal(int address, int subaddress, bool transmitBit, int wordCountOrCode) const;
  int MessageKindOf(int address, int subaddress, bool transmitBit, int wordCountOrCode,
                    unsigned* classWord) const;
  unsigned ClassifyMessage(int kind, int firstAddress, int secondAddress, int subaddress1,
                           int subaddress2, int wordCountOrCode, int roles) const;
  static bool MatchesClass(unsigned mask, unsigned classWord);

  bool operator==(const Configuration&) const = default;

  // --- Fields (read and written directly by the project file and the setup dialog) ---
  std::uint8_t address = 1;
  bool coupling = false;  // true: transformer coupling
  bool illegalCommandDetection = false;
  bool broadcastReception = false;
  bool broadcastValid = false;
  bool wrapAround = false;
  std::uint8_t wrapReceiveSubaddress = 0;
  std::uint8_t wrapTransmitSubaddress = 0;
  bool statusME = false;
  bool statusSRB = false;
  bool statusBCR = false;
  bool statusBUSY = false;
  bool statusDBA = false;
  bool selfTest = false;
  bool currentChannel = true;  // true: channel A
  std::array<std::uint16_t, 32> dataWords{};
  std::uint16_t address2 = 2;
  std::uint16_t rtrtSubaddress = 1;
  std::uint16_t rtrtSubaddress2 = 1;
  std::array<std::string, kFolderCount> folders;
  std::array<std::string, kFileCount> files;

 private:
  int ModeCodeKind(int address, int subaddress, bool transmitBit, int code,
                   unsigned* classWord) const;
  unsigned Own(int address) const;

  // [code][broadcast][form: 0 subaddress 0, 1 subaddress 31][T/R bit]
  std::uint8_t modeCodes_[32][2][2][2];
  // [transmit * 2 + broadcast][subaddress - 1][word count - 1]
  std::uint8_t wordCounts_[4][30][32];
};

}  // namespace kengine

// How a record names one word or field of a message, or a set of its words: the loader writes
// these numbers from a test description's word keywords (CMD1, STAT2, DATA, TYPE_MESS, ...), the
// engine reads a composed message's word or field by them, the device library a message's word,
// and the adapter takes a set of words as its word bits.
#pragma once

namespace kshared::message_word {

// The words: data word n is FirstData + n (0 to 31).
enum : int { Command1 = 1, Command2 = 2, Status1 = 3, FirstData = 4, LastData = 35, Status2 = 36 };

// The fields of a composed message that COPY reads into a variable.
enum : int {
  FieldKind = 51,
  FieldAddress1 = 52,
  FieldSubaddress1 = 53,
  FieldAddress2 = 54,
  FieldSubaddress2 = 55,
  FieldWordCount = 56,  // as the configuration resolves it
  FieldChannel = 57,    // 1 on the current channel
  FieldRole = 58,
  FieldCode = 59,  // the word count or mode code as written
  FieldLegal = 60,
  FieldTransmit = 61,
};

// A set of a message's words, one bit a word kind (all data words share one).
enum : int { MaskCommand1 = 1, MaskCommand2 = 2, MaskStatus1 = 4, MaskData = 8, MaskStatus2 = 16 };

}  // namespace kshared::message_word

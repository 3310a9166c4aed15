// The keyword sets that several statements share, in the order in which they are loaded.
// Every name here is Latin: comparisons of the loader never depend on the execution charset.
#pragma once

#include "values/ValueParser.h"

namespace quillor::keywords {

// Message type (command-word format), and the three-entry variant of the data-count limits.
extern const KeywordSet MessageType;
extern const KeywordSet MessageTypeLimits;

// Message class flags: without PROHIBITED, and the extended set with PROHIBITED.
extern const KeywordSet MessageClass;
extern const KeywordSet MessageClassExtended;

// Mode codes; with RESOLVED behind (MESSAGE code); behind TRUE, FALSE, A, B (REQUEST is).
extern const KeywordSet ModeCode;
extern const KeywordSet ModeCodeResolved;
extern const KeywordSet RequestIs;

// Special terminal addresses, and the variant without BROAD.
extern const KeywordSet Address;
extern const KeywordSet AddressNoBroadcast;

extern const KeywordSet Comparison;
extern const KeywordSet Operation;

// Word selectors: WORD_INJ_ERROR order; WORD_CHANGE / GET_MESSAGE order; COPY with the message
// fields; BUILTINSTRUCTION's two status words.
extern const KeywordSet WordSelector;
extern const KeywordSet WordSelectorMessage;
extern const KeywordSet WordSelectorCopy;
extern const KeywordSet WordSelectorStatus;

// Word masks: FLAGS / MD_INSERT / MD_MAP order, and AUTHO order.
extern const KeywordSet WordMask;
extern const KeywordSet WordMaskAutho;

// Devices: all five; without HANDLE; Tester and HANDLE; and the classification forms whose
// values are all 0 (DEVICE type and its closing; CONFIG type; SEND type).
extern const KeywordSet Device;
extern const KeywordSet DeviceNoHandle;
extern const KeywordSet DeviceTesterHandle;
extern const KeywordSet DeviceClassify;
extern const KeywordSet DeviceClassifyConfig;
extern const KeywordSet DeviceClassifySend;

// Value types: COMPARE_CONST order; VARIABLE_DECL (LONG is 1); arrays (no STRING); HANDLE type_var.
extern const KeywordSet ValueType;
extern const KeywordSet ValueTypeDecl;
extern const KeywordSet ValueTypeArray;
extern const KeywordSet ValueTypeHandle;

extern const KeywordSet Boolean;
extern const KeywordSet Channel;
extern const KeywordSet Role;

}  // namespace quillor::keywords

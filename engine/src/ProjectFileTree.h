// The test tree's part of the project file (NODE elements under TREE_TESTS) and the number
// formats the project file shares. Used by the project file reader and writer only.
#pragma once

#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "kengine/ExC.h"
#include "kengine/NodeTree.h"
#include "kxml/Writer.h"

namespace kengine {

namespace projectfile {

// Reads e (and its NODE descendants) into node; nothing when e is null. A NODE without
// type_of_tm, or with NODE children but no RESULT, throws error with the attribute or element
// and the node named: reading on would drop the rest of the node and its subtree.
void ReadNode(const TiXmlElement* e, NodeTree& node, ExC& error);
// Writes node as a NODE element with its subtree; a step and what lies below it are left out.
void WriteNode(kxml::Writer& w, const NodeTree& node);

// A decimal integer at the start of text (blanks before it and anything after it are
// ignored, as a C reader would); false for no digits or a value outside 64 bits.
bool ParseInteger(const char* text, long long* value);
// The attribute as an int; false (value untouched) when absent, not a number or out of range.
bool IntAttribute(const TiXmlElement* e, const char* name, int* value);
// "0x" and hexadecimal digits, else decimal; false when it is neither or exceeds 32 bits.
bool ParseDeviceCode(const char* text, std::uint32_t* code);

}  // namespace projectfile

}  // namespace kengine

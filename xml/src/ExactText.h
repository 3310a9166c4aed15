// How the printer and the writer spell texts and attributes, so that both give the same bytes.
#pragma once

#include <string>

namespace kxml::detail {

bool Blank(const std::string& text);
void AppendExactText(std::string& out, const std::string& text);
// name="value" as TinyXML prints an attribute (in single quotes when the value holds '"').
void AppendAttribute(std::string& out, const char* name, const std::string& value);

}  // namespace kxml::detail

// One line of text per command record: what testers and the golden tests look at.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "kshared/CommandRecord.h"

namespace quillor::dump {

// "#0003 tag=\"UNDERTEST\" cmd=0x4314010A [67 i0 Tester] words=0 {} name=\"T1\" dop_name=\"\"
// text3=\"\" int=0 float=0 long=0": texts as UTF-8 in double quotes with \", \\ and \xNN
// escapes, words in hex, VALUE int signed, float exact (%.9g), long unsigned.
std::string Line(std::size_t index, const kshared::CommandRecord& record);
std::string Lines(const std::deque<kshared::CommandRecord>& records);

// A Windows-1251 text as an escaped UTF-8 text in double quotes.
std::string Quoted(const std::string& cp1251);

}  // namespace quillor::dump

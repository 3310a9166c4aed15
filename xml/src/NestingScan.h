// A quick look at how deep a text's elements nest, before TinyXML builds anything.
#pragma once

#include <string_view>

namespace kxml {

// The deepest element nesting that TinyXML reaches in text, following its lexical rules
// (declarations with quoted values, processing instructions and doctypes to the first ">",
// comments, CDATA, quoted attribute values). The scan stops where TinyXML would stop with an
// error, or once limit is passed (the answer is then limit + 1).
int NestingDepth(std::string_view text, int limit);

}  // namespace kxml

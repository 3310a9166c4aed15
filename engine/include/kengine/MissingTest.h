// Why the loader found no test in its file, told as the file's reader tells it: the loader
// itself only answers that it found none.
#pragma once

#include <string>

namespace kengine {

struct MissingTest {
  bool fileReads = false;  // the file reads and parses as XML
  // Windows-1251: the file does not read (the reason names it), does not parse (the XML
  // reader's cause: nesting too deep, an error with its line and column), or holds no test of
  // the id where the loader looks (an UNDERTEST of the group levels, named by its second
  // attribute); "" when the file holds the test, which the loader then failed to translate.
  std::string cause;
};

// Why the loader finds no test testId in the test-description file at path.
MissingTest WhyTestMissing(const std::string& path, const std::string& testId);

}  // namespace kengine

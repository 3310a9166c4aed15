// tester-disasm [file]: lists a protocol-tester program, given as hexadecimal words (any white
// space between them; "0x" optional; ";" starts a comment) in the file or on standard input.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "TesterDisasm.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: tester-disasm [file]\n");
    return 2;
  }
  std::ifstream file;
  if (argc == 2) {
    file.open(argv[1]);
    if (!file) {
      std::fprintf(stderr, "tester-disasm: cannot read %s\n", argv[1]);
      return 1;
    }
  }
  std::istream& in = argc == 2 ? static_cast<std::istream&>(file) : std::cin;
  std::vector<std::uint16_t> words;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream tokens(line.substr(0, line.find(';')));
    std::string t;
    while (tokens >> t) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(t.c_str(), &end, 16);
      if (end == t.c_str() || *end != '\0' || v > 0xFFFF) {
        std::fprintf(stderr, "tester-disasm: line %d: \"%s\" is not a 16-bit hexadecimal word\n",
                     lineNo, t.c_str());
        return 1;
      }
      words.push_back(static_cast<std::uint16_t>(v));
    }
  }
  for (const std::string& l : kestrin::tools::DisassembleTester(words)) std::puts(l.c_str());
  return 0;
}

#include "TesterDisasm.h"

#include <cstdio>

namespace kestrin::tools {

namespace {

std::string Hex4(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%04X", v & 0xFFFFu);
  return b;
}

}  // namespace

std::vector<std::string> DisassembleTester(const std::vector<std::uint16_t>& words,
                                           std::uint32_t start) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  auto have = [&](std::size_t n) { return i + n <= words.size(); };
  while (i < words.size()) {
    const std::uint16_t code = words[i];
    std::string line = Hex4(start + static_cast<std::uint32_t>(i)) + " ";
    if (code == 0xFFC0) {
      lines.push_back(line + "end");
      return lines;
    }
    std::size_t size;
    if ((code & 7) == 7) {
      size = 3;
      if (!have(size)) break;
      line += "wait " + Hex4(code) + " window " + std::to_string(words[i + 1]) + " result " +
              Hex4(start + static_cast<std::uint32_t>(i + 2));
    } else if ((code & 7) == 1) {
      size = 2;
      if (!have(size)) break;
      line += "wait " + Hex4(code) + " result " + Hex4(start + static_cast<std::uint32_t>(i + 1));
    } else if (code == 0x13 || code == 0x30 || code == 0xFFD0) {
      size = 2;
      if (!have(size)) break;
      line += std::string(code == 0xFFD0 ? "stop " : "ctrl ") + Hex4(code) + " value " +
              Hex4(words[i + 1]);
    } else {
      const bool parameter = (code & 0x10) == 0;
      size = parameter ? 3 : 2;
      if (!have(size)) break;
      line += "word " + Hex4(code) + ((code & 4) ? " B" : " A") + ((code & 8) ? " cmd " : " data") +
              " gap " + std::to_string(code >> 6) + " value " + Hex4(words[i + size - 1]);
      if (parameter) line += " param " + Hex4(words[i + 1]);
    }
    lines.push_back(line);
    i += size;
  }
  lines.emplace_back("... truncated");
  return lines;
}

}  // namespace kestrin::tools

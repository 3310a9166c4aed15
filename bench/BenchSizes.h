// Sizes of a benchmark given on the command line, so that growth can be measured: a flag
// --NAME=N[,N...] replaces the defaults and is taken out of argv before Google Benchmark reads
// its own flags (it refuses flags it does not know).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kbenchsizes {

inline std::vector<std::int64_t> Take(int& argc, char** argv, const std::string& name,
                                      std::vector<std::int64_t> defaults) {
  const std::string prefix = "--" + name + "=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.compare(0, prefix.size(), prefix) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    std::vector<std::int64_t> sizes;
    std::size_t at = prefix.size();
    while (at < arg.size()) {
      const std::size_t comma = arg.find(',', at);
      const std::string item =
          arg.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      char* end = nullptr;
      const long long value = std::strtoll(item.c_str(), &end, 10);
      if (item.empty() || *end != '\0' || value < 0) {
        std::fprintf(stderr, "%s: '%s' is no size; the defaults stay\n", prefix.c_str(),
                     item.c_str());
        sizes.clear();
        break;
      }
      sizes.push_back(value);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (!sizes.empty()) defaults = sizes;
  }
  argc = kept;
  argv[argc] = nullptr;
  return defaults;
}

}  // namespace kbenchsizes

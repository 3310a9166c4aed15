#include "kplatform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {
std::string Join(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  bool first = true;
  for (auto part : parts) {
    if (!first) out += separator;
    out += part;
    first = false;
  }
  return out;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string JoinBackslash(std::initializer_list<std::string_view> parts) {
  return Join(parts, "\\");
}

std::string JoinDoubleSlash(std::initializer_list<std::string_view> parts) {
  return Join(parts, "//");
}

std::string NativePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const char n = c == '\\' ? '/' : c;
    if (n == '/' && !out.empty() && out.back() == '/') continue;
    out += n;
  }
  return out;
}

bool ConfinedJoin(std::string_view folder, std::string_view name, std::string* joined,
                  std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = std::string(reason) + ": \"" + std::string(name) + "\"";
    return false;
  };
  if (name.empty()) return refuse("empty file name");
  if (IsSeparator(name.front())) return refuse("absolute file name refused");
  if (name.size() >= 2 && name[1] == ':') return refuse("file name with a drive refused");
  int depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view segment = name.substr(start, end - start);
    if (segment == "..") {
      if (--depth < 0) return refuse("file name leaving its folder refused");
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = end + 1;
  }
  if (joined) {
    std::string out(folder);
    if (!out.empty() && !IsSeparator(out.back())) out += '/';
    out += name;
    *joined = NativePath(out);
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EnsureFolder(const std::string& path) {
  const std::string native = NativePath(path);
  if (native.empty()) return true;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = native.find('/', pos + 1);
    partial = native.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(std::string_view path) {
  const auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* why) {
  const std::string native = NativePath(path);
  const std::string temporary = native + ".tmp~";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    if (why) *why = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  const bool flushed = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed) {
    if (why) *why = "cannot write " + temporary + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), native.c_str()) != 0) {
    if (why) *why = "cannot replace " + native + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string* data) {
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *data = s.str();
  return true;
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  if (!::getcwd(buffer.data(), buffer.size())) return ".";
  return buffer.data();
}

}  // namespace platform

// Parsed DIZ and macro files kept across translations: a test plan runs its tests one by one
// out of one file, and parsing that file again for every test was most of a test's set-up.
// An entry is used only while the file's bytes are exactly those it was parsed from, so an
// edited file is always parsed anew; reading and comparing the bytes costs a small part of a
// parse.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace quillor {

class DocumentCache {
 public:
  // At most entries files are kept, and beyond the newest one no more than textBytes of
  // their texts together (a parsed tree takes several times its text).
  explicit DocumentCache(std::size_t entries = 8, std::size_t textBytes = 8u << 20)
      : maxEntries_(entries), maxTextBytes_(textBytes) {}

  // The file parsed as kxml::LoadFile parses it; null when it does not load.
  std::shared_ptr<const TiXmlDocument> Load(const std::string& path);

  // How many times Load parsed a text rather than reusing one.
  std::size_t Parses() const;

 private:
  struct Entry {
    std::string path;
    std::string text;
    std::shared_ptr<const TiXmlDocument> doc;
  };

  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
  std::size_t maxEntries_;
  std::size_t maxTextBytes_;
  std::size_t parses_ = 0;
};

// The cache that the library's translations share; it lives from library load to unload.
DocumentCache& TheDocumentCache();

}  // namespace quillor

#include "core/DocumentCache.h"

#include <algorithm>

#include "kplatform/Path.h"
#include "kxml/Xml.h"

namespace quillor {

std::shared_ptr<const TiXmlDocument> DocumentCache::Load(const std::string& path) {
  std::string text;
  // The bytes as kxml::LoadFile reads them; a file gone is gone from the cache too.
  const bool read = platform::ReadFile(path, &text);
  std::lock_guard guard(mutex_);
  const auto known = std::find_if(entries_.begin(), entries_.end(),
                                  [&path](const Entry& e) { return e.path == path; });
  if (known != entries_.end()) {
    if (read && known->text == text) {
      entries_.splice(entries_.begin(), entries_, known);
      return known->doc;
    }
    entries_.erase(known);
  }
  if (!read) return nullptr;
  ++parses_;
  auto doc = std::make_shared<TiXmlDocument>();
  // A text that does not parse is not kept: it is parsed, and refused, again next time.
  if (!kxml::Parse(*doc, text, nullptr)) return nullptr;
  entries_.push_front(Entry{path, std::move(text), doc});
  // The newest stays whatever its size; older ones while they fit.
  auto kept = std::next(entries_.begin());
  std::size_t count = 1;
  std::size_t bytes = entries_.front().text.size();
  for (; kept != entries_.end() && count < maxEntries_; ++kept, ++count) {
    bytes += kept->text.size();
    if (bytes > maxTextBytes_) break;
  }
  entries_.erase(kept, entries_.end());
  return doc;
}

std::size_t DocumentCache::Parses() const {
  std::lock_guard guard(mutex_);
  return parses_;
}

DocumentCache& TheDocumentCache() {
  static DocumentCache cache;
  return cache;
}

}  // namespace quillor

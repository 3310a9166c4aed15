// The columns of the report's three result tables, one table per section: the lines its
// header draws over a column, and where and how wide the rows print the column's texts. The
// header drawing and the row printing both read these tables, so they cannot drift apart.
#pragma once

#include <array>
#include <span>

#include "ReportLayout.h"

namespace kgui {

// The keys under which a result row puts its texts, one spelling for each column.
namespace column {
inline constexpr const char* kDescription = "description";
inline constexpr const char* kRange = "range";
inline constexpr const char* kUnit = "unit";
inline constexpr const char* kCommand = "command";
inline constexpr const char* kValueA = "value_A";
inline constexpr const char* kValueB = "value_B";
inline constexpr const char* kCountsA = "counts_A";  // messages in all, with errors, busy
inline constexpr const char* kCountsB = "counts_B";
inline constexpr const char* kResponseA = "response_A";
inline constexpr const char* kResponseB = "response_B";
inline constexpr const char* kResultA = "result_A";
inline constexpr const char* kResultB = "result_B";
inline constexpr const char* kTotal = "total";
inline constexpr const char* kErrors = "errors";
inline constexpr const char* kResult = "result";
}  // namespace column

// A distance from the text area's left edge: per cent of the text width, and horizontal
// insets. Some places are measured as a sum of two per cents, each rounded down on its own
// (30 % + 5 % can lie a unit left of 35 %), so a place may give its per cent in two parts.
struct Across {
  int percent = 0;
  int more = 0;
  int insets = 0;
  int At(const PageLayout& p) const { return p.Col(percent) + p.TW * more / 100 + insets * p.u; }
};

// A distance below the text area's top edge: whole lines and vertical insets.
struct Down {
  int lines = 0;
  int insets = 0;
  int At(const PageLayout& p) const { return p.Y0 + lines * p.L + insets * p.t; }
};

struct HeadingLine {
  const char* text = nullptr;  // null: no line
  Across x;
  Down y;
};

// The vertical rule a column's header draws at its left: none, over the whole height, or
// from the channel caption's underline down.
enum class Rule { kNone, kFull, kUnderCaption };

struct ReportColumn {
  const char* key = nullptr;
  int percent = 0;  // the width in per cent of the text width ...
  int chars = 0;    // ... or, when not 0, in characters
  Across x;         // where the rows' texts begin
  Rule rule = Rule::kNone;
  Across ruleX;
  std::array<HeadingLine, 4> heading{};
};

struct SectionColumns {
  std::span<const ReportColumn> columns;
  Down headerEnd;          // the line under the header, across the text area
  bool captioned = false;  // the channels have captions, underlined ...
  Across captionFrom;      // ... from here to the right edge
  Down captionEnd;         // ... at this height
  int captionRuleEnd = 0;  // rules under the captions end this many insets above the area's end
  Down firstRow;           // where the rows begin under the header
};

extern const SectionColumns kElectricalColumns;
extern const SectionColumns kProtocolColumns;
extern const SectionColumns kNoiseColumns;

}  // namespace kgui

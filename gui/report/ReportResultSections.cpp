// The three result tables: every node of the electrical, protocol and noise-immunity test
// groups, depth first, with its verdict per channel and the items its tests recorded.
#include "PrintReport.h"
#include "ReportColumns.h"
#include "kengine/NodeTree.h"
#include "kengine/Result.h"
#include "kplatform/Text.h"

using kengine::NodeTree;
using kengine::ResultItem;
using kengine::ResultMarkText;

using kgui::PageLayout;
using kgui::SectionColumns;
using namespace kgui::column;
using platform::Format;

namespace {

// Item i of a channel, or null when the channel has fewer items.
const ResultItem* ItemOf(const NodeTree& node, bool channel, int i) {
  const std::vector<ResultItem>& items = node.result.Items(channel);
  return i >= 0 && static_cast<std::size_t>(i) < items.size() ? &items[static_cast<std::size_t>(i)]
                                                              : nullptr;
}

}  // namespace

// --- What the three sections share ---

void PrintReport::PrintResultSection(int kind, RowFiller fill, UniversalStrBuffer& table,
                                     const SectionColumns& section) {
  canvas_->StartPage();
  DrawPageFrame();
  DrawHeader(section);
  rowCounter_ = 0;
  if (const NodeTree* group = FindNodeOfKind(kind)) DrawRows(*group, fill, table, section);
  canvas_->EndPage();
}

void PrintReport::DrawHeader(const SectionColumns& section) {
  const PageLayout p = Layout();
  kgui::ReportCanvas& dc = *canvas_;
  const auto rules = [&](kgui::Rule rule, int top, int bottom) {
    for (const kgui::ReportColumn& column : section.columns)
      if (column.rule == rule) {
        const int x = column.ruleX.At(p);
        dc.DrawLine(x, top, x, bottom);
      }
  };
  rules(kgui::Rule::kFull, p.Y0, p.Y1 - p.t);
  const int headerEnd = section.headerEnd.At(p);
  dc.DrawLine(p.X0, headerEnd, p.X1, headerEnd);
  if (section.captioned) {
    const int captionEnd = section.captionEnd.At(p);
    dc.DrawLine(section.captionFrom.At(p), captionEnd, p.X1, captionEnd);
    rules(kgui::Rule::kUnderCaption, captionEnd, p.Y1 - section.captionRuleEnd * p.t);
  }
  for (const kgui::ReportColumn& column : section.columns)
    for (const kgui::HeadingLine& line : column.heading)
      if (line.text) dc.DrawText(line.x.At(p), line.y.At(p), line.text);
}

void PrintReport::AddColumns(UniversalStrBuffer& table, const SectionColumns& section) {
  for (const kgui::ReportColumn& column : section.columns) {
    if (column.chars > 0)
      table.AddColumn(column.key, column.chars);
    else
      AddPercentColumn(table, column.key, column.percent);
  }
}

// --- Electrical tests ---

void PrintReport::PrintElectricalRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  AddColumns(table, kgui::kElectricalColumns);
  table.PutText(kDescription, node.name);
  table.PutText(kResultA, node.VerdictText(true));
  table.PutText(kResultB, node.VerdictText(false));
  table.KeepTogether(0, true);
  table.NewRow();
  table.NewRow();
  if (!node.enabled) return;
  const int count = node.result.ItemCount();
  for (int i = 0; i < count; ++i) {
    const ResultItem* a = ItemOf(node, true, i);
    const ResultItem* b = ItemOf(node, false, i);
    if (!a && !b) continue;
    const ResultItem& x = a ? *a : *b;
    const std::uint32_t first = table.LineCount();
    if (x.information) {
      if (!x.messageName.empty()) {
        table.PutText(kDescription, x.messageName);
        table.KeepTogether(first);
        table.NewRow();
      }
      continue;
    }
    table.PutText(kDescription, x.messageName);
    if (x.electrical) {
      table.PutText(kRange, x.range);
      table.PutText(kUnit, x.unit);
    }
    if (a) {
      if (a->electrical) table.PutText(kValueA, a->value);
      table.PutText(kResultA, ResultMarkText(a->result));
    }
    if (b) {
      if (b->electrical) table.PutText(kValueB, b->value);
      table.PutText(kResultB, ResultMarkText(b->result));
    }
    // A closing text stays on the page of the last item.
    const bool closing = i == count - 1 && !x.suffix.empty();
    table.KeepTogether(first, closing);
    table.NewRow();
    if (i == count - 1) {
      const std::uint32_t suffix = table.LineCount();
      table.PutText(kDescription, x.suffix);
      if (closing) table.KeepTogether(suffix);
    }
  }
  table.NewRow();
}

// --- Protocol tests ---

namespace {

// An information item: its text, and per channel its response and mark.
void PutProtocolInformation(UniversalStrBuffer& table, const ResultItem* a, const ResultItem* b) {
  const std::uint32_t first = table.LineCount();
  const ResultItem& x = a ? *a : *b;
  table.PutText(kDescription, x.messageName);
  if (a) {
    table.PutText(kResponseA, a->extraText);
    table.PutText(kResultA, ResultMarkText(a->result));
  }
  if (b) {
    table.PutText(kResponseB, b->extraText);
    table.PutText(kResultB, ResultMarkText(b->result));
  }
  table.KeepTogether(first);
  table.NewRow();
}

// A message item: its name and command word, per channel its counts, response and mark; a
// measurement: its name and permitted range, per channel the value measured and its mark, and
// no counts, which it has none of. The last item of a node brings the node's closing text.
void PutProtocolMessage(UniversalStrBuffer& table, const ResultItem* a, const ResultItem* b,
                        bool last) {
  const std::uint32_t first = table.LineCount();
  const ResultItem& x = a ? *a : *b;
  table.PutText(kDescription, x.messageName);
  table.PutText(kCommand, x.electrical ? x.range : x.messageText);
  const struct {
    const ResultItem* item;
    const char* counts;
    const char* response;
    const char* result;
  } channels[] = {{a, kCountsA, kResponseA, kResultA}, {b, kCountsB, kResponseB, kResultB}};
  for (const auto& [item, counts, response, result] : channels) {
    if (!item) continue;
    if (item->electrical) {
      table.PutText(response, item->unit.empty() ? item->value : item->value + " " + item->unit);
    } else {
      table.PutText(counts, Format("В:%d", item->total));
      table.PutText(counts, Format("О:%d", item->errors));
      table.PutText(counts, Format("З:%d", item->busy));
      table.PutText(response, item->extraText);
    }
    table.PutText(result, ResultMarkText(item->result));
  }
  table.PadColumns();
  // A closing text stays on the page of the last item.
  const bool closing = last && !x.suffix.empty();
  table.KeepTogether(first, closing);
  if (last) {
    const std::uint32_t suffix = table.LineCount();
    table.PutText(kDescription, x.suffix);
    if (closing) table.KeepTogether(suffix);
  }
}

}  // namespace

void PrintReport::PrintProtocolRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  if (node.level == NodeTree::kStep) return;
  AddColumns(table, kgui::kProtocolColumns);
  table.NewRow();
  table.NewRow();
  const std::uint32_t heading = table.LineCount();
  table.PutText(kDescription, node.name);
  table.PutText(kResultA, node.VerdictText(true));
  table.PutText(kResultB, node.VerdictText(false));
  table.KeepTogether(heading, true);
  table.NewRow();
  if (node.enabled) {
    const int count = node.result.ItemCount();
    for (int i = 0; i < count; ++i) {
      const ResultItem* a = ItemOf(node, true, i);
      const ResultItem* b = ItemOf(node, false, i);
      if (!a && !b) continue;
      if ((a && a->information) || (!a && b && b->information))
        PutProtocolInformation(table, a, b);
      else
        PutProtocolMessage(table, a, b, i == count - 1);
    }
  }
  table.NewRow();
}

// --- Noise-immunity tests ---

void PrintReport::PrintNoiseRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  AddColumns(table, kgui::kNoiseColumns);
  table.NewRow();
  if (node.enabled) {
    const int count = node.result.ItemCount();
    for (int i = 0; i < count; ++i)
      for (const bool channel : {true, false}) {
        const ResultItem* item = ItemOf(node, channel, i);
        if (!item) continue;
        // A channel's line stays with the item it opens.
        const std::uint32_t first = table.LineCount();
        if (item->information) {
          table.PutText(kDescription, channel ? "  Канал А : " : "  Канал Б : ");
          table.PadColumns();
          table.NewRow();
        }
        table.PutText(kDescription, item->messageName);
        table.PutText(kTotal, Format("%d", item->total));
        table.PutText(kErrors, Format("%d", item->errors));
        table.PutText(kResult, ResultMarkText(item->result));
        table.KeepTogether(first);
        table.NewRow();
      }
  }
  table.NewRow();
}

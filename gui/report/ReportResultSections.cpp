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
  table.PutText("description", node.name);
  table.PutText("result_A", node.VerdictText(true));
  table.PutText("result_B", node.VerdictText(false));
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
        table.PutText("description", x.messageName);
        table.KeepTogether(first);
        table.NewRow();
      }
      continue;
    }
    table.PutText("description", x.messageName);
    if (x.electrical) {
      table.PutText("diapason", x.range);
      table.PutText("unit", x.unit);
    }
    if (a) {
      if (a->electrical) table.PutText("value_A", a->value);
      table.PutText("result_A", ResultMarkText(a->result));
    }
    if (b) {
      if (b->electrical) table.PutText("value_B", b->value);
      table.PutText("result_B", ResultMarkText(b->result));
    }
    // A closing text stays on the page of the last item.
    const bool closing = i == count - 1 && !x.suffix.empty();
    table.KeepTogether(first, closing);
    table.NewRow();
    if (i == count - 1) {
      const std::uint32_t suffix = table.LineCount();
      table.PutText("description", x.suffix);
      if (closing) table.KeepTogether(suffix);
    }
  }
  table.NewRow();
}

// --- Protocol tests ---

void PrintReport::PrintProtocolRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  if (node.level == NodeTree::kStep) return;
  AddColumns(table, kgui::kProtocolColumns);
  table.NewRow();
  table.NewRow();
  const std::uint32_t heading = table.LineCount();
  table.PutText("descr", node.name);
  table.PutText("A_result", node.VerdictText(true));
  table.PutText("B_result", node.VerdictText(false));
  table.KeepTogether(heading, true);
  table.NewRow();
  if (node.enabled) {
    const int count = node.result.ItemCount();
    for (int i = 0; i < count; ++i) {
      const ResultItem* a = ItemOf(node, true, i);
      const ResultItem* b = ItemOf(node, false, i);
      if (!a && !b) continue;
      const std::uint32_t first = table.LineCount();
      if ((a && a->information) || (!a && b && b->information)) {
        const ResultItem& x = a ? *a : *b;
        table.PutText("descr", x.messageName);
        if (a) {
          table.PutText("A_resp", a->extraText);
          table.PutText("A_result", ResultMarkText(a->result));
        }
        if (b) {
          table.PutText("B_resp", b->extraText);
          table.PutText("B_result", ResultMarkText(b->result));
        }
        table.KeepTogether(first);
        table.NewRow();
        continue;
      }
      const ResultItem& x = a ? *a : *b;
      table.PutText("descr", x.messageName);
      table.PutText("command", x.messageText);
      for (const auto& [item, prefix] : {std::pair{a, "A_"}, std::pair{b, "B_"}}) {
        if (!item) continue;
        const std::string side(prefix);
        table.PutText(side + "aeb", Format("В:%d", item->total));
        table.PutText(side + "aeb", Format("О:%d", item->errors));
        table.PutText(side + "aeb", Format("З:%d", item->busy));
        table.PutText(side + "resp", item->extraText);
        table.PutText(side + "result", ResultMarkText(item->result));
      }
      table.PadColumns();
      // A closing text stays on the page of the last item.
      const bool closing = i == count - 1 && !x.suffix.empty();
      table.KeepTogether(first, closing);
      if (i == count - 1) {
        const std::uint32_t suffix = table.LineCount();
        table.PutText("descr", x.suffix);
        if (closing) table.KeepTogether(suffix);
      }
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
          table.PutText("descr", channel ? "  Канал А : " : "  Канал Б : ");
          table.PadColumns();
          table.NewRow();
        }
        table.PutText("descr", item->messageName);
        table.PutText("mess", Format("%d", item->total));
        table.PutText("errs", Format("%d", item->errors));
        table.PutText("result", ResultMarkText(item->result));
        table.KeepTogether(first);
        table.NewRow();
      }
  }
  table.NewRow();
}

// The three result tables: every node of the electrical, protocol and noise-immunity test
// groups, depth first, with its verdict per channel and the items its tests recorded.
#include "PrintReport.h"
#include "kengine/NodeTree.h"
#include "kengine/Result.h"
#include "kplatform/Text.h"

using kengine::NodeTree;
using kengine::ResultItem;
using kengine::ResultMarkText;

using kgui::PageLayout;
using platform::Format;

namespace {

// Item i of a channel, or null when the channel has fewer items.
const ResultItem* ItemOf(const NodeTree& node, bool channel, int i) {
  const std::vector<ResultItem>& items = node.result.Items(channel);
  return i >= 0 && static_cast<std::size_t>(i) < items.size() ? &items[static_cast<std::size_t>(i)]
                                                              : nullptr;
}

}  // namespace

// --- Electrical tests ---

void PrintReport::DrawElectricalHeader() {
  const PageLayout p = Layout();
  const int X0 = p.X0, Y0 = p.Y0, L = p.L, t = p.t, u = p.u, TW = p.TW;
  kgui::ReportCanvas& dc = *canvas_;
  const int x35 = X0 + TW * 30 / 100 + TW * 5 / 100;
  for (int x : {x35, p.Col(50), p.Col(60), p.Col(80)}) dc.DrawLine(x, Y0, x, p.Y1 - t);
  dc.DrawLine(X0, Y0 + 3 * L + 4 * t, p.X1, Y0 + 3 * L + 4 * t);
  dc.DrawLine(p.Col(60), Y0 + L + 2 * t, p.X1, Y0 + L + 2 * t);
  for (int x : {p.Col(70), p.Col(90)}) dc.DrawLine(x, Y0 + L + 2 * t, x, p.Y1 - t);

  dc.DrawText(X0 + 2 * u, Y0 + 4 * t, "  Пункт ГОСТ Р 51765-2001");
  dc.DrawText(X0 + 2 * u, Y0 + L + 4 * t, "  и наименование теста");
  dc.DrawText(x35 + u, Y0 + 2 * t, "  Диапазон");
  dc.DrawText(p.Col(50) + u, Y0 + 2 * t, "Единицы");
  dc.DrawText(p.Col(50) + u, Y0 + L + 2 * t, "измерен.");
  dc.DrawText(p.Col(60) + u, Y0 + t, "  магистраль А");
  dc.DrawText(p.Col(80) + u, Y0 + t, "  магистраль Б");
  for (int x : {p.Col(60), p.Col(80)}) {
    dc.DrawText(x + u, Y0 + L + 3 * t, " измер.");
    dc.DrawText(x + u, Y0 + 2 * L + 3 * t, " знач.");
  }
  for (int x : {p.Col(70), p.Col(90)}) dc.DrawText(x + u, Y0 + L + 3 * t, "Результ.");
}

void PrintReport::PrintElectricalTestsSection() {
  canvas_->StartPage();
  DrawPageFrame();
  DrawElectricalHeader();
  rowCounter_ = 0;
  if (const NodeTree* group = FindNodeOfKind(NodeTree::kElectric)) PrintElectricalRows(*group);
  canvas_->EndPage();
}

void PrintReport::PrintElectricalRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  AddPercentColumn(table, "description", 34);
  AddPercentColumn(table, "diapason", 15);
  AddPercentColumn(table, "unit", 10);
  AddPercentColumn(table, "value_A", 10);
  AddPercentColumn(table, "result_A", 10);
  AddPercentColumn(table, "value_B", 10);
  AddPercentColumn(table, "result_B", 10);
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

void PrintReport::PrintElectricalRows(const NodeTree& node) {
  const PageLayout p = Layout();
  const int xb = p.X0 + p.u;
  DrawRows(node, &PrintReport::PrintElectricalRow, electrical_, p.Y0 + 3 * p.L + 5 * p.t,
           {{"description", xb},
            {"diapason", xb + p.TW * 30 / 100 + p.TW * 5 / 100},
            {"unit", xb + p.TW * 50 / 100 + 2 * p.u},
            {"value_A", xb + p.TW * 60 / 100},
            {"result_A", xb + p.TW * 70 / 100},
            {"value_B", xb + p.TW * 80 / 100},
            {"result_B", xb + p.TW * 90 / 100}},
           &PrintReport::NewPageElectrical);
}

// --- Protocol tests ---

void PrintReport::DrawProtocolHeader() {
  const PageLayout p = Layout();
  const int X0 = p.X0, Y0 = p.Y0, L = p.L, t = p.t, u = p.u, TW = p.TW;
  kgui::ReportCanvas& dc = *canvas_;
  const int x35 = X0 + TW * 30 / 100 + TW * 5 / 100;
  for (int x : {x35, p.Col(48), p.Col(74)}) dc.DrawLine(x, Y0, x, p.Y1 - t);
  dc.DrawLine(X0, Y0 + 4 * (L + t), p.X1, Y0 + 4 * (L + t));
  dc.DrawLine(p.Col(48), Y0 + L + 2 * t, p.X1, Y0 + L + 2 * t);
  for (int x : {p.Col(58), p.Col(67), p.Col(84), p.Col(93)})
    dc.DrawLine(x, Y0 + L + 2 * t, x, p.Y1 - 2 * t);

  dc.DrawText(p.Col(3) + 2 * u, Y0 + 7 * t, "Пункт ГОСТ Р 51765-2001");
  dc.DrawText(p.Col(3) + 2 * u, Y0 + L + 7 * t, "и наименование теста");
  dc.DrawText(x35 + u, Y0 + t, "  Команда");
  dc.DrawText(X0 + TW * 48 / 100 + TW * 5 / 100 + u, Y0 + t, " магистраль А");
  dc.DrawText(X0 + TW * 74 / 100 + TW * 5 / 100 + u, Y0 + t, " магистраль Б");
  for (int x : {p.Col(48), p.Col(74)}) {
    dc.DrawText(x + u, Y0 + L + 3 * t, "(В)всего");
    dc.DrawText(x + u, Y0 + 2 * L + 3 * t, "(О)ошиб.");
    dc.DrawText(x + u, Y0 + 3 * L + 3 * t, "(З)АЗ");
  }
  for (int x : {p.Col(58), p.Col(84)}) dc.DrawText(x + u, Y0 + L + 3 * t, "Отклик");
  for (int x : {p.Col(67), p.Col(93)}) dc.DrawText(x + u, Y0 + L + 3 * t, "Рез-т");
}

void PrintReport::PrintProtocolTestsSection() {
  canvas_->StartPage();
  DrawPageFrame();
  DrawProtocolHeader();
  rowCounter_ = 0;
  if (const NodeTree* group = FindNodeOfKind(NodeTree::kProtocol)) PrintProtocolRows(*group);
  canvas_->EndPage();
}

void PrintReport::PrintProtocolRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  if (node.level == NodeTree::kStep) return;
  AddPercentColumn(table, "descr", 34);
  table.AddColumn("command", 11);
  AddPercentColumn(table, "A_aeb", 12);
  AddPercentColumn(table, "A_resp", 12);
  AddPercentColumn(table, "A_result", 10);
  AddPercentColumn(table, "B_aeb", 12);
  AddPercentColumn(table, "B_resp", 12);
  AddPercentColumn(table, "B_result", 10);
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

void PrintReport::PrintProtocolRows(const NodeTree& node) {
  const PageLayout p = Layout();
  const int xb = p.X0 + p.u;
  const auto at = [&](int percent) { return xb + p.TW * percent / 100; };
  DrawRows(node, &PrintReport::PrintProtocolRow, protocol_, p.Y0 + 4 * p.L + 6 * p.t,
           {{"descr", xb},
            {"command", at(35)},
            {"A_aeb", at(48)},
            {"A_resp", at(60)},
            {"A_result", at(67)},
            {"B_aeb", at(74)},
            {"B_resp", at(86)},
            {"B_result", at(93)}},
           &PrintReport::NewPageTable);
}

// --- Noise-immunity tests ---

void PrintReport::DrawNoiseHeader() {
  const PageLayout p = Layout();
  const int X0 = p.X0, Y0 = p.Y0, L = p.L, t = p.t, u = p.u;
  kgui::ReportCanvas& dc = *canvas_;
  for (int x : {p.Col(40), p.Col(60), p.Col(80)}) dc.DrawLine(x, Y0, x, p.Y1 - t);
  dc.DrawLine(X0, Y0 + 2 * L + 4 * t, p.X1, Y0 + 2 * L + 4 * t);
  dc.DrawText(X0 + 2 * u, Y0 + 4 * t, " Тест на помехоустойчивость (п.7.1)");
  dc.DrawText(p.Col(42) + u, Y0 + 4 * t, "передано слов");
  dc.DrawText(p.Col(63) + u, Y0 + 2 * t, "сообщений");
  dc.DrawText(p.Col(62) + u, Y0 + 2 * t + L, " с ошибками");
  dc.DrawText(p.Col(85) + u, Y0 + 4 * t, "результат");
}

void PrintReport::PrintNoiseTestsSection() {
  canvas_->StartPage();
  DrawPageFrame();
  DrawNoiseHeader();
  rowCounter_ = 0;
  if (const NodeTree* group = FindNodeOfKind(NodeTree::kNoise)) PrintNoiseRows(*group);
  canvas_->EndPage();
}

void PrintReport::PrintNoiseRow(const NodeTree& node, UniversalStrBuffer& table) {
  table.Clear();
  AddPercentColumn(table, "descr", 40);
  AddPercentColumn(table, "mess", 20);
  AddPercentColumn(table, "errs", 20);
  AddPercentColumn(table, "result", 20);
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

void PrintReport::PrintNoiseRows(const NodeTree& node) {
  const PageLayout p = Layout();
  const int xb = p.X0 + p.u;
  const auto at = [&](int percent) { return xb + p.TW * percent / 100; };
  DrawRows(node, &PrintReport::PrintNoiseRow, noise_, p.Y0 + 2 * p.L + 4 * p.t,
           {{"descr", xb}, {"mess", at(41)}, {"errs", at(61)}, {"result", at(81)}},
           &PrintReport::NewPageNoise);
}

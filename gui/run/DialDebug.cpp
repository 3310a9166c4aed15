/*
 * Steps through one test node's program in a dialog, showing its commands, variables and the
 * record of a chosen row. The constructor only builds widgets; node must be set before exec, whose
 * first call has LoadNode claim the devices, create the debugger and fill the command list.
 * Buttons and keys lead to Operate or ToggleBreakpoint. Operate lets the debugger advance, during
 * which OperatorCallback may open boxes, then refreshes the variables, details and row mark. One
 * number serves as list row, record index and breakpoint position. debugger_ stays null when the
 * claim is refused, so its users test it first.
 */
#include "DialDebug.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Controls.h"
#include "Cp1251.h"
#include "DialResults.h"
#include "Icons.h"
#include "Input.h"
#include "ModalHook.h"
#include "RunControl.h"
#include "WidgetNames.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/StepDebugger.h"
#include "kengine/VariableStore.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"
#include "kshared/DisplayCommandNumbers.h"
#include "kshared/DisplayRecords.h"
#include "kshared/Truncation.h"

using kgui::NamedButton;
using kgui::ToQt;
using platform::Format;

namespace {

// The mark is stored as a number beside the icon, since a drawn icon cannot be read back; RowImage
// relies on it.
constexpr int kImageRole = Qt::UserRole + 1;

// The four row marks: nothing, a red dot (breakpoint), a yellow arrow (current), both.
QPixmap RowMark(int image) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (image == DialDebug::kBreakpoint || image == DialDebug::kBreakpointCurrent) {
    painter.setBrush(QColor(200, 0, 0));
    painter.setPen(QColor(120, 0, 0));
    painter.drawEllipse(QRectF(2, 2, 12, 12));
  }
  // Painted after the dot, so with both marks the arrow lies on top and the dot shows around it.
  if (image == DialDebug::kCurrent || image == DialDebug::kBreakpointCurrent) {
    painter.setBrush(QColor(255, 220, 0));
    painter.setPen(QColor(90, 70, 0));
    const QPointF arrow[] = {{3, 5}, {9, 5}, {9, 2}, {14, 8}, {9, 14}, {9, 11}, {3, 11}};
    painter.drawPolygon(arrow, 7);
  }
  return pixmap;
}

// The marked-variable image: a small green square.
QPixmap VariableMark(bool marked) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  if (marked) {
    QPainter painter(&pixmap);
    painter.fillRect(QRect(4, 4, 8, 8), QColor(0, 150, 0));
  }
  return pixmap;
}

// Every column at least as wide as its heading and the texts it shows (up to a bound), so
// nothing is cut.
void WidenToFit(QTreeWidget* list) {
  // Room for the header's own margin on both sides plus 8 pixels of slack, used for headings and
  // cells alike.
  const int margin =
      2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header()) + 8;
  const QFontMetrics headerFont = list->header()->fontMetrics();
  const QFontMetrics cellFont = list->fontMetrics();
  for (int column = 0; column < list->columnCount(); ++column) {
    int widest = headerFont.horizontalAdvance(list->headerItem()->text(column)) + margin;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list->topLevelItem(i);
      const int icon = item->icon(column).isNull() ? 0 : list->iconSize().width() + 4;
      widest = std::max(widest, cellFont.horizontalAdvance(item->text(column)) + icon + margin);
    }
    // A long name is elided rather than pushing the columns after it out of sight.
    list->setColumnWidth(column, std::max(list->columnWidth(column), std::min(widest, 300)));
  }
}

// Each pair is a heading and its starting width in pixels. The list is still empty when WidenToFit
// runs here, so only headings count; LoadNode and FillVariables call it again once rows exist.
QTreeWidget* ReportList(QWidget* parent, int id,
                        const std::vector<std::pair<const char*, int>>& columns) {
  auto* list = kgui::Named(new QTreeWidget(parent), id);
  list->setRootIsDecorated(false);
  list->setAllColumnsShowFocus(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformRowHeights(true);
  list->setIconSize(QSize(16, 16));
  QStringList headings;
  for (const auto& column : columns) headings << ToQt(column.first);
  list->setHeaderLabels(headings);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    list->setColumnWidth(i, columns[i].second);
  WidenToFit(list);
  // Grid lines; a selection that stays visible while a box of the test has the focus.
  list->setStyleSheet(
      QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"
                     "QTreeView::item:selected { background: #3070c0; color: white; }"));
  return list;
}

QLabel* Label(QWidget* parent, const char* text) { return new QLabel(ToQt(text), parent); }

}  // namespace

DialDebug::DialDebug(kgui::RunControl& runControl, QWidget* parent)
    : QDialog(parent), runControl_(runControl) {
  setObjectName(QStringLiteral("DialDebug"));
  setWindowTitle(ToQt("Отладка"));
  BuildControls();
}

DialDebug::~DialDebug() {
  // The interpreter and its program go before the devices are let go for runs again.
  debugger_.reset();
  // claimed_ is set only after BeginDebugging succeeded, so a dialog that was refused does not end
  // a claim it never had.
  if (claimed_) runControl_.EndDebugging();
}

void DialDebug::BuildControls() {
  auto* layout = new QGridLayout(this);
  layout->addLayout(BuildHeading(), 0, 0, 1, 2);

  layout->addWidget(Label(this, "Набор команд теста : "), 1, 0);
  commands_ = ReportList(this, kgui::names::debug::kCommands,
                         {{"", 20},
                          {"#", 40},
                          {"Тэг", 90},
                          {"Имя", 200},
                          {"Устройство", 70},
                          {"№ команды", 40},
                          {"Дополнительно", 350}});
  commands_->setMinimumSize(620, 300);
  // The filter sees the list's key presses before the list does, which lets eventFilter take F5,
  // F9 and F10.
  commands_->installEventFilter(this);
  layout->addWidget(commands_, 2, 0);

  auto* side = new QVBoxLayout;
  side->addWidget(Label(this, "Параметры команды:"));
  details_ = kgui::Named(new QListWidget(this), kgui::names::debug::kDetails);
  details_->setMinimumWidth(320);
  side->addWidget(details_, 1);
  layout->addLayout(side, 2, 1);

  layout->addLayout(BuildVariablesAndConsole(), 3, 0, 1, 2);
  layout->addLayout(BuildButtons(), 4, 0, 1, 2);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 2);

  runningIcon_ = kgui::RunStateIcon(kgui::RunIcon::Running);
  stoppedIcon_ = kgui::RunStateIcon(kgui::RunIcon::Idle);
  // stateIcon_ is created by BuildHeading, so this has to come after that call.
  stateIcon_->setPixmap(stoppedIcon_);

  connect(commands_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    ShowCommand(commands_->indexOfTopLevelItem(item));
  });
  // The breakpoint is toggled on the row that was hit, not on the current one, and the details
  // then follow to the same row.
  connect(commands_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    const int row = commands_->indexOfTopLevelItem(item);
    if (row < 0) return;
    ToggleBreakpoint(row);
    ShowCommand(row);
  });
}

QHBoxLayout* DialDebug::BuildHeading() {
  auto* heading = new QHBoxLayout;
  heading->addWidget(Label(this, "ТЕСТ:"));
  testName_ = kgui::Named(new QLabel(this), kgui::names::debug::kTestName);
  heading->addWidget(testName_, 1);
  heading->addWidget(Label(this, "ОТЛАДКА:"));
  channelA_ =
      kgui::Named(new QRadioButton(ToQt("канал А"), this), kgui::names::debug::kChannelARadio);
  channelB_ =
      kgui::Named(new QRadioButton(ToQt("канал Б"), this), kgui::names::debug::kChannelBRadio);
  // They show the channel the test runs on; choosing one changes nothing.
  channelA_->setEnabled(false);
  channelB_->setEnabled(false);
  heading->addWidget(channelA_);
  heading->addWidget(channelB_);
  // The buttons are greyed (display only): the channel is also said in words.
  channelText_ = new QLabel(this);
  heading->addWidget(channelText_);
  stateIcon_ = kgui::Named(new QLabel(this), kgui::names::debug::kStateIcon);
  heading->addWidget(stateIcon_);
  return heading;
}

QHBoxLayout* DialDebug::BuildVariablesAndConsole() {
  auto* lower = new QHBoxLayout;
  auto* variablesBox = new QVBoxLayout;
  variablesBox->addWidget(Label(this, "Переменные :"));
  variables_ = ReportList(this, kgui::names::debug::kVariables,
                          {{"Кэш", 20}, {"Тип", 50}, {"Имя", 150}, {"Значение", 65}});
  variables_->setMinimumHeight(140);
  variablesBox->addWidget(variables_);
  lower->addLayout(variablesBox, 2);
  auto* consoleBox = new QVBoxLayout;
  consoleBox->addWidget(Label(this, "Консоль (вывод):"));
  console_ = kgui::Named(new QListWidget(this), kgui::names::debug::kConsole);
  consoleBox->addWidget(console_);
  lower->addLayout(consoleBox, 1);
  return lower;
}

QHBoxLayout* DialDebug::BuildButtons() {
  auto* buttons = new QHBoxLayout;
  run_ = NamedButton(this, kgui::names::debug::kRun, "Запуск (F5)");
  step_ = NamedButton(this, kgui::names::debug::kStep, "Шаг (F10)");
  auto* breakpoint = NamedButton(this, kgui::names::debug::kBreakpoint, "ТО (F9)");
  auto* stop = NamedButton(this, kgui::names::debug::kStop, "Останов");
  auto* results = NamedButton(this, kgui::names::debug::kResults, "Результаты");
  hexBox_ = kgui::Named(new QCheckBox(QStringLiteral("HEX"), this), kgui::names::debug::kHex);
  auto* processor = NamedButton(this, kgui::names::debug::kProcessor, "Processor");
  processor->setEnabled(false);
  processor->hide();
  auto* properties = NamedButton(this, kgui::names::debug::kProperties, "Свойства");
  properties->setEnabled(false);
  auto* exit = NamedButton(this, kgui::names::debug::kExit, "Выйти");
  // Enter presses this button unless another auto-default button has the focus, so a stray Enter
  // in the dialog closes it rather than running a command.
  exit->setDefault(true);
  // The hidden processor button is not in this list and so takes no place in the row.
  for (QWidget* w : std::initializer_list<QWidget*>{run_, step_, breakpoint, stop, results, hexBox_,
                                                    properties, exit})
    buttons->addWidget(w);
  connect(run_, &QPushButton::clicked, this, &DialDebug::OnBnClickedRun);
  connect(step_, &QPushButton::clicked, this, &DialDebug::OnBnClickedStep);
  connect(breakpoint, &QPushButton::clicked, this, &DialDebug::OnBnClickedBreakpoint);
  connect(stop, &QPushButton::clicked, this, &DialDebug::OnBnClickedStop);
  connect(results, &QPushButton::clicked, this, &DialDebug::OnBnClickedResults);
  // clicked and not toggled: OnBnClickedHex calls setChecked itself, which emits toggled and would
  // call the handler again.
  connect(hexBox_, &QCheckBox::clicked, this, &DialDebug::OnBnClickedHex);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  return buttons;
}

// A caller may run OnInitDialog beforehand, and a second exec keeps the debugger, breakpoints and
// position of the first.
int DialDebug::exec() {
  if (!initialised_) OnInitDialog();
  return QDialog::exec();
}

// A null node gives an empty name, so captions and message texts can be built without a check.
std::string DialDebug::NodeName() const { return node ? node->name : std::string(); }

void DialDebug::OnInitDialog() {
  if (initialised_) return;
  initialised_ = true;
  // The debugged node's own name and channel, not those of the last run.
  testName_->setText(ToQt(NodeName()));
  const bool channelA = runControl_.CurrentChannelIsA();
  (channelA ? channelA_ : channelB_)->setChecked(true);
  channelText_->setText(ToQt(channelA ? "(выполняется на канале А)" : "(выполняется на канале Б)"));
  LoadNode();
  setWindowTitle(ToQt("Отладка теста: " + NodeName()));
}

// Fills the command list from a newly built debugger, in two stages that can fail. A refused claim
// leaves debugger_ null and greys run and step; a node that does not load leaves a debugger but an
// empty list, and no callback is set on it.
void DialDebug::LoadNode() {
  commands_->clear();
  if (!runControl_.BeginDebugging()) {
    // A run holds the devices and the loader: the debugger would drive them under it.
    platform::MessageBox("Выполняется операция тестирования!\nОтладка возможна после её окончания.",
                         "Внимание!", platform::MB_OK | platform::MB_ICONWARNING);
    run_->setEnabled(false);
    step_->setEnabled(false);
    return;
  }
  claimed_ = true;
  debugger_ = runControl_.CreateDebugger(node);
  if (!debugger_->IsLoaded()) {
    platform::MessageBox("Узел не может загрузиться! ", "Kestrin", platform::MB_OK);
    return;
  }
  // The callback captures this dialog. That holds because the dialog owns the debugger and the
  // destructor resets it first.
  debugger_->SetOutput([this](kshared::CommandRecord* record) { return OperatorCallback(record); });
  // Rows are added in listing order, without gaps or sorting. RecordAt, the breakpoints and
  // currentRow_ all use the row number as an index, so sorting or filtering the list would break
  // them.
  const auto& records = debugger_->Listing();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const kshared::CommandRecord& r = records[i];
    auto* item = new QTreeWidgetItem(commands_);
    item->setText(1, ToQt(Format("%4.4d", static_cast<int>(i))));
    item->setText(2, ToQt(r.tag));
    item->setText(3, ToQt(r.name));
    item->setText(4, ToQt(runControl_.DeviceTypeName(r.command)));
    // The top byte of the command word is its number: 0x0A001234 shows as 010.
    item->setText(5, ToQt(Format("%3.3d", static_cast<int>(r.command >> 24))));
    item->setText(6, ToQt("dop_name=" + r.dop_name + "  buff[]..."));
    item->setData(0, kImageRole, kNoMark);
    item->setIcon(0, QIcon(RowMark(kNoMark)));
  }
  WidenToFit(commands_);
}

// Rows outside the list, -1 included, have no item and count as unmarked, so callers need no range
// check.
int DialDebug::RowImage(int row) const {
  const QTreeWidgetItem* item = commands_->topLevelItem(row);
  return item ? item->data(0, kImageRole).toInt() : kNoMark;
}

bool DialDebug::HasBreakpoint(int row) const {
  const int image = RowImage(row);
  return image == kBreakpoint || image == kBreakpointCurrent;
}

bool DialDebug::IsCurrentRow(int row) const {
  const int image = RowImage(row);
  return image == kCurrent || image == kBreakpointCurrent;
}

// Number and icon change together here; setting just one would make HasBreakpoint and IsCurrentRow
// disagree with what is drawn. A row without an item is ignored.
void DialDebug::SetRowImage(int row, int image) {
  QTreeWidgetItem* item = commands_->topLevelItem(row);
  if (!item) return;
  item->setData(0, kImageRole, image);
  item->setIcon(0, QIcon(RowMark(image)));
}

// Takes away the arrow but keeps the dot: kBreakpointCurrent becomes kBreakpoint and kCurrent
// becomes kNoMark.
void DialDebug::ClearCurrentMark() {
  SetRowImage(currentRow_, HasBreakpoint(currentRow_) ? kBreakpoint : kNoMark);
}

// The arrow stays only while the debugger reports itself running; otherwise it is removed, even if
// Operate has just set it. The current row is selected in both cases.
void DialDebug::UpdateState() {
  if (!debugger_) return;
  if (debugger_->IsRunning()) {
    stateIcon_->setPixmap(runningIcon_);
  } else {
    ClearCurrentMark();
    stateIcon_->setPixmap(stoppedIcon_);
  }
  SelectCurrentRow();
}

void DialDebug::SelectCurrentRow() {
  if (currentRow_ < 0 || currentRow_ >= commands_->topLevelItemCount()) return;
  // Moving the focus back to the list also keeps F5, F9 and F10 working after a button was
  // clicked, as the filter watches the list alone.
  commands_->setFocus();
  commands_->setCurrentItem(commands_->topLevelItem(currentRow_));
}

// Shared by run and step, which differ only in the debugger call and the button greyed meanwhile.
// The old arrow has to go before the call, because currentRow_ is overwritten with the row the
// debugger returns and the old row would then keep its mark.
void DialDebug::Operate(bool run) {
  ClearCurrentMark();
  UpdateState();
  QPushButton* button = run ? run_ : step_;
  button->setEnabled(false);
  // On the GUI thread: the callback's boxes may open on the way.
  if (debugger_) {
    currentRow_ = static_cast<int>(run ? debugger_->RunToBreakpoint() : debugger_->Step());
  } else {
    currentRow_ = 0;
  }
  // Refilled after the call, so the table shows the values the executed commands have left.
  FillVariables();
  button->setEnabled(true);
  if (currentRow_ < commands_->topLevelItemCount()) {
    ShowCommand(currentRow_);
    // The new row may carry a breakpoint, for instance when a run stopped there, so the dot is
    // kept under the arrow.
    SetRowImage(currentRow_, HasBreakpoint(currentRow_) ? kBreakpointCurrent : kCurrent);
    UpdateState();
  }
}

void DialDebug::OnBnClickedRun() { Operate(true); }
void DialDebug::OnBnClickedStep() { Operate(false); }

void DialDebug::OnBnClickedBreakpoint() {
  QTreeWidgetItem* item = commands_->currentItem();
  // A list can have a current item that is not selected; that case is passed on as -1, which
  // ToggleBreakpoint ignores.
  ToggleBreakpoint(item && item->isSelected() ? commands_->indexOfTopLevelItem(item) : -1);
}

// Changes the debugger's breakpoint and the row's mark together, leaving the arrow alone: a
// kCurrent row becomes kBreakpointCurrent, and a second call brings back kCurrent.
void DialDebug::ToggleBreakpoint(int row) {
  if (row < 0 || row >= commands_->topLevelItemCount()) return;
  const bool current = IsCurrentRow(row);
  if (HasBreakpoint(row)) {
    if (debugger_) debugger_->RemoveBreakpoint(static_cast<std::uint32_t>(row));
    SetRowImage(row, current ? kCurrent : kNoMark);
  } else {
    if (debugger_) debugger_->AddBreakpoint(static_cast<std::uint32_t>(row));
    SetRowImage(row, current ? kBreakpointCurrent : kBreakpoint);
  }
}

// Ends the program but keeps the debugger and the list. Breakpoint dots stay, and rows can still
// be inspected, because RecordAt falls back to the listing when the interpreter no longer has the
// record.
void DialDebug::OnBnClickedStop() {
  if (!debugger_) return;
  ClearCurrentMark();
  debugger_->Finish();
  UpdateState();
}

void DialDebug::OnBnClickedResults() {
  DialResults results(runControl_, this);
  results.node = node;
  kgui::ExecModal(results);
}

// hex_ decides and the box follows. After a click the box has already changed and setChecked does
// nothing; after a direct call it brings the box into line.
void DialDebug::OnBnClickedHex() {
  hex_ = !hex_;
  hexBox_->setChecked(hex_);
  FillVariables();
}

// The result points into storage of the debugger or its interpreter, so look it up again after
// each step instead of keeping it.
const kshared::CommandRecord* DialDebug::RecordAt(int row) const {
  if (!debugger_ || row < 0) return nullptr;
  const auto index = static_cast<std::size_t>(row);
  // The record as the interpreter has left it (returned words, VALUE, resolved names); the
  // copy taken at build time only once the program has been freed by the test's end.
  const auto& live = debugger_->Interpreter().GetOrder().Records();
  // With no live records left and a listing of 12, row 3 comes from the listing and row 12 gives
  // null.
  if (index < live.size()) return &live[index];
  const auto& listing = debugger_->Listing();
  return index < listing.size() ? &listing[index] : nullptr;
}

// The record is looked up before the pane is cleared, so a row without one, such as -1, leaves the
// previous details on show.
void DialDebug::ShowCommand(int row) {
  const kshared::CommandRecord* record = RecordAt(row);
  if (!record) return;
  const kshared::CommandRecord& r = *record;
  details_->clear();
  auto add = [this](const std::string& line) { details_->addItem(ToQt(line)); };
  add(Format("СТРОКА # %4.4d", row));
  add("ТЭГ: " + r.tag);
  add("Команда устройству:");
  add(" - " + runControl_.DeviceTypeName(r.command) +
      Format(", код: %d", static_cast<int>(r.command >> 24)));
  add("Сигнатура (hex): ");
  add(Format(" - 0x%8.8X", r.command));
  add("Имя (параметр \"name\"): ");
  add(" - " + r.name);
  add("Резервное имя (параметр \"dop_name\"):");
  add(" - " + r.dop_name);
  add(Format("Номер устройства (параметр \"id\"): %d", r.id));
  add("Возвращаемые значения (VALUE):");
  // Nothing here tells which of the three forms the command has filled, so all are listed.
  add(Format("     int:   %d", r.VALUE.Int));
  add(Format("     flaot: %f", static_cast<double>(r.VALUE.Float)));
  add(Format("     long:  %u", static_cast<unsigned>(r.VALUE.Long)));
  add("Блок словных параметров (hex):");
  // One line for each word, numbered from 0: a third word of 31 appears as [2] = 0x001F.
  for (int j = 0; j < r.buff.Count(); ++j) add(Format(" [%d] = 0x%4.4X", j, r.buff.Peek(j)));
}

// Rebuilds the whole table, so a selection in it is lost with each step. Without a debugger the
// table is left empty.
void DialDebug::FillVariables() {
  variables_->clear();
  if (!debugger_) return;
  kengine::VariableStore& store = debugger_->Variables();
  // NextVariable takes no position, so the store itself remembers where the walk stands; starting
  // another walk inside the loop would upset this one.
  for (kengine::Variable* v = store.FirstVariable(); v; v = store.NextVariable()) {
    auto* item = new QTreeWidgetItem(variables_);
    const bool marked = store.IsMarked(v->name);
    item->setData(0, kImageRole, marked ? 1 : 0);
    item->setIcon(0, QIcon(VariableMark(marked)));
    // The question marks remain for a type not handled below and for a variable that holds no
    // value yet.
    std::string type = "???";
    std::string value = "???";
    switch (v->type) {
      case kengine::VariableType::Int:
      case kengine::VariableType::Long:
        type = v->type == kengine::VariableType::Int ? "INT" : "LONG";
        // Only the first element is shown, however many the variable holds. An INT of 255 reads
        // 255, or 0xff in hexadecimal mode; FLOAT and STRING ignore that mode.
        if (!v->ints.empty()) value = Format(hex_ ? "0x%x" : "%d", v->ints[0]);
        break;
      case kengine::VariableType::Float:
        type = "FLOAT";
        if (!v->floats.empty()) value = Format("%f", static_cast<double>(v->floats[0]));
        break;
      case kengine::VariableType::String:
        type = "STRING";
        if (!v->strings.empty()) value = v->strings[0];
        break;
      default: break;
    }
    item->setText(1, ToQt(type));
    item->setText(2, ToQt(v->name));
    item->setText(3, ToQt(value));
  }
  WidenToFit(variables_);
}

// Answers the program's operator requests with boxes of this dialog. The result is 0 only when the
// input dialog was not accepted; a null record and unhandled commands give 1.
int DialDebug::OperatorCallback(kshared::CommandRecord* record) {
  if (!record) return 1;
  switch (record->Word().Number()) {
    case kshared::display::kOut:
      // The button pressed is kept in lastAnswer_, because the program asks for it with a separate
      // kCheckButtonPush command later on.
      lastAnswer_ = platform::MessageBox(NodeName() + "\n\n" + record->name + "     ",
                                         runControl_.ChannelCaption(),
                                         record->buff.Peek(kshared::display_record::out::Buttons));
      return 1;
    case kshared::display::kIn: {
      Input input(runControl_.ChannelCaption(), NodeName(), this);
      input.prompt = record->name;
      input.allowExclude = false;
      const bool accepted = kgui::ExecModal(input) == QDialog::Accepted;
      // Stored however the dialog closed: 0 when nothing was accepted.
      record->VALUE.Float = input.value;
      // The value is stored in both forms, so later commands can read either one.
      record->VALUE.Int = kshared::TruncatedToInt(input.value);
      return accepted ? 1 : 0;
    }
    case kshared::display::kDebug: {
      // The record's Type word picks the form printed: a Float of 1.5 reads "= 1.500000", while
      // other types print VALUE.Int.
      const std::string line =
          record->buff.Peek(kshared::display_record::debug::Type) == kengine::VariableType::Float
              ? record->name + Format(" = %f", static_cast<double>(record->VALUE.Float))
              : record->name + Format(" = %d", record->VALUE.Int);
      platform::MessageBox(NodeName() + "\n\n" + record->dop_name + "\n" + line,
                           "DEBUG :  " + runControl_.ChannelCaption(), platform::MB_OK);
      return 1;
    }
    // Gives the answer of the latest kOut box, or 0 if none has been shown yet. Asking does not
    // reset it, so a repeated request gets the same answer.
    case kshared::display::kCheckButtonPush: record->VALUE.Int = lastAnswer_; return 1;
    default: return 1;  // events and progress are not shown while debugging
  }
}

// Returning true consumes the key, so the list does not act on it as well. Other keys and other
// widgets' events go on to QDialog.
bool DialDebug::eventFilter(QObject* watched, QEvent* event) {
  if (watched == commands_ && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_F5: OnBnClickedRun(); return true;
      case Qt::Key_F10: OnBnClickedStep(); return true;
      case Qt::Key_F9: OnBnClickedBreakpoint(); return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

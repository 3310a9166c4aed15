/*
 * Edits 32 message words through three stages: result, which the caller sees, words_, the working
 * set, and the text of the cells. exec copies result to words_ and shows it; the fill buttons
 * compute a new words_ from the start and step fields and redraw the cells. OnOK goes the other
 * way, parsing every cell into words_ and copying that to result only when all are valid. Whatever
 * was typed in the cells is replaced by a fill, since the buttons don't read them.
 */
#include "DataSet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kgui::AddConfirmRow;
using kgui::FromQt;
using kgui::Named;
using kgui::NamedButton;
using kgui::ToQt;

namespace {

// Entry n - 1 is the control id of cell n. The ids don't run in sequence, so they can't be
// computed: cell 1 is 1065, cell 11 is 1031.
constexpr int kCellIds[32] = {1065, 1022, 1023, 1024, 1066, 1067, 1068, 1069, 1070, 1071, 1031,
                              1032, 1033, 1034, 1035, 1072, 1037, 1038, 1039, 1040, 1053, 1054,
                              1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1051, 1052};

void Refuse(const std::string& text) {
  platform::MessageBox(text, "Ошибка", platform::MB_OK | platform::MB_ICONERROR);
}

// Cells take upper-case hexadecimal as it is typed.
void UpperCaseAsTyped(QLineEdit* edit) {
  // textEdited fires for typing but not for setText, so the handler doesn't trigger itself.
  // setText moves the cursor to the end, hence the saved position, without which typing in the
  // middle of a word would jump.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
  });
}

}  // namespace

int DataSet::CellId(int cell) { return cell >= 1 && cell <= 32 ? kCellIds[cell - 1] : 0; }

// Accumulates the digits from the left: "1aF" gives 1, then 1 * 16 + 10 = 26, then 26 * 16 + 15 =
// 431, or 01AF. Four digits reach FFFF at most, so the cast loses nothing. On failure *value is
// left untouched.
bool DataSet::ParseHex(const std::string& text, std::uint16_t* value) {
  // Only whole texts of at most four digits: a sign, a prefix, blanks, trailing rubbish or a
  // fifth digit would otherwise turn into some other word without the operator seeing it.
  if (text.empty() || text.size() > 4) return false;
  unsigned parsed = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      return false;
    parsed = parsed * 16 + digit;
  }
  *value = static_cast<std::uint16_t>(parsed);
  return true;
}

DataSet::DataSet(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DataSet"));
  setWindowTitle(ToQt("Установка данных в сообщении"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      new QLabel(ToQt("Данные представляются в шестнадцатиричном формате (HEX)."), this));

  auto* grid = new QGridLayout;
  for (int cell = 1; cell <= 32; ++cell) {
    // Cells run down in four columns of eight, each taking two grid columns for label and edit:
    // cell 9 has column 1, row 0, so its label is in grid column 2 and its edit in 3.
    const int column = (cell - 1) / 8;
    const int row = (cell - 1) % 8;
    auto* label = new QLabel(QString::number(cell), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* edit = Named(new QLineEdit(QStringLiteral("0000"), this), CellId(cell));
    edit->setMaxLength(4);
    edit->setFixedWidth(56);
    UpperCaseAsTyped(edit);
    cells_[static_cast<std::size_t>(cell - 1)] = edit;
    grid->addWidget(label, row, column * 2);
    grid->addWidget(edit, row, column * 2 + 1);
  }
  layout->addLayout(grid);

  auto* fill = new QGroupBox(ToQt("Установить"), this);
  auto* fillLayout = new QGridLayout(fill);
  fillLayout->addWidget(new QLabel(ToQt("От :"), fill), 0, 0);
  start_ = Named(new QLineEdit(QStringLiteral("0"), fill), kgui::names::data_set::kStart);
  UpperCaseAsTyped(start_);
  fillLayout->addWidget(start_, 0, 1);
  fillLayout->addWidget(new QLabel(ToQt("С шагом :"), fill), 1, 0);
  step_ = Named(new QLineEdit(QStringLiteral("1"), fill), kgui::names::data_set::kStep);
  UpperCaseAsTyped(step_);
  fillLayout->addWidget(step_, 1, 1);
  auto* ascending = NamedButton(fill, kgui::names::data_set::kAscending, "В порядке возрастания");
  auto* descending = NamedButton(fill, kgui::names::data_set::kDescending, "В порядке убывания");
  auto* random = NamedButton(fill, kgui::names::data_set::kRandom, "Случайные значения");
  auto* one = NamedButton(fill, kgui::names::data_set::kOne, "Одно значение");
  fillLayout->addWidget(ascending, 0, 2);
  fillLayout->addWidget(descending, 1, 2);
  fillLayout->addWidget(random, 0, 3);
  fillLayout->addWidget(one, 1, 3);
  layout->addWidget(fill);

  auto* ok = AddConfirmRow(this, layout, "Сохранить");

  connect(ascending, &QPushButton::clicked, this, &DataSet::OnBnClickedAscending);
  connect(descending, &QPushButton::clicked, this, &DataSet::OnBnClickedDescending);
  connect(random, &QPushButton::clicked, this, &DataSet::OnBnClickedRandom);
  connect(one, &QPushButton::clicked, this, &DataSet::OnBnClickedOneValue);
  connect(ok, &QPushButton::clicked, this, &DataSet::OnOK);
}

int DataSet::exec() {
  // Work starts from a fresh copy each time the dialog is shown, so fills that end in Cancel never
  // reach result.
  words_ = result;
  ShowWords();
  return QDialog::exec();
}

void DataSet::ShowWords() {
  // Pads to four upper-case digits, so 10 is shown as 000A, a form ParseHex accepts back.
  for (std::size_t i = 0; i < cells_.size(); ++i)
    cells_[i]->setText(ToQt(platform::Format("%4.4X", static_cast<unsigned>(words_[i]))));
}

// Reports a bad field itself, so the fill handlers just return on false, before any word has
// changed.
bool DataSet::ReadStart(std::uint16_t* start) {
  if (ParseHex(FromQt(start_->text()), start)) return true;
  Refuse("Неверное значение в начальном значении");
  return false;
}

bool DataSet::ReadStep(std::uint16_t* step) {
  if (ParseHex(FromQt(step_->text()), step)) return true;
  Refuse("Неверное значение в шаге");
  return false;
}

void DataSet::OnBnClickedAscending() {
  std::uint16_t start = 0, step = 0;
  if (!ReadStart(&start) || !ReadStep(&step)) return;
  // The cast keeps the low 16 bits, so the sequence wraps: start FFFE with step 1 gives FFFE,
  // FFFF, 0000, 0001 and so on.
  for (unsigned i = 0; i < 32; ++i) words_[i] = static_cast<std::uint16_t>(start + step * i);
  ShowWords();
}

void DataSet::OnBnClickedDescending() {
  std::uint16_t start = 0, step = 0;
  if (!ReadStart(&start) || !ReadStep(&step)) return;
  // The subtraction is unsigned and wraps below zero: start 0001 with step 1 gives 0001, 0000,
  // FFFF.
  for (unsigned i = 0; i < 32; ++i) words_[i] = static_cast<std::uint16_t>(start - step * i);
  ShowWords();
}

void DataSet::OnBnClickedOneValue() {
  std::uint16_t start = 0;
  // The step field isn't read here, so an invalid step doesn't block this fill.
  if (!ReadStart(&start)) return;
  words_.fill(start);
  ShowWords();
}

void DataSet::OnBnClickedRandom() {
  // The start value seeds the generator, so the same start gives the same words again.
  std::uint16_t start = 0;
  if (!ReadStart(&start)) return;
  // Reseeds the generator shared by the whole process, so other users of rand() continue from this
  // sequence too.
  std::srand(start);
  for (std::uint16_t& word : words_) word = static_cast<std::uint16_t>(std::rand());
  ShowWords();
}

void DataSet::OnOK() {
  for (int cell = 1; cell <= 32; ++cell) {
    const std::size_t i = static_cast<std::size_t>(cell - 1);
    // Stops at the first bad cell and names it by its number on screen, 1 to 32. Earlier cells are
    // in words_ by then, but result is unchanged and the typed texts stay for correction.
    if (!ParseHex(FromQt(cells_[i]->text()), &words_[i])) {
      Refuse(platform::Format("Неверное значение в %d ячейке", cell));
      return;
    }
  }
  result = words_;
  accept();
}

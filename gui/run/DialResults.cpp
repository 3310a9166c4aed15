/*
 * Turns the stored results of a test node and its subtree into text lines, shows them in a list
 * and writes the same lines to a file. Both exec and a click on a channel button empty the list
 * and run ShowNode, which walks the tree parents first and sends each text to AddLine, directly or
 * through AddResultDetails. AddLine wraps the text and fills the list and lines_ together, so a
 * saved file matches the list. The node is only read here and has to be set before exec.
 */
#include "DialResults.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "Controls.h"
#include "Cp1251.h"
#include "FileDialogs.h"
#include "ModalHook.h"
#include "RunControl.h"
#include "WidgetNames.h"
#include "kengine/NodeTree.h"
#include "kengine/Result.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"

using kgui::NamedButton;
using kgui::ToQt;

namespace {

// Counted in bytes, which are characters in Windows-1251. The limit is exclusive: a text of 84
// characters stays whole, one of 85 with a blank in it goes through the wrapping.
constexpr std::size_t kWrapWidth = 85;

// The next word of the rest: its characters up to and including the next blank (0: none).
std::size_t WordLength(const std::string& rest) {
  const std::size_t blank = rest.find(' ');
  return blank == std::string::npos ? 0 : blank + 1;
}

}  // namespace

DialResults::DialResults(const kgui::RunControl& runControl, QWidget* parent)
    : QDialog(parent), runControl_(runControl) {
  setObjectName(QStringLiteral("DialResults"));
  setWindowTitle(ToQt("Результаты теста(ов)"));
  auto* layout = new QGridLayout(this);
  list_ = kgui::Named(new QListWidget(this), kgui::names::results::kList);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setMinimumSize(640, 360);
  layout->addWidget(list_, 0, 0, 1, 4);
  auto* save = NamedButton(this, kgui::names::results::kSave, "Сохранить");
  channelA_ =
      kgui::Named(new QRadioButton(ToQt("Канал А"), this), kgui::names::results::kChannelARadio);
  channelB_ =
      kgui::Named(new QRadioButton(ToQt("Канал Б"), this), kgui::names::results::kChannelBRadio);
  // Both radio buttons have the dialog as parent, so Qt keeps them exclusive and ShowNode needs to
  // ask channelB_ only.
  channelA_->setChecked(true);
  auto* close = NamedButton(this, kgui::names::results::kClose, "Закрыть");
  close->setDefault(true);
  layout->addWidget(save, 1, 0);
  layout->addWidget(channelA_, 1, 1);
  layout->addWidget(channelB_, 1, 2);
  layout->addWidget(close, 1, 3);
  connect(save, &QPushButton::clicked, this, &DialResults::OnBnClickedSave);
  // The clicked signal does not fire on setChecked, so code that switches the channel itself must
  // also call OnBnClickedChannel to rebuild the list.
  connect(channelA_, &QRadioButton::clicked, this, &DialResults::OnBnClickedChannel);
  connect(channelB_, &QRadioButton::clicked, this, &DialResults::OnBnClickedChannel);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Builds the list from the node as it stands at this moment; results that change while the dialog
// is open show up only after a click on a channel button. With a null node the dialog opens empty.
int DialResults::exec() {
  Clear();
  if (node) ShowNode(*node);
  return QDialog::exec();
}

void DialResults::OnBnClickedChannel() {
  Clear();
  if (node) ShowNode(*node);
}

void DialResults::Clear() {
  list_->clear();
  lines_.clear();
}

// Any number outside 0 to 4 yields the program error text, so a new state needs a case of its own
// here.
std::string DialResults::ResultStateText(int state) {
  switch (state) {
    case 0: return "-";
    case 1: return "НОРМА";
    case 2: return "СБОЙ";
    case 3: return "ИСКЛ.";
    case 4: return "ЧАСТИЧНО ИСКЛЮЧЕН";
    default: return "ПРОГРАММНАЯ ОШИБКА !!!";
  }
}

// Joins the texts of the set bits, lowest bit first. The position in kTexts is the bit number, so
// the table must keep its order. Flags 3 give " ПГК, АЗ", flags 5 lose the 4 and give " ПГК",
// flags 4 alone give " НС", and 0 gives an empty text.
std::string DialResults::MessageFlagsText(std::uint32_t flags) {
  static const char* const kTexts[] = {" ПГК",
                                       " АЗ",
                                       " НС",
                                       " ПУИ",
                                       " ЗО",
                                       " ОшС",
                                       " ОО",
                                       " -RIF-",
                                       " НА",
                                       " НОУ",
                                       " -",
                                       " (без контроля времени между сообщениями)",
                                       " ОС без битов состояния"};
  // The "no answer" flag only stands alone: beside any other it says nothing more.
  if ((flags & ~4u) != 0) flags &= ~4u;
  std::string text;
  for (std::size_t bit = 0; bit < std::size(kTexts); ++bit) {
    if (!(flags & (1u << bit))) continue;
    if (!text.empty()) text += ",";
    text += kTexts[bit];
  }
  while (!text.empty() && (text.back() == ',' || text.back() == ' ')) text.pop_back();
  return text;
}

// Takes the text by value because finished lines are eaten from its front. An empty text still
// gives one empty line, so AddLine adds at least one row for any text.
std::vector<std::string> DialResults::WrapText(std::string text) {
  std::vector<std::string> lines;
  // Pieces that end in a line feed go out as they stand; what follows the last feed reaches the
  // wrapping below.
  for (std::size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n')) {
    lines.push_back(text.substr(0, feed));
    text.erase(0, feed + 1);
  }
  if (text.find(' ') == std::string::npos) {
    lines.push_back(text);
    return lines;
  }
  bool added = false;  // a line of this text has been added
  while (text.find(' ') != std::string::npos) {
    if (text.size() < kWrapWidth) {
      if (!added) {
        lines.push_back(text);
        return lines;
      }
      break;
    }
    std::string line;
    // A word is measured with its trailing blank, which the test takes off again: after 80
    // characters a word of 4 makes 80 + 5 - 1 = 84 and fits, while a word of 5 makes 85 and starts
    // the next line.
    for (std::size_t word = WordLength(text); word != 0 && line.size() + word - 1 < kWrapWidth;
         word = WordLength(text)) {
      line += text.substr(0, word);
      text.erase(0, word);
    }
    // The outer loop guarantees a blank in the text, so an empty line here means a first word of
    // 85 characters or more. Unless some of it is removed now, the outer loop would never end.
    if (line.empty()) {
      // A word too long for any line is cut, and the cut marked.
      line = text.substr(0, kWrapWidth) + "\x95";
      text.erase(0, kWrapWidth);
    }
    lines.push_back(added ? " " + line : line);
    added = true;
  }
  // By now at least one line has been added, so the rest is a continuation and takes the indent.
  lines.push_back(" " + text);
  return lines;
}

// The one place that fills the list and lines_, which keeps them in step row for row. The list
// item is made first because the move may leave the string empty.
void DialResults::AddLine(const std::string& text) {
  for (std::string& line : WrapText(text)) {
    list_->addItem(ToQt(line));
    lines_.push_back(std::move(line));
  }
}

// Writes the node's heading, its items for the checked channel, then its children, depth first. A
// node's own items are all out before its first child resets counter_, so the numbering can
// restart at 1 in each node without being saved and restored.
void DialResults::ShowNode(const kengine::NodeTree& shown) {
  channel_ = channelB_->isChecked() ? 1 : 0;
  const bool channelA = channel_ == 0;
  AddLine(" ТЕСТ:  " + shown.name);
  AddLine(
      std::string(channelA ? "Результат - канал А :      = " : "Результат - канал Б :      = ") +
      ResultStateText(shown.result.State(channelA)) + " =");
  counter_ = 1;
  AddLine(channelA ? "************** канал А *******************"
                   : "************** канал Б *******************");
  const std::vector<kengine::ResultItem>& items = shown.result.Items(channelA);
  const int count = shown.result.ItemCount();
  for (int i = 0; i < count; ++i) {
    // ItemCount takes no channel, while the list belongs to one, so the index is checked against
    // the list itself; a shorter list just shows fewer items.
    if (static_cast<std::size_t>(i) < items.size()) AddResultDetails(items[i]);
  }
  for (const kengine::NodeTree& child : shown.children) ShowNode(child);
}

// The counter advances for every item that is not information, though only the message form prints
// it. A message, an information item, a measurement and another message show (1), no number, no
// number and (3).
void DialResults::AddResultDetails(const kengine::ResultItem& item) {
  const std::string mark = kengine::ResultMarkText(item.result);
  if (!item.prefix.empty()) AddLine(item.prefix);
  // Information items leave early, taking no number and showing no suffix; without a messageName
  // at most their prefix appears.
  if (item.information) {
    if (!item.messageName.empty())
      AddLine(item.messageName + " " + item.extraText + "   РЕЗУЛЬТАТ : " + mark);
    return;
  }
  // A measurement shows its own range and value in any kind of test: the message form would show
  // a command, counts and criteria it never had.
  if (item.electrical) {
    AddLine("     диапазон: (" + item.range + "),  замер: " + item.value + " " + item.unit +
            ",  РЕЗУЛЬТАТ: " + mark);
  } else {
    AddLine("(" + std::to_string(counter_) + "):  " + item.messageName);
    AddLine("    команда: " + item.messageText + ", отклик: " + item.extraText +
            ",  критерий: " + MessageFlagsText(static_cast<std::uint32_t>(item.crit)) +
            " ,  РЕЗУЛЬТАТ: " + mark + " ");
    AddLine("     Сообщений: всего - " + std::to_string(item.total) + ", занято - " +
            std::to_string(item.busy) + ", ошибка - " + std::to_string(item.errors));
  }
  if (!item.suffix.empty()) AddLine(item.suffix);
  ++counter_;
}

std::string DialResults::FileText() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

void DialResults::OnBnClickedSave() {
  // The file dialog opens in the working folder, where the program keeps its files.
  QFileDialog dialog(this, ToQt("Выберите файл для сохранения"),
                     ToQt(platform::NativePath(runControl_.GetWorkFolder())),
                     ToQt("Простой текст (*.txt)") + QStringLiteral(";;All files (*.*)"));
  kgui::MakeRussian(dialog);
  // Save mode lets the operator name a file that does not exist yet, and the default suffix
  // completes a name typed without one.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (kgui::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  std::string why;
  // Through a temporary file: a failed write never leaves half a file in place of a good one.
  if (!platform::WriteFileAtomic(kgui::PathFromQt(dialog.selectedFiles().front()), FileText(),
                                 &why)) {
    platform::MessageBox("Нельзя сохранить файл!\n" + why, "Ошибка",
                         platform::MB_OK | platform::MB_ICONERROR);
  }
}

/*
 * Edits which mode codes are permitted, as flags for 32 codes, two kinds of command and two
 * subaddress forms. SetConfiguration copies the configuration's answers into flags_, FillList
 * draws the kind chosen by the radio buttons, and a click flips flags and draws again. Edits stay
 * in flags_ until Apply writes them back, so the owner has to call it before the configuration is
 * used. The configuration is held by pointer and not deleted here, so it must live as long as the
 * page may call on it.
 */
#include "CDialCW.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "Icons.h"
#include "WidgetNames.h"
#include "kengine/Configuration.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"
#include "kshared/ModeCodes.h"

using kgui::Named;
using kgui::ToQt;

namespace {

namespace mode = kshared::mode_code;

constexpr const char* kReserve = "- резерв -";

// What the list says of a code, and in which of the two lists it appears. This governs display;
// whether a flag can be changed depends on the configuration's answer.
struct ModeCode {
  const char* name;
  bool nonBroadcast;
  bool broadcast;
};

ModeCode CodeInfo(int code) {
  switch (code) {
    case mode::kDynamicBusControl: return {"Принять управление интерфейсом ", true, false};
    case mode::kSynchronize: return {"Синхронизация ", true, true};
    case mode::kTransmitStatus: return {"Передать ОС ", true, false};
    case mode::kInitiateSelfTest: return {"Начать самоконтроль ОУ ", true, true};
    case mode::kTransmitterShutdown: return {"Блокировать передатчик ", true, true};
    case mode::kOverrideShutdown: return {"Разблокировать передатчик ", true, true};
    case mode::kInhibitTerminalFlag: return {"Блокировать признак неисправности ОУ ", true, true};
    case mode::kOverrideInhibit: return {"Разблокировать признак неисправности ОУ ", true, true};
    case mode::kReset: return {"Установить ОУ в исходное состояние ", true, true};
    case mode::kTransmitVector: return {"Передать векторное слово ", true, false};
    case mode::kSynchronizeWithData: return {"Синхронизация (с СД) ", true, true};
    case mode::kTransmitLastCommand: return {"Передать последнюю команду ", true, false};
    case mode::kTransmitBitWord: return {"Передать слово ВСК ОУ ", true, false};
    case mode::kSelectedShutdown: return {"Блокировать i-й передатчик ", true, true};
    case mode::kSelectedOverride: return {"Разблокировать i-й передатчик ", true, true};
    // Codes without a case belong to neither list, so FillList skips them, though their flags are
    // still loaded and, where applicable, stored by Apply.
    default: return {kReserve, false, false};
  }
}

// The order has to match the header labels and widths set in the constructor, because clicks
// arrive as these column numbers.
enum Column : int { kName = 0, kDecimal = 1, kBinary = 2, kZero = 3, kOnes = 4 };

}  // namespace

std::string CDialCW::CodeName(int code) { return CodeInfo(code).name; }

bool CDialCW::Listed(int code, bool broadcast) {
  const ModeCode info = CodeInfo(code);
  return broadcast ? info.broadcast : info.nonBroadcast;
}

// Bit 0 goes to the rightmost place: 17 has bits 0 and 4 set, so text[4] and text[0] become '1'
// and the result is "10001". Bits above the fifth are ignored.
std::string CDialCW::BinaryText(int code) {
  std::string text(5, '0');
  for (int bit = 0; bit < 5; ++bit)
    if (code & (1 << bit)) text[static_cast<std::size_t>(4 - bit)] = '1';
  return text;
}

bool CDialCW::Mandatory(int code) { return mode::Mandatory(code); }

CDialCW::CDialCW(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CDialCW"));
  auto* layout = new QVBoxLayout(this);
  auto* kinds = new QHBoxLayout;
  nonBroadcast_ =
      Named(new QRadioButton(ToQt("Негрупповые :"), this), kgui::names::mode_codes::kNonBroadcast);
  broadcast_ =
      Named(new QRadioButton(ToQt("Групповые :"), this), kgui::names::mode_codes::kBroadcast);
  nonBroadcast_->setChecked(true);
  kinds->addWidget(nonBroadcast_);
  kinds->addWidget(broadcast_);
  kinds->addStretch(1);
  layout->addLayout(kinds);

  list_ = Named(new QTableWidget(0, 5, this), kgui::names::mode_codes::kList);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(20);
  list_->setIconSize(QSize(32, 16));
  list_->setHorizontalHeaderLabels({ToQt("Команда управления"), ToQt("Код (dec)"),
                                    ToQt("Код (bin)"), QStringLiteral("00000"),
                                    QStringLiteral("11111")});
  const int widths[] = {340, 70, 70, 70, 70};
  for (int column = 0; column < 5; ++column) list_->setColumnWidth(column, widths[column]);
  layout->addWidget(list_);

  auto* legend = new QHBoxLayout;
  auto icon = [this](bool permitted) {
    auto* label = new QLabel(this);
    label->setPixmap(kgui::ModeCodeImage(permitted));
    return label;
  };
  legend->addWidget(icon(true));
  legend->addWidget(new QLabel(ToQt("- КС допустимо"), this));
  legend->addSpacing(20);
  legend->addWidget(icon(false));
  legend->addWidget(new QLabel(ToQt("- КС недопустимо"), this));
  legend->addStretch(1);
  layout->addLayout(legend);

  connect(list_, &QTableWidget::cellClicked, this, &CDialCW::OnNMClickList);
  // The clicked signal answers the operator and not setChecked, so code that switches the kind
  // itself must call FillList afterwards.
  connect(nonBroadcast_, &QRadioButton::clicked, this, &CDialCW::OnBnClickedNonBroadcast);
  connect(broadcast_, &QRadioButton::clicked, this, &CDialCW::OnBnClickedBroadcast);
}

void CDialCW::SetConfiguration(kengine::Configuration* configuration) {
  configuration_ = configuration;
  // Without a configuration the former flags and rows stay on show, and Apply does nothing.
  if (!configuration_) return;
  for (int broadcast = 0; broadcast < 2; ++broadcast)
    for (int form = 0; form < 2; ++form)
      for (int code = 0; code < 32; ++code) {
        // Form 0 is subaddress 00000, the same order in which FlagOf and Toggle index the array.
        const int entry = configuration_->IsModeCodeAllowed(code, broadcast != 0, form == 0);
        flags_[broadcast][form][code] = entry == kengine::Configuration::kImplemented ? kPermitted
                                        : entry == kengine::Configuration::kNotImplemented
                                            ? kNotPermitted
                                            : kNotApplicable;
      }
  FillList();
}

void CDialCW::Apply() {
  if (!configuration_) return;
  // Both kinds and both forms are stored, not just the list on show.
  for (int code = 0; code < 32; ++code)
    for (const bool broadcast : {true, false})
      for (const bool zero : {true, false}) {
        const int flag = FlagOf(broadcast, zero, code);
        // The configuration keeps a not-applicable entry as it is whatever it is told.
        if (flag != kNotApplicable)
          configuration_->SetModeCode(code, broadcast, zero, flag == kPermitted);
      }
}

int CDialCW::FlagOf(bool broadcast, bool subaddressZero, int code) const {
  // A code outside the array answers as not applicable instead of reading past its end.
  if (code < 0 || code > 31) return kNotApplicable;
  return flags_[broadcast ? 1 : 0][subaddressZero ? 0 : 1][code];
}

bool CDialCW::ShowsBroadcast() const { return broadcast_->isChecked(); }

void CDialCW::FillList() {
  const bool broadcast = ShowsBroadcast();
  // Dropping the rows deletes their items, so no item pointer taken earlier may be used after this
  // call; the selection goes with them.
  list_->setRowCount(0);
  for (int code = 0; code < 32; ++code) {
    if (!Listed(code, broadcast)) continue;
    const int row = list_->rowCount();
    list_->insertRow(row);
    auto text = [&](int column, const std::string& value) {
      auto* item = new QTableWidgetItem(ToQt(value));
      // Skipped codes make the row number differ from the code, so the items carry the code for
      // OnNMClickList.
      item->setData(Qt::UserRole, code);
      if (column != kName) item->setTextAlignment(Qt::AlignCenter);
      list_->setItem(row, column, item);
    };
    text(kName, CodeName(code));
    text(kDecimal, platform::Format("%d", code));
    text(kBinary, BinaryText(code));
    for (const bool zero : {true, false}) {
      auto* item = new QTableWidgetItem;
      item->setData(Qt::UserRole, code);
      item->setTextAlignment(Qt::AlignCenter);
      const int flag = FlagOf(broadcast, zero, code);
      if (flag == kNotApplicable) {
        // The combination does not exist for this code: neither permitted nor refused.
        item->setText(ToQt("н/п"));
        item->setToolTip(ToQt("Не применимо"));
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
      } else {
        item->setIcon(QIcon(kgui::ModeCodeImage(flag == kPermitted)));
      }
      list_->setItem(row, zero ? kZero : kOnes, item);
    }
  }
  setWindowTitle(
      ToQt(broadcast ? "Групповые команды управления" : "Негрупповые команды управления"));
}

// Permitted and not permitted change places; a not-applicable flag stays. The index is not checked
// here, so the caller must pass a code from 0 to 31, and the list shows the change only after
// FillList.
void CDialCW::Toggle(bool broadcast, bool subaddressZero, int code) {
  int& flag = flags_[broadcast ? 1 : 0][subaddressZero ? 0 : 1][code];
  if (flag != kNotApplicable) flag = flag == kPermitted ? kNotPermitted : kPermitted;
}

void CDialCW::OnNMClickList(int row, int column) {
  const QTableWidgetItem* item = list_->item(row, 0);
  if (!item) return;
  // Taken as a value because FillList below deletes the item.
  const int code = item->data(Qt::UserRole).toInt();
  if (code < 0 || code > 31) return;
  // Mandatory codes are refused before a flag of either form is touched.
  if (Mandatory(code)) {
    platform::MessageBox("Данная КУ является обязательной! ",
                         platform::Format("код %d (%s)", code, BinaryText(code).c_str()),
                         platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  const bool broadcast = ShowsBroadcast();
  // A click on the name flips each form by itself: 00000 permitted and 11111 not permitted become
  // the reverse, they are not made equal. The decimal and binary columns flip nothing.
  if (column == kName || column == kZero) Toggle(broadcast, true, code);
  if (column == kName || column == kOnes) Toggle(broadcast, false, code);
  FillList();
}

// The flags are the model and the list only shows them, so a change of kind loses nothing.
void CDialCW::OnBnClickedNonBroadcast() { FillList(); }
void CDialCW::OnBnClickedBroadcast() { FillList(); }

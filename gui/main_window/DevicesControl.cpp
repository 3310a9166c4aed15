/*
 * Finds the devices of the types the loaded project requires, shows them as rows and opens a
 * second dialog with the libraries of the selected one. FillList runs on every showing and
 * refresh: BuildEntries rebuilds entries_ from the device manager and the library map, then each
 * entry becomes one tree row. Row number and index in entries_ must stay equal, because
 * OnProperties turns the selected row straight into an entry. The properties dialog borrows a
 * pointer to that entry and asks the library map again for the full list of files.
 */
#include "DevicesControl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "AppSettings.h"
#include "Controls.h"
#include "Cp1251.h"
#include "ModalHook.h"
#include "RunControl.h"
#include "WidgetNames.h"
#include "kengine/DeviceManager.h"
#include "kengine/LibraryMap.h"
#include "kengine/Project.h"
#include "kplatform/Text.h"

using kgui::NamedButton;
using kgui::ToQt;
using platform::Format;

namespace {

// A green (active) or grey (inactive) lamp.
QPixmap Lamp(bool active) {
  QPixmap pixmap(16, 16);
  // A new pixmap holds undefined pixels, so the corners around the circle must be cleared first.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(60, 60, 60));
  painter.setBrush(active ? QColor(0, 190, 0) : QColor(170, 170, 170));
  painter.drawEllipse(QRectF(2, 2, 12, 12));
  return pixmap;
}

// The journal stays out of it while the libraries are searched and asked.
class JournalHeld {
 public:
  explicit JournalHeld(kgui::RunControl& runControl) : runControl_(runControl) {
    runControl_.SuppressJournal(true);
  }
  // Runs on an exception too. It switches the journal on rather than back to its earlier state, so
  // two holds must not be nested: the inner one would end both.
  ~JournalHeld() { runControl_.SuppressJournal(false); }
  JournalHeld(const JournalHeld&) = delete;
  JournalHeld& operator=(const JournalHeld&) = delete;

 private:
  kgui::RunControl& runControl_;
};

}  // namespace

DevicesControl::DevicesControl(kgui::RunControl& runControl, QWidget* parent)
    : QDialog(parent), runControl_(runControl) {
  setObjectName(QStringLiteral("DevicesControl"));
  setWindowTitle(ToQt("Управление устройствами"));
  auto* layout = new QGridLayout(this);
  auto* group = new QGroupBox(ToQt("Учёт устройств : "), this);
  auto* groupLayout = new QVBoxLayout(group);
  list_ = kgui::Named(new QTreeWidget(group), kgui::names::devices::kList);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Sorting stays off and the header ignores clicks, so that rows keep the order of entries_.
  list_->setSortingEnabled(false);
  list_->header()->setSectionsClickable(false);
  list_->setHeaderLabels({ToQt("Акт."), ToQt("Сигнатура"), ToQt("Описание устройства"),
                          ToQt("Библиотека управления")});
  const int widths[] = {40, 90, 330, 160};
  for (int i = 0; i < 4; ++i) list_->setColumnWidth(i, widths[i]);
  list_->setMinimumSize(640, 220);
  groupLayout->addWidget(list_);
  // The list spans five rows, one for each button in the column beside it.
  layout->addWidget(group, 0, 0, 5, 1);
  auto* properties = NamedButton(this, kgui::names::devices::kProperties, "Свойства");
  auto* refresh = NamedButton(this, kgui::names::devices::kRefresh, "Обновить список");
  auto* activate = NamedButton(this, kgui::names::devices::kActivate, "Сделать активным");
  activate->setEnabled(false);
  auto* reset = NamedButton(this, kgui::names::devices::kReset, "Сброс устройства");
  reset->setEnabled(false);
  auto* exit = NamedButton(this, kgui::names::devices::kExit, "Выйти");
  exit->setDefault(true);
  layout->addWidget(properties, 0, 1);
  layout->addWidget(refresh, 1, 1);
  layout->addWidget(activate, 2, 1);
  layout->addWidget(reset, 3, 1);
  layout->addWidget(exit, 4, 1);
  connect(properties, &QPushButton::clicked, this, &DevicesControl::OnProperties);
  connect(refresh, &QPushButton::clicked, this, &DevicesControl::FillList);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

// ExecModal reaches this override through the virtual QDialog::exec, so the list is fresh each
// time the dialog is shown.
int DevicesControl::exec() {
  FillList();
  return QDialog::exec();
}

// Needs a loaded project, which FillList checks beforehand; the library map may be null and then
// leaves the library names empty.
void DevicesControl::BuildEntries() {
  kengine::Project* project = runControl_.GetProject();
  kengine::DeviceManager& devices = runControl_.Devices();
  kengine::LibraryMap* libraries = runControl_.GetLibraryMap();
  entries_.clear();
  for (const std::uint32_t code : project->obligatoryDevices) {
    const kengine::TypeDevice type(code);
    // The count gives the instances to ask: 2 yields entries #0 and #1, and 0 adds no entry for
    // this type.
    const int count = devices.FindDevice(type);
    for (int i = 0; i < count; ++i) {
      const auto instance = static_cast<std::uint32_t>(i);
      kengine::DeviceState status = devices.QueryDevice(type, instance);
      const std::string library =
          libraries ? libraries->FirstLibrary(static_cast<int>(code)) : std::string();
      // A device the program holds open cannot be opened a second time: ask the open one.
      if (status.valueIsOne) {
        // When no open device is returned, the first reply stands.
        if (kengine::Device* open = devices.GetDevice(type, instance)) status = open->QueryState();
      }
      // The values fill DeviceListEntry by position, so their order must follow its fields.
      entries_.push_back({status.open, status.answered, i, code,
                          DeviceTypeText(code) + " (" + status.text + "). ", library});
    }
  }
}

void DevicesControl::FillList() {
  // Without a project both the old rows and entries_ stay as they were, still matching each other.
  if (!runControl_.GetProject()) return;
  {
    // The inner block ends the hold as soon as the devices have been asked, before the widgets are
    // touched.
    JournalHeld held(runControl_);
    BuildEntries();
  }
  // Clearing also drops the selection, so the properties button does nothing until a row is
  // selected again.
  list_->clear();
  for (const DeviceListEntry& e : entries_) {
    // Constructing the item with the list as parent appends it, which keeps the row order equal to
    // that of entries_.
    auto* item = new QTreeWidgetItem(list_);
    item->setIcon(0, QIcon(Lamp(e.active)));
    item->setData(0, Qt::UserRole, e.active ? 1 : 0);
    // Padded to eight hex digits: code 26 shows as 0x0000001A.
    item->setText(1, ToQt(Format("0x%8.8X", e.code)));
    // A busy instance 0 reads "#0 ЗАНЯТО! ..."; an idle one keeps both spaces after "#0".
    item->setText(
        2, ToQt(Format("#%d ", e.instance) + (e.busy ? "ЗАНЯТО!" : "") + " " + e.description));
    item->setText(3, ToQt(e.library));
  }
}

void DevicesControl::OnProperties() {
  QTreeWidgetItem* item = list_->currentItem();
  // An item can be current without being selected, for instance after a focus change, so both are
  // checked; -1 stands for no choice.
  const int row = item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return;
  DevicesControlProperties properties(runControl_, this);
  // Points into entries_, so the vector must not be rebuilt while this dialog is open.
  properties.entry = &entries_[static_cast<std::size_t>(row)];
  kgui::ExecModal(properties);
}

// ---------------------------------------------------------------------------------------------

DevicesControlProperties::DevicesControlProperties(kgui::RunControl& runControl, QWidget* parent)
    : QDialog(parent), runControl_(runControl) {
  setObjectName(QStringLiteral("DevicesControlProperties"));
  setWindowTitle(ToQt("Свойства"));
  auto* layout = new QVBoxLayout(this);
  text_ = kgui::Named(new QLabel(this), kgui::names::device_properties::kText);
  text_->setMinimumWidth(320);
  layout->addWidget(text_);
  auto* group = new QGroupBox(ToQt("Библиотека управления : "), this);
  auto* groupLayout = new QVBoxLayout(group);
  libraries_ = kgui::Named(new QComboBox(group), kgui::names::device_properties::kLibraries);
  libraries_->setEnabled(false);
  groupLayout->addWidget(libraries_);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  auto* apply = NamedButton(this, kgui::names::kOk, "Применить");
  apply->setEnabled(false);
  apply->hide();
  auto* cancel = NamedButton(this, kgui::names::kCancel, "Отмена");
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the dialog from entry at each run, clearing the combo box first so that a second run does
// not list the files twice. With a null entry the box stays empty and the label keeps its text.
int DevicesControlProperties::exec() {
  libraries_->clear();
  if (entry) {
    text_->setText(ToQt(Format("#%d ", entry->instance) + DeviceTypeText(entry->code) + " \n" +
                        (entry->active ? " - Активно" : " - Неактивно") + " "));
    kengine::LibraryMap* map = runControl_.GetLibraryMap();
    const std::string first =
        map ? map->FirstLibrary(static_cast<int>(entry->code)) : std::string();
    // A non-empty name also proves that map is not null, which the calls below rely on.
    if (!first.empty()) {
      libraries_->addItem(ToQt(first));
      const int further = map->LibraryCount(static_cast<int>(entry->code)) - 1;
      // NextLibrary takes no code and continues from the FirstLibrary call above, so no other
      // lookup may come between them. With a count of 3, the first name is followed by two more;
      // with 1 the loop does not run.
      for (int i = 0; i < further; ++i) libraries_->addItem(ToQt(map->NextLibrary()));
    }
    libraries_->setCurrentIndex(0);
  }
  return QDialog::exec();
}

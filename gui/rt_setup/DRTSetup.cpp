/*
 * Builds the setup dialog's tabs around a private copy of the configuration and publishes that
 * copy on a valid OK. The three grid pages know nothing of the configuration: the constructor
 * loads them flag by flag and OnOK reads them back the same way. The main and mode-code pages
 * instead hold a pointer to the copy and write to it in their own Apply. OnOK therefore gathers
 * from every page first, then checks, then copies the result to the project and the caller's
 * description.
 */
#include "DRTSetup.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "CDialCW.h"
#include "CDialMainSetup.h"
#include "Controls.h"
#include "Cp1251.h"
#include "PageVL.h"
#include "WidgetNames.h"
#include "kengine/Project.h"
#include "kplatform/MessageBox.h"

using kgui::Named;
using kgui::ToQt;

namespace {

// Which word-count table each grid edits: transmit, broadcast.
struct GridTable {
  bool transmit;
  bool broadcast;
};
// Indexed like grids_ and the captions, one less than the tab number: kTransmit is 2, so it uses
// entry 1, {true, false}.
constexpr GridTable kGridTables[3] = {{false, false}, {true, false}, {false, true}};

}  // namespace

DRTSetup::DRTSetup(kengine::Project& project, DutParams& description, QWidget* parent)
    : QDialog(parent),
      project_(project),
      description_(description),
      working_(project.configuration) {
  setObjectName(QStringLiteral("DRTSetup"));
  setWindowTitle(ToQt("Установки ОУ (оконечного устройства)"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = Named(new QTabWidget(this), kgui::names::rt_setup::kPages);
  tabs_->setUsesScrollButtons(false);  // every tab's caption in full
  main_ = new CDialMainSetup(tabs_);
  // Tabs must be added in the order of the Tab enum, because setCurrentIndex and Grid work with
  // those numbers.
  tabs_->addTab(main_, ToQt("Основные настройки"));
  const char* const captions[3] = {"Негрупповые КС приема", "Негрупповые КС передачи",
                                   "Групповые КС приема"};
  for (int i = 0; i < 3; ++i) {
    const std::size_t index = static_cast<std::size_t>(i);
    grids_[index] = new PageVL(tabs_);
    grids_[index]->setObjectName(QStringLiteral("PageVL%1").arg(i + 1));
    for (int sa = 1; sa <= 30; ++sa)
      for (int wc = 1; wc <= 32; ++wc)
        grids_[index]->SetPermitted(
            sa, wc,
            working_.GetWordCount(kGridTables[i].transmit, kGridTables[i].broadcast, sa, wc) != 0);
    tabs_->addTab(grids_[index], ToQt(captions[i]));
  }
  modeCodes_ = new CDialCW(tabs_);
  tabs_->addTab(modeCodes_, ToQt("Команды управления"));
  layout->addWidget(tabs_);

  main_->SetDescription(description_);
  main_->SetConfiguration(&working_);
  modeCodes_->SetConfiguration(&working_);
  tabs_->setCurrentIndex(kMain);

  auto* ok = kgui::AddConfirmRow(this, layout, "Применить");
  connect(ok, &QPushButton::clicked, this, &DRTSetup::OnOK);
}

DRTSetup::~DRTSetup() = default;

PageVL& DRTSetup::Grid(int tab) const {
  // Any tab that isn't a grid falls back to the receive grid, so the reference is valid for every
  // argument.
  const int index = tab >= kReceive && tab <= kBroadcastReceive ? tab - kReceive : 0;
  return *grids_[static_cast<std::size_t>(index)];
}

void DRTSetup::OnOK() {
  main_->Apply();
  int permitted[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int sa = 1; sa <= 30; ++sa)
      for (int wc = 1; wc <= 32; ++wc) {
        const bool on = grids_[static_cast<std::size_t>(i)]->GetPermitted(sa, wc);
        working_.SetWordCount(kGridTables[i].transmit, kGridTables[i].broadcast, sa, wc,
                              on ? 1 : 0);
        permitted[i] += on ? 1 : 0;
      }
  modeCodes_->Apply();
  // Only the receive and transmit totals are checked; the broadcast grid may be left empty.
  if (permitted[0] == 0 || permitted[1] == 0) {
    platform::MessageBox(
        "Должны быть допустимы хотя бы одно сообщение формата 1 (негрупповые КС приёма) \nи одно "
        "сообщение формата 2 (негрупповые КС передачи)!",
        "Внимание!", platform::MB_OK | platform::MB_ICONINFORMATION);
    // The dialog stays open with the controls as they were, and the next OK gathers them into the
    // working copy again.
    return;
  }
  // Only now, with every check passed, does anything outside the working copy change: a
  // refused OK followed by Cancel leaves the project and the application's description alone.
  project_.configuration = working_;
  const DutParams& edited = main_->dut;
  description_.name = edited.name;
  description_.maker = edited.maker;
  description_.chip = edited.chip;
  description_.transceiver = edited.transceiver;
  description_.personnel = edited.personnel;
  project_.deviceName = edited.name;
  project_.deviceMaker = edited.maker;
  project_.chip = edited.chip;
  project_.trd = edited.transceiver;
  project_.persons = edited.personnel;
  accept();
}

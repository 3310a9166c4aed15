// The main window: its controls, the start-up, the run buttons and the run's course, the clock
// and status texts, and a running test's requests to the operator. The project file and the
// journal are CKestrinDlgProject.cpp's.
#include "CKestrinDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "AppContext.h"
#include "AppSettings.h"
#include "CAboutDlg.h"
#include "CTreeListCtrl.h"
#include "Controls.h"
#include "Cp1251.h"
#include "DProgrammSetup.h"
#include "DRTSetup.h"
#include "DevicesControl.h"
#include "DialDebug.h"
#include "DialParamRT.h"
#include "DialResults.h"
#include "EventFeed.h"
#include "EventList.h"
#include "EventText.h"
#include "ExeTests.h"
#include "FailureProject.h"
#include "FailureTexts.h"
#include "GuiBridge.h"
#include "Icons.h"
#include "Input.h"
#include "ModalHook.h"
#include "PrintReport.h"
#include "WidgetNames.h"
#include "kengine/Operator.h"
#include "kengine/Project.h"
#include "kengine/RunFolderLock.h"
#include "kplatform/DeviceIo.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/WorkFolder.h"
#include "kshared/RecordCommandWord.h"

using kgui::BenchProblemsText;
using kgui::ControlName;
using kgui::GuiBridge;
using kgui::LoadFailureText;
using kgui::NamedButton;
using kgui::SettingsFailure;
using kgui::ToQt;
using namespace platform;
namespace names = kgui::names;

namespace {

// Reads the clock once, so the broken-down time and *seconds name the same instant. localtime_r
// fills the caller's own struct, not the buffer localtime shares, so calls from several threads do
// not disturb one another.
std::tm LocalNow(std::int64_t* seconds = nullptr) {
  const std::time_t now = std::time(nullptr);
  if (seconds) *seconds = now;
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string ClockText(const std::tm& t) {
  return Format("%2.2d:%2.2d:%2.2d", t.tm_hour, t.tm_min, t.tm_sec);
}

// tm counts months from 0 and years from 1900: tm_mday 5, tm_mon 2 and tm_year 124 give
// "05-03-2024".
std::string DateText(const std::tm& t) {
  return Format("%2.2d-%2.2d-%4.4d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
}

// Splits seconds into hours, minutes and seconds: 3725 gives 1, 62 % 60 = 2 and 5, so "01:02:05".
std::string DurationText(std::int64_t elapsed) {
  return Format("%2.2d:%2.2d:%2.2d", static_cast<int>((elapsed / 3600) % 24),
                static_cast<int>((elapsed / 60) % 60), static_cast<int>(elapsed % 60));
}

}  // namespace

// Only the controls are made here. Settings, journal and project wait for OnInitDialog, which the
// first exec calls.
CKestrinDlg::CKestrinDlg(QWidget* parent) : QDialog(parent), startFolder_(CurrentFolder()) {
  setObjectName(QStringLiteral("CKestrinDlg"));
  setWindowTitle(QStringLiteral("Kestrin"));
  setAcceptDrops(true);
  BuildControls();
}

// OnCancel has normally cleared these pointers already; this covers a window that goes away by
// another path. The comparison keeps a window that never registered itself from clearing the entry
// of one that did.
CKestrinDlg::~CKestrinDlg() {
  if (theContext.mainWindow.load() == this) {
    theContext.mainWindow = nullptr;
    theContext.progress = nullptr;
  }
}

void CKestrinDlg::BuildControls() {
  auto* layout = new QGridLayout(this);
  layout->addWidget(BuildProjectGroup(), 0, 0);
  layout->addWidget(BuildSetupGroup(), 0, 1);
  tree_ = new CTreeListCtrl(this);
  // The tree is given a question and not a value, so it learns the state of the moment whenever it
  // asks.
  tree_->SetRunActive([this] { return RunActive(); });
  tree_->setMinimumSize(700, 300);
  layout->addWidget(tree_, 1, 0);
  layout->addWidget(BuildControlGroup(), 1, 1, 2, 1);
  layout->addWidget(BuildEventsGroup(), 2, 0);
  layout->setRowStretch(1, 1);
  // After the groups and the tree, because the connections start from the member pointers that
  // those steps fill.
  ConnectControls();
  // The window's own menu (a right click outside the tree) holds the about box.
  auto* about = new QAction(ToQt("О программе ..."), this);
  about->setObjectName(ControlName(names::main_window::kAbout));
  connect(about, &QAction::triggered, this, &CKestrinDlg::OnAbout);
  addAction(about);
  // With this policy Qt builds the menu from the actions added to the window, so a further entry
  // needs only another addAction.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // Made here but started in OnInitDialog, so no tick comes before the members have been put into
  // the controls.
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CKestrinDlg::OnTimer);
}

QGroupBox* CKestrinDlg::BuildProjectGroup() {
  auto* group = new QGroupBox(ToQt("Проект"), this);
  auto* layout = new QGridLayout(group);
  project_ = new QTextEdit(group);
  project_->setObjectName(ControlName(names::main_window::kProject));
  project_->setReadOnly(true);
  project_->setMaximumHeight(70);
  layout->addWidget(project_, 0, 0, 1, 5);
  load_ = NamedButton(group, names::main_window::kLoad, "Загрузить");
  save_ = NamedButton(group, names::main_window::kSave, "Сохранить");
  layout->addWidget(load_, 1, 0);
  layout->addWidget(save_, 1, 1);
  return group;
}

QGroupBox* CKestrinDlg::BuildSetupGroup() {
  auto* group = new QGroupBox(ToQt("Настройки"), this);
  auto* layout = new QVBoxLayout(group);
  projectFile_ = NamedButton(group, names::main_window::kProjectFile, "Файл проекта");
  dut_ = NamedButton(group, names::main_window::kDut, "ТМ");
  devices_ = NamedButton(group, names::main_window::kDevices, "Устройства");
  layout->addWidget(projectFile_);
  layout->addWidget(dut_);
  layout->addWidget(devices_);
  return group;
}

QGroupBox* CKestrinDlg::BuildControlGroup() {
  auto* group = new QGroupBox(ToQt("Управление"), this);
  auto* layout = new QGridLayout(group);
  AddRunButtons(group, layout);        // rows 0-2
  AddChannelsAndModes(group, layout);  // rows 3-6
  AddClock(group, layout);             // rows 7-10
  layout->addWidget(new QLabel(ToQt("Отчёт о тестировании : "), group), 11, 0, 1, 3);
  print_ = NamedButton(group, names::main_window::kPrint, "Печать");
  layout->addWidget(print_, 12, 0, 1, 2);
  auto* preview = NamedButton(group, names::main_window::kPreview, "Просмотр");
  preview->setEnabled(false);
  preview->hide();
  auto* help = NamedButton(group, names::main_window::kHelp, "&Справка");
  help->setEnabled(false);
  help->hide();
  exit_ = NamedButton(group, names::main_window::kExit, "Выход");
  layout->addWidget(exit_, 13, 0, 1, 3);
  layout->setRowStretch(14, 1);
  return group;
}

void CKestrinDlg::AddRunButtons(QGroupBox* group, QGridLayout* layout) {
  layout->addWidget(new QLabel(ToQt("Запуск тестов : "), group), 0, 0, 1, 3);
  start_ = NamedButton(group, names::main_window::kStart, "Запуск");
  start_->setDefault(true);
  start_->setIcon(QIcon(kgui::RunStateIcon(kgui::RunIcon::Running)));
  pause_ = NamedButton(group, names::main_window::kPause, "");
  // A checkable button stays down while the run is paused; SetRunButtons releases it when no run
  // is left.
  pause_->setCheckable(true);
  pause_->setIcon(QIcon(kgui::RunStateIcon(kgui::RunIcon::Paused)));
  stop_ = NamedButton(group, names::main_window::kStop, "Stop");
  stop_->setIcon(QIcon(kgui::RunStateIcon(kgui::RunIcon::Idle)));
  layout->addWidget(new QLabel(ToQt("Старт"), group), 1, 0);
  layout->addWidget(new QLabel(ToQt("Пауза"), group), 1, 1);
  layout->addWidget(new QLabel(ToQt("Стоп"), group), 1, 2);
  layout->addWidget(start_, 2, 0);
  layout->addWidget(pause_, 2, 1);
  layout->addWidget(stop_, 2, 2);
}

void CKestrinDlg::AddChannelsAndModes(QGroupBox* group, QGridLayout* layout) {
  layout->addWidget(new QLabel(ToQt("Канал :"), group), 3, 0);
  checkA_ = new QCheckBox(ToQt("А"), group);
  checkA_->setObjectName(ControlName(names::main_window::kChannelACheck));
  checkB_ = new QCheckBox(ToQt("Б"), group);
  checkB_->setObjectName(ControlName(names::main_window::kChannelBCheck));
  layout->addWidget(checkA_, 3, 1);
  layout->addWidget(checkB_, 3, 2);
  // The three buttons share a parent, so Qt lets only one of them be checked. UpdateData relies on
  // that: when neither of the first two is checked, it takes the mode to be 2.
  modeAll_ = new QRadioButton(ToQt("Всех"), group);
  modeAll_->setObjectName(ControlName(names::main_window::kModeAll));
  modeAfter_ = new QRadioButton(ToQt("Всех после выделенного"), group);
  modeAfter_->setObjectName(ControlName(names::main_window::kModeAfter));
  modeSelected_ = new QRadioButton(ToQt("Только выделенного"), group);
  modeSelected_->setObjectName(ControlName(names::main_window::kModeSelected));
  // Only the selected node's run exists.
  modeAll_->setEnabled(false);
  modeAfter_->setEnabled(false);
  layout->addWidget(modeAll_, 4, 0, 1, 3);
  layout->addWidget(modeAfter_, 5, 0, 1, 3);
  layout->addWidget(modeSelected_, 6, 0, 1, 3);
}

void CKestrinDlg::AddClock(QGroupBox* group, QGridLayout* layout) {
  stateIcon_ = new QLabel(group);
  stateIcon_->setObjectName(ControlName(names::main_window::kStateIcon));
  stateIcon_->setPixmap(kgui::RunStateIcon(kgui::RunIcon::Idle));
  layout->addWidget(stateIcon_, 7, 0);
  date_ = new QLabel(ToQt("Дата:"), group);
  date_->setObjectName(ControlName(names::main_window::kDate));
  layout->addWidget(date_, 7, 1, 1, 2);
  clock_ = new QLabel(ToQt("00:00:00"), group);
  clock_->setObjectName(ControlName(names::main_window::kClock));
  QFont clockFont(QStringLiteral("Courier"));
  clockFont.setPixelSize(20);
  clockFont.setBold(true);
  clockFont.setItalic(true);
  // The hint makes Qt look for a typewriter face when Courier is missing, so the digits keep their
  // places as the clock changes.
  clockFont.setStyleHint(QFont::TypeWriter);
  clock_->setFont(clockFont);
  layout->addWidget(clock_, 8, 0, 1, 3);
  layout->addWidget(new QLabel(ToQt("от запуска : "), group), 9, 0);
  // A placeholder: OnInitDialog calls OnTimer, which replaces it before the window is shown.
  elapsedText_ = new QLabel(ToQt("Static"), group);
  elapsedText_->setObjectName(ControlName(names::main_window::kElapsed));
  layout->addWidget(elapsedText_, 9, 1, 1, 2);
  progress_ = new QProgressBar(group);
  progress_->setObjectName(ControlName(names::main_window::kProgress));
  progress_->setTextVisible(false);
  layout->addWidget(progress_, 10, 0, 1, 3);
}

QGroupBox* CKestrinDlg::BuildEventsGroup() {
  auto* group = new QGroupBox(ToQt("Окно отображения событий"), this);
  auto* layout = new QVBoxLayout(group);
  events_ = new kgui::EventList(group);
  // The list has to exist first, as the feed is handed it, and both are made on the GUI thread, as
  // the feed demands. From here on lines go through AppendEvent and the feed, not straight to the
  // list.
  feed_ = new kgui::EventFeed(events_, this);
  events_->setObjectName(ControlName(names::main_window::kEvents));
  events_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  events_->setMinimumHeight(160);
  layout->addWidget(events_);
  return group;
}

void CKestrinDlg::ConnectControls() {
  connect(start_, &QPushButton::clicked, this, &CKestrinDlg::OnOK);
  connect(pause_, &QPushButton::clicked, this, &CKestrinDlg::OnPause);
  connect(stop_, &QPushButton::clicked, this, &CKestrinDlg::OnStop);
  connect(exit_, &QPushButton::clicked, this, &CKestrinDlg::OnCancel);
  connect(load_, &QPushButton::clicked, this, &CKestrinDlg::OnLoadProject);
  connect(save_, &QPushButton::clicked, this, &CKestrinDlg::OnSaveProject);
  connect(dut_, &QPushButton::clicked, this, &CKestrinDlg::OnDutSetup);
  connect(print_, &QPushButton::clicked, this, &CKestrinDlg::OnPrint);
  connect(projectFile_, &QPushButton::clicked, this, &CKestrinDlg::OnProjectFile);
  connect(devices_, &QPushButton::clicked, this, &CKestrinDlg::OnDevices);
  connect(tree_, &CTreeListCtrl::debugRequested, this, &CKestrinDlg::OnDebug);
  connect(tree_, &CTreeListCtrl::resultsRequested, this, &CKestrinDlg::OnResults);
}

// Initialises on the first call only; a later exec shows the window again with the settings and
// project it already has.
int CKestrinDlg::exec() {
  if (!initialised_) OnInitDialog();
  return QDialog::exec();
}

// Brings the window up in a fixed order: date, clock and controls first, so that it is usable
// whatever fails later; then the settings, which name the project to load; then the journal's path
// into the window; the project last, so that what loading it journals is already shown.
void CKestrinDlg::OnInitDialog() {
  initialised_ = true;
  resize(1000, 720);

  static const char* const kMonths[] = {"января",   "февраля", "марта",  "апреля",
                                        "мая",      "июня",    "июля",   "августа",
                                        "сентября", "октября", "ноября", "декабря"};
  const std::tm today = LocalNow();
  const bool monthKnown = today.tm_mon >= 0 && today.tm_mon < 12;
  date_->setText(ToQt(Format(" %d %s %4d г.", today.tm_mday,
                             monthKnown ? kMonths[today.tm_mon] : "???", today.tm_year + 1900)));
  timer_->start(1000);
  stateIcon_->setPixmap(kgui::RunStateIcon(kgui::RunIcon::Idle));
  SetRunButtons(false);
  // Must come before OnTimer, which begins by reading the controls back into the members: the
  // other way round, the still unchecked boxes would overwrite the initial channels.
  UpdateData(false);
  OnTimer();  // the clock and the state text at once, not a second later

  // Without settings the window still opens, but this returns before it registers itself: no
  // project is loaded, and LogCallback drops the lines it is given because mainWindow is still
  // null.
  if (!SettingsService().LoadSettingsFile(kSettingsFileName)) {
    MessageBox("Ошибка при загрузке установочного файла\n\n" + SettingsFailure(kSettingsFileName),
               "Ошибка", MB_OK | MB_ICONERROR);
    return;
  }
  setWindowTitle(ToQt(theSettings.Caption));
  theContext.runControl->SetWorkFolder(CurrentFolder());
  // No test's log or trace may empty the journal.
  platform::MarkOwnFile(JournalPath());
  // Registered before the listener is set, because LogCallback finds the window through this
  // pointer and ignores a line while it is null.
  theContext.mainWindow = this;
  theContext.progress = progress_;
  theContext.runControl->SetJournalListener(&CKestrinDlg::LogCallback);
  LoadStartProject();
}

// Loads the project the settings name as the one to start with. A refused load is put to the
// operator by OnStartProjectFailed; an exception ends here in a message box, so that it does not
// leave exec and end the program.
void CKestrinDlg::LoadStartProject() {
  const std::string path = theSettings.StartProject();
  try {
    const kgui::LoadCode code = theContext.runControl->LoadProject(path);
    ShowBenchProblems();
    if (code == kgui::LoadCode::kLoaded)
      ShowLoaded(path);
    else
      OnStartProjectFailed(path, code);
  } catch (...) {
    MessageBox(
        "Сбой загрузки/инициализации.\nПроверьте наличие всех файлов и перезапустите программу.",
        "Ошибка!", MB_OK | MB_ICONERROR);
  }
}

// Offers the operator a way on after a failed load: the demo project, or a printed report of the
// document alone. With any other answer nothing is loaded here and the window opens all the same.
// The demo is tried once; if it fails too, that is reported and not offered again.
void CKestrinDlg::OnStartProjectFailed(const std::string& path, kgui::LoadCode code) {
  FailureProject failure(this);
  failure.reason = LoadFailureText(kgui::LoadStatusText(code), path);
  const int choice = kgui::ExecModal(failure);
  if (choice == FailureProject::kDemo) {
    const kgui::LoadCode demo = theContext.runControl->LoadProject(theSettings.Demo);
    ShowBenchProblems();
    if (demo == kgui::LoadCode::kLoaded)
      ShowLoaded(theSettings.Demo);
    else
      MessageBox(LoadFailureText(kgui::LoadStatusText(demo), theSettings.Demo),
                 "Ошибка загрузки демо-проекта! ", MB_OK | MB_ICONERROR);
  } else if (choice == FailureProject::kPrint) {
    // The project document alone, without devices or loader, so that its report can print.
    if (!theContext.runControl->LoadDocument(path))
      MessageBox(LoadFailureText("Файл проекта отсутствует или поврежден! ", path),
                 "Ошибка загрузки проекта ", MB_OK | MB_ICONERROR);
    else if (const kengine::Project* project = theContext.runControl->GetProject()) {
      // The title page prints the description the window keeps of the loaded project.
      theSettings.ProjectName = project->name;
      theSettings.ProjectDate = project->date;
      theSettings.ProjectDescription = project->description;
      PrintProjectReport(*project);
    }
  }
}

void CKestrinDlg::LogDevices() {
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project) return;
  const std::string rule(94, '-');
  AppendEvent(rule);
  AppendEvent(std::string(31, ' ') + "Подключено устройств по сигнатурам :");
  // Looks each signature up among the devices already opened and opens none itself. The library
  // line follows only for a device that was found, since otherwise no name was filled in. The code
  // is shown as eight hex digits: 0x1A appears as 0000001A.
  auto list = [this](const std::vector<std::uint32_t>& codes) {
    for (std::uint32_t code : codes) {
      std::string library;
      const bool found = theContext.runControl->FindOpenedDevice(code, 0, &library);
      AppendEvent(FormatN(8192, "- %s (сигнатура: 0х%8.8X) - %s",
                          theContext.runControl->DeviceTypeName(code).c_str(), code,
                          found ? "найдено!" : "отсутствует"));
      if (found) AppendEvent(FormatN(8192, "    - библиотека: %s ", library.c_str()));
    }
  };
  AppendEvent("       \"Обязательных\" :");
  list(project->obligatoryDevices);
  AppendEvent("");
  AppendEvent("       \"Дополнительных\" :");
  list(project->optionalDevices);
  AppendEvent(rule);
}

// Copies the unit description from the global context into the project, which is what the report
// prints from. Does nothing while no project is loaded.
void CKestrinDlg::StoreDutParams() {
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project) return;
  project->deviceName = theContext.dut.name;
  project->deviceMaker = theContext.dut.maker;
  project->chip = theContext.dut.chip;
  project->trd = theContext.dut.transceiver;
  // Emptied first, so a repeated call replaces the names and does not add them a second time.
  project->persons.clear();
  for (const std::string& person : theContext.dut.personnel) project->persons.push_back(person);
}

// Goes through GuiBridge because a widget may be touched on the GUI thread only, while the request
// can come from a run's own thread.
void CKestrinDlg::RefreshNode(kengine::NodeTree* node) {
  GuiBridge::Call([&] { tree_->RefreshNode(node); });
}

// Moves the project text, channels and run mode between members and controls: true reads the
// controls, false writes them. The project text goes one way only, as its field is read-only. Run
// mode is 0 for all, 1 for all after the selected node, 2 for the selected one.
void CKestrinDlg::UpdateData(bool fromControls) {
  if (fromControls) {
    channelA_ = checkA_->isChecked();
    channelB_ = checkB_->isChecked();
    runMode_ = modeAll_->isChecked() ? 0 : modeAfter_->isChecked() ? 1 : 2;
    return;
  }
  project_->setPlainText(ToQt(projectText_));
  checkA_->setChecked(channelA_);
  checkB_->setChecked(channelB_);
  (runMode_ == 0 ? modeAll_ : runMode_ == 1 ? modeAfter_ : modeSelected_)->setChecked(true);
}

// Sets the three run buttons for a run in progress or none. It reads IsDebugging at the moment of
// the call, so it has to be called again whenever the debugger takes or releases the devices.
void CKestrinDlg::SetRunButtons(bool running) {
  // The step debugger holds the devices: no run may start under it.
  start_->setEnabled(!running && !theContext.runControl->IsDebugging());
  stop_->setEnabled(running);
  pause_->setEnabled(running);
  if (!running) pause_->setChecked(false);
}

// Locks the buttons that could replace or change the project, its settings or the devices during a
// run. The run control's status is asked as well as the window's own RunActive, so either one is
// enough to keep them locked.
void CKestrinDlg::UpdateRunButtons() {
  const bool busy = RunActive() || theContext.runControl->GetStatus() == kgui::RunState::kRunning;
  for (QPushButton* button : {dut_, projectFile_, devices_, print_, load_, save_})
    button->setEnabled(!busy);
}

void CKestrinDlg::OnProjectFile() {
  // The button is disabled during a run, but only as of the last UpdateRunButtons; the handler
  // therefore asks for itself.
  if (RunActive()) return;
  DProgrammSetup setup(this);
  setup.currentFolder = theContext.runControl->GetWorkFolder();
  kgui::ExecModal(setup);
}

void CKestrinDlg::OnDevices() {
  if (RunActive()) return;
  DevicesControl devices(*theContext.runControl, this);
  kgui::ExecModal(devices);
}

// Returns the hold on the working folder, or null after telling the operator why it was refused.
// The caller owns the hold and keeps it as long as the pointer lives, so a caller must store it
// for the whole of its work and stop on null.
std::unique_ptr<kengine::RunFolderLock> CKestrinDlg::ClaimRunFolderOrSay() {
  std::string refusal;
  std::unique_ptr<kengine::RunFolderLock> folder = theContext.runControl->ClaimRunFolder(&refusal);
  if (!folder) MessageBox(refusal, "Предупреждение", MB_OK | MB_ICONWARNING);
  return folder;
}

// Runs the step debugger on one node. The folder is claimed outside the inner block and the dialog
// lives inside it, so the dialog is destroyed first and the folder is let go last.
void CKestrinDlg::OnDebug(kengine::NodeTree* node) {
  // The silent checks stand first; RefuseRunOnFaultyBench shows a box, so it is reached only when
  // a debugging session could otherwise start.
  if (!node || RunActive() || RefuseRunOnFaultyBench()) return;
  // The debugger writes the same test logs as a run: no run may go on in the folder meanwhile.
  const std::unique_ptr<kengine::RunFolderLock> folder = ClaimRunFolderOrSay();
  if (!folder) return;
  {
    DialDebug debug(*theContext.runControl, this);
    debug.node = node;
    debug.OnInitDialog();  // claims the devices
    // After the claim above, not before: only then does IsDebugging keep the start button
    // disabled.
    SetRunButtons(false);
    kgui::ExecModal(debug);
  }
  // The debugger has let the devices go with its dialog: runs may start again.
  SetRunButtons(RunActive());
  tree_->RefreshNode(node);
}

// Unlike OnDebug this handler does not refuse during a run and claims no folder; it needs only a
// node.
void CKestrinDlg::OnResults(kengine::NodeTree* node) {
  if (!node) return;
  DialResults results(*theContext.runControl, this);
  results.node = node;
  kgui::ExecModal(results);
}

void CKestrinDlg::OnAbout() {
  CAboutDlg about(this);
  kgui::ExecModal(about);
}

// Runs every second and once during start-up. It takes over what the operator has set in the
// controls, shows the time and the run state, and does the upkeep that needs no exact moment:
// button states and freeing a finished sequencer.
void CKestrinDlg::OnTimer() {
  UpdateData(true);
  std::int64_t now = 0;
  const std::tm local = LocalNow(&now);
  clock_->setText(ToQt(ClockText(local)));
  // Worked out on every tick but displayed only while running. OnTestsFinished computes the final
  // total itself, so a late or missed tick does not change it.
  elapsed_ = now - startTime_;
  switch (theContext.runControl->GetStatus()) {
    case kgui::RunState::kRunning:
      stateIcon_->setPixmap(kgui::RunStateIcon(kgui::RunIcon::Running));
      elapsedText_->setText(ToQt(DurationText(elapsed_)));
      break;
    case kgui::RunState::kPaused:
      stateIcon_->setPixmap(kgui::RunStateIcon(kgui::RunIcon::Paused));
      elapsedText_->setText(QStringLiteral("PAUSE"));
      break;
    default:
      stateIcon_->setPixmap(kgui::RunStateIcon(kgui::RunIcon::Idle));
      elapsedText_->setText(ToQt("  -     -     - "));
      break;
  }
  UpdateRunButtons();
  // Drop the sequencer of a run that has ended (its thread has returned by now).
  if (!RunActive()) finishedRun_.reset();
}

// Starts a run of the selected node. Everything that can refuse comes first, ending with the claim
// of the folder; after that the state is reset, the sequencer is made and the buttons are
// switched, and only then is its thread started. A start that fails is wound up through
// OnTestsFinished, the same way as a completed run.
void CKestrinDlg::OnOK() {
  if (RunActive() || theContext.runControl->IsDebugging()) return;
  std::int64_t now = 0;
  const std::tm local = LocalNow(&now);
  // Reads channels and mode now, since the members may be up to a tick older than the operator's
  // last click.
  UpdateData(true);
  kengine::NodeTree* node = tree_->GetSelectedNode();
  if (!node) {
    MessageBox("Тест не выбран!  ", "Предупреждение", MB_OK | MB_ICONWARNING);
    return;
  }
  if (RefuseRunOnFaultyBench()) return;
  if (node->guid.empty()) {
    OnTestsFinished(false);
    MessageBox("В выбранном фрагменте нет исполняемого теста  ", "Предупреждение",
               MB_OK | MB_ICONWARNING);
    return;
  }
  // Another run in this working folder (another window, kestrin-run) would mix its test logs
  // and journal with this one's.
  runFolder_ = ClaimRunFolderOrSay();
  if (!runFolder_) return;
  // Set before the run begins, so that a test's first request to the operator already finds its
  // handler.
  theContext.runControl->SetConsoleOutput(&CKestrinDlg::OperatorCallback);
  theContext.runControl->BeginRun();
  // The previous run may have ended since the last tick; its sequencer is freed before the new one
  // is made.
  finishedRun_.reset();
  auto run = std::make_unique<ExeTests>(*theContext.runControl, *this, node->guid, node->name,
                                        runMode_, channelA_, channelB_);
  ExeTests* raw = run.get();
  // Two references to one object: finishedRun_ owns it from the start, exeTests_ only points to
  // it. When the run ends exeTests_ is cleared at once, while the object lives on until a tick or
  // the next start frees it.
  exeTests_ = raw;
  finishedRun_ = std::move(run);
  modified_ = true;
  startTime_ = now;
  // Cleared before Start: the sequencer may report the end of its passes at any time after it, and
  // a later reset would wipe out that moment.
  passesEnd_ = 0;
  SetRunButtons(true);
  // At once, not at the next tick: nothing may replace the project under the run.
  UpdateRunButtons();
  AppendEvent(std::string(98, '-'));
  AppendEvent(FormatN(8192, "(*) ЗАПУСК тестирования в %s (%s)", ClockText(local).c_str(),
                      DateText(local).c_str()));
  // No thread is going to report the end of a run that did not start, so it is reported from here;
  // this also restores the buttons and releases the folder.
  if (!raw->Start()) {
    exeTests_ = nullptr;
    OnTestsFinished(false);
  }
}

// Winds up a run, whichever thread reports its end: the work is passed to the GUI thread, where
// the widgets and the window's run state may be changed. The buttons are set free first, then the
// stop time goes into the project and the closing lines into the event window, and the journal is
// saved last so that it comes after them.
void CKestrinDlg::OnTestsFinished(bool stoppedByOperator) {
  GuiBridge::Call([this, stoppedByOperator] {
    // This run's hold of the folder, let go once its journal is written (at the end here).
    const std::unique_ptr<kengine::RunFolderLock> ended = std::move(runFolder_);
    std::int64_t now = 0;
    const std::tm local = LocalNow(&now);
    // The sequencer object itself is freed by the next Start or timer tick, off its thread.
    exeTests_ = nullptr;
    SetRunButtons(false);
    UpdateRunButtons();
    if (kengine::Project* project = theContext.runControl->GetProject()) {
      project->stopTime = ClockText(local);
      project->stopDate = DateText(local);
    }
    // The total time of this run, measured rather than taken from the last tick, up to the end
    // of its passes when the sequencer said so.
    const std::int64_t end = passesEnd_.exchange(0);
    // With a start at 1000, passes ended at 1090 and now 1095, the total is 90 seconds; had no end
    // been reported it would be 95. Without a start time the total is 0.
    const std::int64_t total = startTime_ ? (end ? end : now) - startTime_ : 0;
    elapsed_ = total;
    AppendEvent(FormatN(8192, "(*) ОСТАНОВ тестирования в %s", ClockText(local).c_str()));
    // Journaled, so that Logger.txt says it too: which test the stop cut short, if any.
    if (stoppedByOperator) theContext.runControl->JournalStop();
    AppendEvent(FormatN(8192, "(*) Общее время тестирования : %s ", DurationText(total).c_str()));
    SaveJournal(false);
  });
}

// Notes the moment the passes ended for OnTestsFinished to use. It touches no widget and only
// stores one value, which is taken back by an atomic exchange, so it needs no trip to the GUI
// thread.
void CKestrinDlg::OnPassesEnded() {
  std::int64_t now = 0;
  LocalNow(&now);
  passesEnd_ = now;
}

void CKestrinDlg::OnPause() {
  // The text is chosen before Pause is called, because that call changes the status: asked
  // afterwards, it would name the opposite action.
  const char* text = theContext.runControl->GetStatus() == kgui::RunState::kPaused
                         ? " - Возобновление работы в "
                         : " - Пауза тестирования в ";
  theContext.runControl->Pause();
  AppendEvent(std::string(text) + "  " + ClockText(LocalNow()));
}

// Asks the run control to stop and empties the bar. The buttons and closing lines are left to
// OnTestsFinished, which runs when the run has really ended.
void CKestrinDlg::OnStop() {
  theContext.runControl->Stop();
  progress_->setValue(0);
}

// Prints the report of the loaded project, offering first to complete the unit description if any
// of its five parts is empty. The offer does not block: after "no", or a cancelled dialog, the
// report is printed with what the project already holds.
void CKestrinDlg::OnPrint() {
  if (RunActive()) return;
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project) return;
  const DutParams& dut = theContext.dut;
  const bool incomplete = dut.name.empty() || dut.maker.empty() || dut.chip.empty() ||
                          dut.transceiver.empty() || dut.personnel.empty();
  if (incomplete &&
      MessageBox("Не все поля параметров тестируемого модуля заполнены.\n\nХотите заполнить?",
                 "Предупреждение", MB_YESNO | MB_ICONWARNING) == IDYES) {
    DialParamRT params(this);
    // The dialog is filled from the context, but its answers go to the project alone;
    // theContext.dut keeps its old values.
    params.name = dut.name;
    params.maker = dut.maker;
    params.chip = dut.chip;
    params.transceiver = dut.transceiver;
    params.personnel = dut.personnel;
    // What the operator completes goes into the project, which the report prints from.
    if (kgui::ExecModal(params) == QDialog::Accepted) {
      project->deviceName = params.name;
      project->deviceMaker = params.maker;
      project->chip = params.chip;
      project->trd = params.transceiver;
      project->persons = params.personnel;
    }
  }
  PrintProjectReport(*project);
}

void CKestrinDlg::PrintProjectReport(const kengine::Project& project) {
  // The report only reads the project; a printer that fails says so in its own box.
  PrintReport report;
  report.SetProject(&project);
  report.SetRoot(&project.tree);
  report.Print();
}

void CKestrinDlg::OnDutSetup() {
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project || RunActive()) return;
  DRTSetup setup(*project, theContext.dut, this);
  // A cancelled dialog leaves before modified_ is set, so looking at the settings does not bring
  // up the save question on exit.
  if (kgui::ExecModal(setup) != QDialog::Accepted) return;
  modified_ = true;  // so that exit offers to save the new configuration
  // The dialog works with the context's description; this carries it on into the project, from
  // where it is printed.
  StoreDutParams();
  UpdateData(false);
}

// Writes one line to the journal about the bench in use, once per window. While neither a bench
// description nor an opened tester is there, it returns without setting the flag, so a later call
// tries again.
void CKestrinDlg::LogBench() {
  if (benchLogged_) return;
  std::string line = BenchDescription();
  if (line.empty()) {
    // No simulated bench: a tester that opened all the same is a board's, through its driver.
    std::string library;
    if (!theContext.runControl->FindOpenedDevice(kshared::kTesterCode.Raw(), 0, &library)) return;
    line = "Стенд: модель стенда не загружена, тестер открыт через драйвер платы";
  }
  benchLogged_ = true;
  theContext.runControl->WriteJournal(line);
}

void CKestrinDlg::ShowBenchProblems() {
  LogBench();
  // The bench is attached when the first device opens; until then there is nothing to tell.
  if (benchProblemsShown_) return;
  const std::vector<std::string> problems = BenchProblems();
  // The flag stays unset when there is nothing to report, so problems that turn up with a later
  // load are still shown.
  if (problems.empty()) return;
  // Set before the box opens, so that a call arriving while the box is up does not report the same
  // problems twice.
  benchProblemsShown_ = true;
  AppendEvent("(!) Ошибки в файле стенда (непонятое не учтено):");
  for (const std::string& problem : problems) AppendEvent("    " + problem);
  // Before any box about the devices: a bench other than the one described is often why.
  MessageBox(BenchProblemsText(problems, false), "Ошибка", MB_OK | MB_ICONERROR);
}

// True means refused, and the operator has then been told. The problems are asked for afresh each
// time, unlike in ShowBenchProblems, which reports them once.
bool CKestrinDlg::RefuseRunOnFaultyBench() {
  const std::vector<std::string> problems = BenchProblems();
  if (problems.empty()) return false;
  // Every test would pass on defaults the operator never described.
  MessageBox(BenchProblemsText(problems, true), "Предупреждение", MB_OK | MB_ICONWARNING);
  return true;
}

// The one way out of the window, for the exit button and for closeEvent. A run in progress or a
// declined offer leaves everything as it was; past those two checks the closing cannot be taken
// back. The journal is saved while the window is still registered, and only then are the timer,
// the bridge and the global pointers shut off.
void CKestrinDlg::OnCancel() {
  if (RunActive()) {
    MessageBox(
        "Выполняется операция тестирования!\nДля выхода из программы, сначала остановите "
        "исполнение тестов!",
        "Внимание!", MB_OK | MB_ICONWARNING);
    return;
  }
  // Asked only when something was changed and a project is loaded; a false answer from OfferSave
  // keeps the window open.
  if (modified_ && theContext.runControl->GetProject() && !OfferSave("Выйти без сохранения?"))
    return;
  SaveJournal(true);
  // Set before done, so that a close event arriving from now on is accepted and does not start the
  // closing over again.
  closing_ = true;
  timer_->stop();
  GuiBridge::SetClosing(true);
  if (theContext.mainWindow.load() == this) {
    // From here on the listener and a test's requests find no window and no bar, and they test for
    // that.
    theContext.mainWindow = nullptr;
    theContext.progress = nullptr;
  }
  done(QDialog::Rejected);
}

void CKestrinDlg::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  // Closing by the title bar is declined at first and sent through OnCancel, which asks the same
  // questions as the exit button and ends the dialog itself.
  event->ignore();
  OnCancel();
}

// May be called from any thread: the feed keeps the order of the lines and brings them to the GUI
// thread.
void CKestrinDlg::AppendEvent(const std::string& text) { feed_->Append(text); }

// Flushes first, so that a reader of the list does not miss lines still waiting for their batch.
// For the GUI thread only, as Flush is.
kgui::EventList* CKestrinDlg::Events() const {
  feed_->Flush();
  return events_;
}

// A static function, because the run control calls it without an object. The pointer is loaded
// once, so the test and the call use the same value; with no window the line is not shown.
void CKestrinDlg::LogCallback(const std::string& line) {
  if (CKestrinDlg* window = theContext.mainWindow.load()) window->AppendEvent(line);
}

namespace {

// A running test's requests, answered in the window's boxes and entry, each under the test's
// name and captioned with the project's current channel. Worker thread only.
class WindowOperator : public kengine::Operator {
 public:
  int ShowMessage(const std::string& text, unsigned type) override {
    return MessageBox(Test() + "\n\n" + text + "     ", theContext.runControl->ChannelCaption(),
                      type);
  }

  // Closing counts as cancelled, so the engine ends the test.
  kengine::EnteredValue EnterValue(const std::string& prompt, bool allowExclude) override {
    // The test's name and the caption are fetched here, on the worker thread, before the request
    // moves to the GUI thread, so they belong to the moment of asking.
    const std::string test = Test();
    const std::string caption = theContext.runControl->ChannelCaption();
    return GuiBridge::Invoke(
        [&] {
          Input input(caption, test, theContext.mainWindow.load());
          input.prompt = prompt;
          input.allowExclude = allowExclude;
          kengine::EnteredValue e;
          // The value and the exclude mark are copied even after a cancel; accepted tells whether
          // they count.
          e.accepted = kgui::ExecModal(input) == QDialog::Accepted;
          e.value = input.value;
          e.exclude = input.exclude;
          return e;
        },
        kengine::EnteredValue{});
  }

  // In a box with OK alone.
  void ShowDebugValue(const std::string& text, const std::string& line) override {
    MessageBox(Test() + "\n\n" + text + "\n" + line,
               "DEBUG :  " + theContext.runControl->ChannelCaption(), MB_OK);
  }

  void ShowDescription(const std::string& text) override {
    if (CKestrinDlg* window = theContext.mainWindow.load()) window->AppendEvent(text);
  }

  // On the GUI thread.
  void SetProgressRange(int range) override {
    GuiBridge::Call([range] {
      // The pointer is loaded inside the call, on the GUI thread, where OnCancel and the
      // destructor clear it. It therefore cannot be cleared between this test and its use.
      if (QProgressBar* bar = theContext.progress.load()) {
        bar->setRange(0, range);
        bar->setValue(0);
      }
    });
  }

  void SetProgressPosition(int position) override {
    GuiBridge::Call([position] {
      if (QProgressBar* bar = theContext.progress.load()) {
        bar->setValue(position);
        // repaint draws at once, where update would wait for the event loop, so each step is seen
        // even when many follow quickly.
        bar->repaint();
      }
    });
  }

 private:
  static std::string Test() { return theContext.runControl->GetCurrentName(); }
};

// Keeps the last message box's answer from one request to the next.
WindowOperator gOperator;

}  // namespace

// The engine's plain callback for a test's request: a null record is answered with 1, any other is
// taken apart by AnswerOperatorRequest, which calls the matching method of gOperator. The one
// object serves all requests, as it carries state from one to the next.
int CKestrinDlg::OperatorCallback(kshared::CommandRecord* record) {
  if (!record) return 1;
  return kengine::AnswerOperatorRequest(*record, gOperator);
}

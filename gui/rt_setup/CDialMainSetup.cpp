/*
 * Shows a unit's main settings as check boxes, radio buttons and lists, and carries them between
 * these controls and a configuration. SetConfiguration keeps the pointer and Load fills the
 * controls. The address and the data words go into the configuration as soon as they are chosen,
 * while the other settings wait in the controls until Apply copies them back. The unit's
 * description is kept apart, in dut. Handlers on the toggled signals keep dependent checks in
 * step, during Load as well as under the operator's hand, so the order in which controls are set
 * matters.
 */
#include "CDialMainSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "DataSet.h"
#include "DialParamRT.h"
#include "ModalHook.h"
#include "WidgetNames.h"
#include "kengine/Configuration.h"

using kgui::Named;
using kgui::ToQt;

namespace {

// Row i holds first + i; Select and SubaddressOf count on this when they turn values into rows and
// back.
QComboBox* List(QWidget* parent, int id, int first, int last) {
  auto* combo = Named(new QComboBox(parent), id);
  for (int value = first; value <= last; ++value) combo->addItem(QString::number(value));
  return combo;
}

QCheckBox* Check(QWidget* parent, int id, const char* caption) {
  return Named(new QCheckBox(ToQt(caption), parent), id);
}

// A list of values first..last shows the value's row, or no selection when it is outside.
void Select(QComboBox* combo, int value, int first) {
  // With first 1 and 30 rows, value 5 gives row 4, while 0 gives -1 and 31 gives 30, which equals
  // the count, so both clear the selection.
  const int row = value - first;
  combo->setCurrentIndex(row >= 0 && row < combo->count() ? row : -1);
}

// Subaddress lists: a list without a selection stores 30.
std::uint16_t SubaddressOf(const QComboBox* combo) {
  const int row = combo->currentIndex();
  // The lists read here start at 1, so row 4 is subaddress 5. A stored 0 or 31 has no row and
  // therefore comes back from Load and Apply as 30.
  return static_cast<std::uint16_t>(row >= 0 ? row + 1 : 30);
}

}  // namespace

// Handlers reach across groups: the one for broadcast support, connected in BuildCommandsGroup,
// sets a check that BuildStatusGroup creates. So broadcast_ must not be toggled before the groups
// are all built.
CDialMainSetup::CDialMainSetup(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CDialMainSetup"));
  auto* layout = new QGridLayout(this);
  layout->addLayout(BuildAddressRow(), 0, 0);
  layout->addWidget(BuildCouplingGroup(), 1, 0);
  layout->addWidget(BuildCommandsGroup(), 2, 0);
  layout->addWidget(BuildWrapGroup(), 3, 0);
  layout->addWidget(BuildStatusGroup(), 0, 1, 3, 1);
  layout->addWidget(BuildMessagesGroup(), 3, 1);
  layout->addWidget(BuildUnitGroup(), 4, 0, 1, 2);
}

QHBoxLayout* CDialMainSetup::BuildAddressRow() {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(ToQt("Адрес  ОУ ТМ :"), this));
  address_ = List(this, kgui::names::main_page::kAddress, 0, 31);
  row->addWidget(address_);
  row->addStretch(1);
  // Connected after the list is filled, so the row that Qt selects with the first item is not
  // taken for a choice.
  connect(address_, &QComboBox::currentIndexChanged, this, &CDialMainSetup::OnCbnSelchangeAddress);
  return row;
}

QGroupBox* CDialMainSetup::BuildCouplingGroup() {
  auto* group = new QGroupBox(ToQt("Тип подключения к МКПД"), this);
  auto* layout = new QVBoxLayout(group);
  transformer_ = Named(new QRadioButton(ToQt("Трансформаторный"), group),
                       kgui::names::main_page::kTransformer);
  direct_ =
      Named(new QRadioButton(ToQt("Непосредственный"), group), kgui::names::main_page::kDirect);
  layout->addWidget(transformer_);
  layout->addWidget(direct_);
  return group;
}

QGroupBox* CDialMainSetup::BuildCommandsGroup() {
  auto* group = new QGroupBox(ToQt("Параметры обработки КС"), this);
  auto* layout = new QVBoxLayout(group);
  illegal_ = Check(group, kgui::names::main_page::kIllegalCheck,
                   "Реализована проверка КС на недопустимость");
  broadcast_ = Check(group, kgui::names::main_page::kBroadcast, "Поддержка групповых КС");
  // Not for the operator to click: Load sets the state from the configuration, and the toggled
  // signal still drives the dependent checks.
  broadcast_->setEnabled(false);
  broadcastValid_ = Check(group, kgui::names::main_page::kBroadcastValid,
                          "Групповые КС на передачу обрабатываются как достоверные");
  broadcastValid_->setEnabled(false);
  broadcastValid_->hide();
  layout->addWidget(illegal_);
  layout->addWidget(broadcast_);
  layout->addWidget(broadcastValid_);
  connect(broadcast_, &QCheckBox::toggled, this, &CDialMainSetup::OnBnClickedBroadcastSupport);
  return group;
}

QGroupBox* CDialMainSetup::BuildWrapGroup() {
  auto* group = new QGroupBox(ToQt("Циклический возврат данных"), this);
  auto* layout = new QGridLayout(group);
  wrapAround_ = Check(group, kgui::names::main_page::kWrapAround, "Поддерживается");
  layout->addWidget(wrapAround_, 0, 0, 1, 4);
  layout->addWidget(new QLabel(ToQt("Подадреса  :"), group), 1, 0);
  layout->addWidget(new QLabel(ToQt("приём : "), group), 1, 1);
  wrapReceive_ = List(group, kgui::names::main_page::kWrapReceive, 1, 30);
  layout->addWidget(wrapReceive_, 1, 2);
  layout->addWidget(new QLabel(ToQt("передача : "), group), 2, 1);
  wrapTransmit_ = List(group, kgui::names::main_page::kWrapTransmit, 1, 30);
  layout->addWidget(wrapTransmit_, 2, 2);
  connect(wrapAround_, &QCheckBox::toggled, this, &CDialMainSetup::OnBnClickedWrapAround);
  return group;
}

QGroupBox* CDialMainSetup::BuildStatusGroup() {
  auto* group = new QGroupBox(ToQt("Реализованные признаки ОС"), this);
  auto* layout = new QVBoxLayout(group);
  messageError_ = Check(group, kgui::names::main_page::kMessageError,
                        "Ошибка в сообщении (9 р.) - обязательный");
  messageError_->setEnabled(false);
  serviceRequest_ =
      Check(group, kgui::names::main_page::kServiceRequest, "Запрос на обслуживание (11 р.)");
  broadcastReceived_ =
      Check(group, kgui::names::main_page::kBroadcastReceived, "Принята групповая команда (15 р.)");
  broadcastReceived_->setEnabled(false);
  busy_ = Check(group, kgui::names::main_page::kBusy, "Абонент занят (16 р)");
  subsystemFault_ =
      Check(group, kgui::names::main_page::kSubsystemFault, "Неисправность абонента (17 р.)");
  busControl_ =
      Check(group, kgui::names::main_page::kBusControl, "Принято управление интерфейсом (18 р.)");
  terminalFault_ = Check(group, kgui::names::main_page::kTerminalFault, "Неисправность ОУ (19 р.)");
  selfTest_ = Check(group, kgui::names::main_page::kSelfTest, "Реализована функция самоконтроля");
  selfTest_->setEnabled(false);
  // Apply reads the self-test flag from this hidden check alone; the two visible ones reach it
  // through the handler connected below.
  selfTest_->hide();
  for (QCheckBox* box : {messageError_, serviceRequest_, broadcastReceived_, busy_, subsystemFault_,
                         busControl_, terminalFault_, selfTest_})
    layout->addWidget(box);
  // The subsystem-fault and terminal-fault bits both stand for the one self-test flag, so the
  // two checks and the flag's own check move together and none of them is lost at OK.
  for (QCheckBox* box : {subsystemFault_, terminalFault_, selfTest_})
    connect(box, &QCheckBox::toggled, this, [this, box] { OnBnClickedSelfTest(box); });
  return group;
}

QGroupBox* CDialMainSetup::BuildMessagesGroup() {
  auto* group = new QGroupBox(ToQt("Текущие параметры сообщений"), this);
  auto* layout = new QGridLayout(group);
  layout->addWidget(new QLabel(ToQt("Адрес принимающего ОУ\nв сообщениях \"ОУ-ОУ\" :"), group), 0,
                    0);
  rtrtAddress_ = List(group, kgui::names::main_page::kRtRtAddress, 0, 31);
  layout->addWidget(rtrtAddress_, 0, 1);
  layout->addWidget(new QLabel(ToQt("Подадрес передающего ОУ:"), group), 1, 0);
  rtrtTransmit_ = List(group, kgui::names::main_page::kRtRtTransmit, 1, 30);
  layout->addWidget(rtrtTransmit_, 1, 1);
  layout->addWidget(new QLabel(ToQt("Подадрес принимающего ОУ:"), group), 2, 0);
  rtrtReceive_ = List(group, kgui::names::main_page::kRtRtReceive, 1, 30);
  layout->addWidget(rtrtReceive_, 2, 1);
  auto* dataWords =
      kgui::NamedButton(group, kgui::names::main_page::kDataWords, "Значения передаваемых данных");
  layout->addWidget(dataWords, 3, 0, 1, 2);
  connect(dataWords, &QPushButton::clicked, this, &CDialMainSetup::OnBnClickedDataWords);
  return group;
}

QGroupBox* CDialMainSetup::BuildUnitGroup() {
  auto* group = new QGroupBox(ToQt("Описание ТМ "), this);
  auto* layout = new QGridLayout(group);
  layout->addWidget(new QLabel(ToQt("и персонал проводящий тестирование"), group), 0, 0);
  auto* edit = kgui::NamedButton(group, kgui::names::main_page::kEditUnit, "Изменить");
  layout->addWidget(edit, 0, 1);
  description_ = Named(new QListWidget(group), kgui::names::main_page::kDescription);
  description_->setMinimumHeight(120);
  layout->addWidget(description_, 1, 0, 1, 2);
  connect(edit, &QPushButton::clicked, this, &CDialMainSetup::OnBnClickedEdit);
  return group;
}

void CDialMainSetup::SetDescription(const DutParams& description) {
  // The edit dialog starts from dut and the list shows it. Apply does not put it into the
  // configuration, so whoever stores the description must read it from dut.
  dut = description;
  FillDescription();
}

void CDialMainSetup::SetConfiguration(kengine::Configuration* configuration) {
  // Null leaves the settings' controls as they are and turns Load, Apply and the data-word dialog
  // into no-ops. A configuration given here must outlive its use by the page.
  configuration_ = configuration;
  Load();
}

void CDialMainSetup::Load() {
  if (!configuration_) return;
  const kengine::Configuration& c = *configuration_;
  {
    // Loading is no selection by the operator: the address stays as it is when it has no row.
    const QSignalBlocker quiet(address_);
    Select(address_, c.address, 0);
  }
  (c.coupling ? transformer_ : direct_)->setChecked(true);
  illegal_->setChecked(c.illegalCommandDetection);
  broadcast_->setChecked(c.broadcastReception);
  broadcastValid_->setChecked(c.broadcastValid);
  wrapAround_->setChecked(c.wrapAround);
  Select(wrapReceive_, c.wrapReceiveSubaddress, 1);
  Select(wrapTransmit_, c.wrapTransmitSubaddress, 1);
  messageError_->setChecked(c.statusME);
  serviceRequest_->setChecked(c.statusSRB);
  broadcastReceived_->setChecked(c.statusBCR);
  busy_->setChecked(c.statusBUSY);
  busControl_->setChecked(c.statusDBA);
  selfTest_->setChecked(c.selfTest);
  subsystemFault_->setChecked(c.selfTest);
  terminalFault_->setChecked(c.selfTest);
  Select(rtrtAddress_, c.address2, 0);
  Select(rtrtTransmit_, c.rtrtSubaddress, 1);
  Select(rtrtReceive_, c.rtrtSubaddress2, 1);
  FillDescription();
  // The toggled signal is silent when the loaded value equals the one shown, so both handlers are
  // called outright: with wrapAround false and the box already unchecked, the lists could
  // otherwise stay enabled.
  OnBnClickedWrapAround();
  // Has to come after the stored values are set, since broadcast support overrules them: with
  // reception off, a stored broadcastValid or statusBCR of true ends unchecked, and with it on,
  // broadcastReceived_ ends checked. Apply then stores what the checks show.
  OnBnClickedBroadcastSupport();
}

void CDialMainSetup::Apply() {
  if (!configuration_) return;
  kengine::Configuration& c = *configuration_;
  // An address without a row, such as 40, keeps its stored value, unlike a subaddress, which
  // becomes 30.
  if (address_->currentIndex() >= 0)
    c.address = static_cast<std::uint8_t>(address_->currentIndex());
  c.coupling = transformer_->isChecked();
  c.illegalCommandDetection = illegal_->isChecked();
  c.broadcastReception = broadcast_->isChecked();
  c.broadcastValid = broadcastValid_->isChecked();
  c.wrapAround = wrapAround_->isChecked();
  // Stored even when wrap-around is off, since disabling a list keeps its selection.
  c.wrapReceiveSubaddress = static_cast<std::uint8_t>(SubaddressOf(wrapReceive_));
  c.wrapTransmitSubaddress = static_cast<std::uint8_t>(SubaddressOf(wrapTransmit_));
  c.statusME = messageError_->isChecked();
  c.statusSRB = serviceRequest_->isChecked();
  c.statusBCR = broadcastReceived_->isChecked();
  c.statusBUSY = busy_->isChecked();
  c.statusDBA = busControl_->isChecked();
  c.selfTest = selfTest_->isChecked();
  if (rtrtAddress_->currentIndex() >= 0)
    c.address2 = static_cast<std::uint16_t>(rtrtAddress_->currentIndex());
  c.rtrtSubaddress = SubaddressOf(rtrtTransmit_);
  c.rtrtSubaddress2 = SubaddressOf(rtrtReceive_);
}

void CDialMainSetup::OnBnClickedBroadcastSupport() {
  const bool on = broadcast_->isChecked();
  broadcastValid_->setEnabled(on);
  // Cleared and not just disabled, because Apply reads a disabled check too.
  if (!on) broadcastValid_->setChecked(false);
  broadcastReceived_->setChecked(on);
}

void CDialMainSetup::OnBnClickedWrapAround() {
  const bool on = wrapAround_->isChecked();
  wrapReceive_->setEnabled(on);
  wrapTransmit_->setEnabled(on);
}

// The mutual calls end because setChecked signals only on a change. Ticking subsystemFault_ ticks
// terminalFault_, whose own call finds subsystemFault_ already on and ticks selfTest_; the call
// for that one changes nothing, and the outer loops then find all three equal.
void CDialMainSetup::OnBnClickedSelfTest(QCheckBox* changed) {
  const bool on = changed->isChecked();
  for (QCheckBox* box : {subsystemFault_, terminalFault_, selfTest_})
    if (box != changed) box->setChecked(on);
}

void CDialMainSetup::OnCbnSelchangeAddress(int index) {
  // The row is the address, as the list starts at 0, and it is written without waiting for Apply.
  // An index of -1 means no selection and must not reach the cast, which would make it 255.
  if (configuration_ && index >= 0) configuration_->address = static_cast<std::uint8_t>(index);
}

void CDialMainSetup::OnBnClickedDataWords() {
  if (!configuration_) return;
  DataSet dialog(this);
  // The words go to the dialog and back through result; the configuration's own are replaced only
  // on acceptance, and then at once instead of at Apply.
  dialog.result = configuration_->dataWords;
  if (kgui::ExecModal(dialog) == QDialog::Accepted) configuration_->dataWords = dialog.result;
}

void CDialMainSetup::OnBnClickedEdit() {
  // Hidden while the dialog runs. Both outcomes must reach the show() at the end, so no early
  // return belongs in between.
  description_->hide();
  DialParamRT dialog(this);
  dialog.name = dut.name;
  dialog.maker = dut.maker;
  dialog.chip = dut.chip;
  dialog.transceiver = dut.transceiver;
  dialog.personnel = dut.personnel;
  if (kgui::ExecModal(dialog) == QDialog::Accepted) {
    dut.name = dialog.name;
    dut.maker = dialog.maker;
    dut.chip = dialog.chip;
    dut.transceiver = dialog.transceiver;
    dut.personnel = dialog.personnel;
  }
  FillDescription();
  description_->show();
}

void CDialMainSetup::FillDescription() {
  // Rebuilt from dut each time, so repeated calls from SetDescription, Load and the edit dialog
  // add no duplicate rows.
  description_->clear();
  for (const std::string& line :
       {"Чип :  " + dut.chip, "Производитель :  " + dut.maker, "ОУ :  " + dut.name,
        "ППУ :  " + dut.transceiver, std::string(" ---  "),
        std::string("Персонал проводящий испытания :  ")})
    description_->addItem(ToQt(line));
  for (const std::string& person : dut.personnel) description_->addItem(ToQt(person));
}

#include "DProgrammSetup.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "AppSettings.h"
#include "Controls.h"
#include "Cp1251.h"
#include "FileDialogs.h"
#include "ModalHook.h"
#include "WidgetNames.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"

using kgui::AddConfirmRow;
using kgui::NamedButton;
using kgui::ToQt;

DProgrammSetup::DProgrammSetup(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DProgrammSetup"));
  setWindowTitle(ToQt("Файл проекта"));
  auto* layout = new QVBoxLayout(this);
  auto* folderGroup = new QGroupBox(ToQt("Текущая папка : "), this);
  auto* folderLayout = new QVBoxLayout(folderGroup);
  folder_ = kgui::Named(new QLineEdit(folderGroup), kgui::names::program_setup::kFolder);
  folder_->setReadOnly(true);
  folderLayout->addWidget(folder_);
  layout->addWidget(folderGroup);

  auto* group = new QGroupBox(ToQt("Автозагрузка проекта"), this);
  auto* grid = new QGridLayout(group);
  chosen_ = kgui::Named(new QRadioButton(ToQt("Выбранный проект :"), group),
                        kgui::names::program_setup::kChosen);
  selected_ = kgui::Named(new QLineEdit(group), kgui::names::program_setup::kSelected);
  auto* browse = NamedButton(group, kgui::names::program_setup::kBrowse, "...");
  byDefault_ = kgui::Named(new QRadioButton(ToQt("Проект по умолчанию : "), group),
                           kgui::names::program_setup::kByDefault);
  default_ = kgui::Named(new QLineEdit(group), kgui::names::program_setup::kDefault);
  default_->setReadOnly(true);
  grid->addWidget(chosen_, 0, 0, 1, 2);
  grid->addWidget(selected_, 1, 0);
  grid->addWidget(browse, 1, 1);
  grid->addWidget(byDefault_, 2, 0, 1, 2);
  grid->addWidget(default_, 3, 0, 1, 2);
  layout->addWidget(group);

  auto* apply = AddConfirmRow(this, layout, "Применить");
  setMinimumWidth(520);

  connect(chosen_, &QRadioButton::clicked, this, &DProgrammSetup::OnRadio);
  connect(byDefault_, &QRadioButton::clicked, this, &DProgrammSetup::OnRadio);
  connect(browse, &QPushButton::clicked, this, &DProgrammSetup::OnBnClickedBrowse);
  connect(apply, &QPushButton::clicked, this, &DProgrammSetup::OnOK);
}

int DProgrammSetup::exec() {
  defaultPath = theSettings.Default;
  selectedPath = theSettings.Current;
  radio = theSettings.LoadCurrent ? 0 : 1;
  UpdateData(false);
  return QDialog::exec();
}

void DProgrammSetup::UpdateData(bool fromControls) {
  if (fromControls) {
    selectedPath = kgui::PathFromQt(selected_->text());
    radio = chosen_->isChecked() ? 0 : 1;
    return;
  }
  folder_->setText(ToQt(currentFolder));
  default_->setText(ToQt(defaultPath));
  selected_->setText(ToQt(selectedPath));
  (radio == 0 ? chosen_ : byDefault_)->setChecked(true);
  selected_->setEnabled(radio == 0);
}

void DProgrammSetup::OnRadio() {
  UpdateData(true);
  // The text stays: it is still stored as the selected project.
  selected_->setEnabled(radio == 0);
}

void DProgrammSetup::OnBnClickedBrowse() {
  UpdateData(true);
  QFileDialog dialog(this, ToQt("Выберите файл ..."), QString(),
                     ToQt("Проект (*.xprj);;Все файлы (*.*)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  kgui::MakeRussian(dialog);
  // Cancel empties the path, so that a stale one is not applied unnoticed.
  selectedPath = kgui::ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                     ? kgui::PathFromQt(dialog.selectedFiles().front())
                     : std::string();
  UpdateData(false);
}

void DProgrammSetup::StoreSettings() {
  UpdateData(true);
  // In memory even when the file cannot be written.
  theSettings.Default = defaultPath;
  theSettings.Current = selectedPath;
  theSettings.LoadCurrent = radio == 0;
}

bool DProgrammSetup::SaveSettings() {
  UpdateData(true);
  if (radio == 0 && !SettingsService::FileExists(selectedPath)) {
    platform::MessageBox("Указанного файла не существует!", "Ошибка",
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  StoreSettings();
  const SettingsService service;
  // Written through a temporary file and renamed: a failed write keeps the old settings.
  if (service.SaveSettingsFile(platform::JoinBackslash({currentFolder, kSettingsFileName})))
    return true;
  QFileDialog dialog(
      this, ToQt("Выберите файл для сохранения"), QString(),
      ToQt("Файл начальной инициализации (*.ini)") + QStringLiteral(";;All files (*.*)"));
  kgui::MakeRussian(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("ini"));
  if (kgui::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  return service.SaveSettingsFile(kgui::PathFromQt(dialog.selectedFiles().front()));
}

void DProgrammSetup::OnOK() {
  if (SaveSettings()) {
    accept();
    return;
  }
  // Every failure ends here, a missing project after its own message too.
  platform::MessageBox(
      "Нельзя сохранить файл!\nВозможно выбранный файл с атрибутом \"только для чтение\".",
      "Ошибка", platform::MB_OK | platform::MB_ICONERROR);
}

#include "FailureProject.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"

using kgui::NamedButton;
using kgui::StaticText;
using kgui::ToQt;

FailureProject::FailureProject(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FailureProject"));
  setWindowTitle(ToQt("Сбой при загрузке активного проекта."));
  auto* layout = new QGridLayout(this);
  layout->addWidget(
      StaticText(this, 0, "Активный проект не может быть загружен по следующей причине : "), 0, 0,
      1, 2);
  reason_ = StaticText(this, kgui::names::failure_project::kReason, "");
  layout->addWidget(reason_, 1, 0, 1, 2);
  layout->addWidget(
      StaticText(this, 0,
                 "  Для вывода на печать отчёта активного проекта нажмите кнопку "
                 "\"Печать\" (печать возможна при условии отсутствия сбоев при загрузке "
                 "результатов проекта)."),
      2, 0);
  auto* print = NamedButton(this, kgui::names::failure_project::kPrint, "Печать");
  layout->addWidget(print, 2, 1);
  layout->addWidget(
      StaticText(this, 0, "Для загрузки демонстрационного проекта нажмите кнопку \"ДЕМО\"."), 3, 0);
  auto* demo = NamedButton(this, kgui::names::failure_project::kDemo, "ДЕМО");
  demo->setDefault(true);
  layout->addWidget(demo, 3, 1);
  layout->addWidget(StaticText(this, 0, "Чтобы отменить все действия - нажмите кнопку \"Отмена\"."),
                    4, 0);
  auto* cancel = NamedButton(this, kgui::names::failure_project::kCancel, "Отмена");
  layout->addWidget(cancel, 4, 1);
  connect(demo, &QPushButton::clicked, this, [this] { done(kDemo); });
  connect(print, &QPushButton::clicked, this, [this] { done(kPrint); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
}

int FailureProject::exec() {
  reason_->setText(ToQt(reason));
  return QDialog::exec();
}

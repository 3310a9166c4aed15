/*
 * Shows platform message box requests as QMessageBox and answers with the Win32 code of the button
 * pressed. A request may come from any thread: ShowQtMessageBox passes it through GuiBridge to
 * ShowOnGuiThread, and the caller waits for the answer. If the bridge cannot run the call, the
 * request's default answer is returned instead.
 */
#include "QtMessagePresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "Cp1251.h"
#include "GuiBridge.h"
#include "ModalHook.h"

namespace kgui {
namespace {

QMessageBox::Icon QtIcon(platform::BoxIcon icon) {
  switch (icon) {
    case platform::BoxIcon::Error: return QMessageBox::Critical;
    case platform::BoxIcon::Question: return QMessageBox::Question;
    case platform::BoxIcon::Warning: return QMessageBox::Warning;
    case platform::BoxIcon::Information: return QMessageBox::Information;
    case platform::BoxIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Qt's standard buttons carry the platform's own translations; the two Win32 answers Qt lacks
// get buttons of their own.
QAbstractButton* AddButton(QMessageBox& box, int code) {
  switch (code) {
    case platform::IDOK: return box.addButton(QMessageBox::Ok);
    case platform::IDCANCEL: return box.addButton(QMessageBox::Cancel);
    case platform::IDABORT: return box.addButton(QMessageBox::Abort);
    case platform::IDRETRY: return box.addButton(QMessageBox::Retry);
    case platform::IDIGNORE: return box.addButton(QMessageBox::Ignore);
    case platform::IDYES: return box.addButton(QMessageBox::Yes);
    case platform::IDNO: return box.addButton(QMessageBox::No);
    case platform::IDTRYAGAIN: return box.addButton(ToQt("Повторить"), QMessageBox::AcceptRole);
    case platform::IDCONTINUE: return box.addButton(ToQt("Продолжить"), QMessageBox::AcceptRole);
    // An unlisted code still gets a button, so the box can be answered; the caller then receives
    // that code, not IDOK.
    default: return box.addButton(QMessageBox::Ok);
  }
}

int ShowOnGuiThread(const platform::MessageBoxRequest& request) {
  QMessageBox box(QtIcon(platform::IconOf(request.type)), ToQt(request.caption), ToQt(request.text),
                  QMessageBox::NoButton, QApplication::activeWindow());
  box.setObjectName(QStringLiteral("messageBox"));
  // Keeps Qt from taking text that looks like markup for rich text.
  box.setTextFormat(Qt::PlainText);

  const std::vector<int> codes = platform::ButtonsOf(request.type);
  // Each button is kept with its code because roles cannot tell them apart: "Повторить" and
  // "Продолжить" share AcceptRole.
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  for (int code : codes) buttons.emplace_back(AddButton(box, code), code);

  const int defaultCode = platform::DefaultAnswer(request.type);
  QAbstractButton* escape = nullptr;
  // With IDYES, IDNO, IDCANCEL and a default of IDNO, Enter answers No and Esc answers Cancel.
  for (const auto& [button, code] : buttons) {
    if (code == defaultCode) box.setDefaultButton(qobject_cast<QPushButton*>(button));
    if (code == platform::IDCANCEL) escape = button;
  }
  // Win32 lets Esc answer Cancel, or the only button of a one-button box; otherwise Esc does
  // nothing.
  if (!escape && buttons.size() == 1) escape = buttons.front().first;
  box.setEscapeButton(escape);

  ExecModal(box);
  // A box closed without a click (Esc, the close box) answers as its escape button would.
  const QAbstractButton* clicked = box.clickedButton() ? box.clickedButton() : escape;
  for (const auto& [button, code] : buttons)
    if (button == clicked) return code;
  // Reached when no button matches, as when nothing was clicked and there is no escape button.
  return defaultCode;
}

}  // namespace

int ShowQtMessageBox(const platform::MessageBoxRequest& request) {
  // Capturing the request by reference works because Invoke does not return before the call has
  // ended or been abandoned.
  return GuiBridge::Invoke([&] { return ShowOnGuiThread(request); },
                           platform::DefaultAnswer(request.type));
}

void InstallQtMessagePresenter() { platform::SetMessagePresenter(&ShowQtMessageBox); }

void RemoveQtMessagePresenter() { platform::SetMessagePresenter(nullptr); }

}  // namespace kgui

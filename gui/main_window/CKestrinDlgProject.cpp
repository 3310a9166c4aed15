// The main window's project file and journal: loading a project (from the button, a dropped
// file or the start-up), showing it and its tree, saving it, and writing the journal.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "FailureTexts.h"
#include "FileDialogs.h"
#include "ModalHook.h"
#include "PrjParam.h"
#include "kengine/Project.h"
#include "kengine/ProjectFileLock.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/UnwrittenFiles.h"

using kgui::LoadFailureText;
using kgui::PathFromQt;
using kgui::SaveFailureText;
using kgui::ToQt;
using namespace platform;

namespace {

QString ProjectFilter() { return ToQt(" (*.xprj)") + QStringLiteral(";;All files (*.*)"); }

}  // namespace

void CKestrinDlg::ShowLoaded(const std::string& path) {
  projectPath_ = path;
  UpdateData(false);
  ShowProjectInfo(path);
  FillTree();
  LogDevices();
  UpdateData(false);
}

bool CKestrinDlg::LoadProject(const std::string& path) {
  if (RunActive()) return false;
  // Nothing of the current project is given up unasked, nor for a file that is no project:
  // the document is read on its own first, and on failure the current project stays as it is.
  if (theContext.runControl->GetProject()) {
    if (modified_ && !OfferSave("Загрузить другой проект без сохранения?")) return false;
    if (!theContext.runControl->ReadsAsProject(path)) {
      MessageBox(LoadFailureText(kgui::LoadStatusText(kgui::LoadCode::kProjectFailed), path),
                 "Ошибка", MB_OK | MB_ICONERROR);
      return false;
    }
  }
  // The file the current project is in now (saved just above, or as loaded), to start it again.
  const std::string previous = theContext.runControl->GetProject() ? projectPath_ : std::string();
  const kgui::LoadCode code = theContext.runControl->LoadProject(path);
  ShowBenchProblems();
  if (code != kgui::LoadCode::kLoaded) {
    // The new project failed after the current one was closed (its loader, its devices): the
    // current one starts again from its file, so the operator goes on where he was.
    if (!previous.empty() &&
        theContext.runControl->LoadProject(previous) == kgui::LoadCode::kLoaded) {
      modified_ = false;
      FillTree();
      ShowProjectInfo(previous);
      AppendEvent(" - Прежний проект загружен снова из файла " + previous);
    } else {
      tree_->DeleteAllRows();
      projectText_ = "Проект не загружен";
      projectPath_.clear();
      UpdateData(false);
    }
    MessageBox(LoadFailureText(kgui::LoadStatusText(code), path), "Ошибка", MB_OK | MB_ICONERROR);
    return false;
  }
  theSettings.Default = path;
  projectPath_ = path;
  modified_ = false;  // the new project has no changes of this session yet
  UpdateData(false);
  FillTree();
  ShowProjectInfo(path);
  LogDevices();
  UpdateData(false);
  return true;
}

void CKestrinDlg::ShowProjectInfo(const std::string& path) {
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project) return;
  theContext.dut = DutParams{project->deviceName, project->deviceMaker, project->chip, project->trd,
                             project->persons};
  theSettings.ProjectName = project->name;
  theSettings.ProjectDate = project->date;
  theSettings.ProjectDescription = project->description;
  projectText_ = FormatN(
      8192, "Имя проекта : %s. (Дата создания : %s) \r\nФайл : %s\r\nДоп. информация : %s",
      project->name.c_str(), project->date.c_str(), path.c_str(), project->description.c_str());
  UpdateData(false);
  AppendEvent(FormatN(8192, " - Проект \"%s\" загружен", project->name.c_str()));
}

void CKestrinDlg::FillTree() {
  tree_->DeleteAllRows();
  if (kengine::Project* project = theContext.runControl->GetProject()) {
    InsertNodeRecursive(&project->tree, 0);
  }
}

void CKestrinDlg::InsertNodeRecursive(kengine::NodeTree* node, int depth) {
  if (node->level == kengine::NodeTree::kStep) return;
  tree_->AddNode(node->name, depth, node);
  for (kengine::NodeTree& child : node->children) InsertNodeRecursive(&child, depth + 1);
}

void CKestrinDlg::OnLoadProject() {
  QFileDialog dialog(this, ToQt("Загрузить файл проекта"), QString(), ProjectFilter());
  dialog.setFileMode(QFileDialog::ExistingFile);
  kgui::MakeRussian(dialog);
  if (kgui::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadProject(PathFromQt(dialog.selectedFiles().front()));
}

void CKestrinDlg::OnSaveProject() {
  if (!theContext.runControl->GetProject()) {
    // The button stays on without a project: a click is answered, not ignored.
    MessageBox("Проект не загружен. Сохранять нечего!  ", "Предупреждение", MB_OK | MB_ICONWARNING);
    return;
  }
  QFileDialog dialog(this, ToQt("Сохранить файл проекта"), QString(), ProjectFilter());
  kgui::MakeRussian(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("xprj"));
  if (kgui::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = PathFromQt(dialog.selectedFiles().front());
  std::string why;
  const SaveOutcome outcome = SaveTo(path, &why);
  if (outcome == SaveOutcome::kNotOverwritten) return;
  if (outcome == SaveOutcome::kFailed) {
    MessageBox(SaveFailureText(path, why), "Ошибка", MB_OK | MB_ICONERROR);
    return;
  }
  modified_ = false;  // what there was to keep is in the file now
  projectPath_ = PathFromQt(dialog.selectedFiles().front());
}

std::string CKestrinDlg::JournalPath() const {
  // Never outside the working folder: without one (the settings failed) the start-up folder
  // is the folder the program works in.
  std::string folder = theContext.runControl->GetWorkFolder();
  if (folder.empty()) folder = startFolder_;
  return JoinBackslash({folder, "Logger.txt"});
}

bool CKestrinDlg::OfferSave(const char* goOnUnsaved) {
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project) return true;
  const int answer = MessageBox("Были сделаны изменения в конфигурации. Сохранить?   ", "Внимание",
                                MB_YESNOCANCEL | MB_ICONWARNING);
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return true;
  PrjParam params(this);
  params.name = project->name;
  params.description = project->description;
  params.date = project->date;
  params.dateModification = project->modificationDate;
  if (kgui::ExecModal(params) != QDialog::Accepted) return false;
  project->name = params.name;
  project->description = params.description;
  project->date = params.date;
  project->modificationDate = params.dateModification;
  QFileDialog dialog(this, ToQt("Сохранить файл проекта как"), QString(), ProjectFilter());
  kgui::MakeRussian(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("xprj"));
  // The project's own file is offered: keeping the results in it is the usual answer. A name
  // loaded as relative is the working folder's, not that of the dialog last shown.
  if (!projectPath_.empty()) dialog.selectFile(QFileInfo(ToQt(projectPath_)).absoluteFilePath());
  if (kgui::ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  const std::string path = PathFromQt(dialog.selectedFiles().front());
  std::string why;
  const SaveOutcome outcome = SaveTo(path, &why);
  // Kept as another program wrote it: the operator stays, the changes still unsaved.
  if (outcome == SaveOutcome::kNotOverwritten) return false;
  if (outcome == SaveOutcome::kSaved) {
    modified_ = false;
    projectPath_ = PathFromQt(dialog.selectedFiles().front());
    return true;
  }
  // The results would be lost: say so, and let the operator stay.
  return MessageBox(SaveFailureText(path, why) + "\n\n" + goOnUnsaved, "Ошибка",
                    MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) == IDYES;
}

CKestrinDlg::SaveOutcome CKestrinDlg::SaveTo(const std::string& path, std::string* why) {
  kengine::Project* project = theContext.runControl->GetProject();
  if (!project) {
    why->clear();
    return SaveOutcome::kFailed;
  }
  for (;;) {
    const kengine::FileStamp seen = kengine::FileStamp::Of(path);
    // As editors do: what another program wrote into the project's file since (a run of
    // kestrin-run --save, kestrin-project) is not overwritten unasked.
    if (project->FileChangedSince(path)) {
      const int answer = MessageBox(
          "Файл проекта " + path +
              " изменён другой программой после того, как проект был загружен или сохранён.\n"
              "Перезаписать его? Изменения, сделанные в файле, будут потеряны.",
          "Внимание", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
      if (answer != IDYES) return SaveOutcome::kNotOverwritten;
    }
    const kengine::ProjectFileLock lock(path);
    if (!lock.Held()) {
      *why = lock.WriteProblem(path);
      return SaveOutcome::kFailed;
    }
    // Written once more while the operator was asked: asked again about what is there now.
    if (!(kengine::FileStamp::Of(path) == seen)) continue;
    try {
      return theContext.runControl->SaveProject(path, why) ? SaveOutcome::kSaved
                                                           : SaveOutcome::kFailed;
    } catch (const std::exception&) {
      why->clear();  // the document could not be prepared: no cause of the file system's
      return SaveOutcome::kFailed;
    }
  }
}

void CKestrinDlg::SaveJournal(bool closing) {
  std::string error;
  if (theContext.runControl->SaveJournal(JournalPath(), true, &error)) return;
  const std::string text = "Журнал не записан в файл " + error;
  // At exit the event window is about to go: the operator is told in a box, every time.
  if (closing) {
    MessageBox(text, "Внимание", MB_OK | MB_ICONWARNING);
    return;
  }
  // At the end of a run the journal is one of the run's files: a box unless the run has shown
  // one already, and a line in the event window and the journal the first time.
  platform::TellUnwrittenFile(text);
}

void CKestrinDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::string first = paths.front();
  if (first.size() > 1024) first.resize(1024);
  LoadProject(first);
}

void CKestrinDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CKestrinDlg::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(PathFromQt(url.toLocalFile()));
  OnDropFiles(paths);
  event->acceptProposedAction();
}

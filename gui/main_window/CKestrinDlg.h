// The main window: project, test tree, run control, clock and the event window.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "RunListener.h"
#include "kengine/RunCodes.h"
#include "kshared/CommandRecord.h"

class CTreeListCtrl;
class ExeTests;
namespace kgui {
class EventFeed;
class EventList;
}  // namespace kgui
namespace kengine {
class NodeTree;
class Project;
class RunFolderLock;
}  // namespace kengine
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;

// The run sequencer it starts tells it the run's course (kgui::RunListener).
class CKestrinDlg : public QDialog, public kgui::RunListener {
  Q_OBJECT
 public:
  explicit CKestrinDlg(QWidget* parent = nullptr);
  ~CKestrinDlg() override;

  // The start-up sequence; exec() runs it before the window shows.
  void OnInitDialog();
  int exec() override;

  bool LoadProject(const std::string& path);
  void ShowProjectInfo(const std::string& path);
  void FillTree();
  void InsertNodeRecursive(kengine::NodeTree* node, int depth);
  void LogDevices();
  void StoreDutParams();
  void RefreshNode(kengine::NodeTree* node) override;

  void OnOK();      // Start
  void OnCancel();  // Exit
  void OnPause();
  void OnStop();
  void OnLoadProject();
  void OnSaveProject();
  void OnDutSetup();
  void OnPrint();
  void OnProjectFile();
  void OnDevices();
  void OnDebug(kengine::NodeTree* node);
  void OnResults(kengine::NodeTree* node);
  void OnAbout();
  void OnTimer();
  void OnDropFiles(const std::vector<std::string>& paths);
  // stoppedByOperator: the run ended on the operator's stop, which the journal is told.
  void OnTestsFinished(bool stoppedByOperator) override;
  // The run's passes are over (any thread): its total time ends here, not after the box that
  // tells the operator why it ended.
  void OnPassesEnded() override;

  // Adds a Windows-1251 text to the event window; any thread, and never waits for the GUI
  // thread (another thread's lines are shown in the next batch).
  void AppendEvent(const std::string& text) override;
  // The engine's journal listener and operator callback.
  static void LogCallback(const std::string& line);
  static int OperatorCallback(kshared::CommandRecord* record);

  bool RunActive() const { return exeTests_.load() != nullptr; }
  bool Modified() const { return modified_; }
  CTreeListCtrl* Tree() const { return tree_; }
  // The event list with every line that has come (GUI thread).
  kgui::EventList* Events() const;
  // The folder the journal goes to: the engine's working folder, or the start-up folder.
  std::string JournalPath() const;

 protected:
  void reject() override { OnCancel(); }
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The window's controls, group by group in the order they are made (and tabbed through).
  void BuildControls();
  QGroupBox* BuildProjectGroup();
  QGroupBox* BuildSetupGroup();
  QGroupBox* BuildControlGroup();
  void AddRunButtons(QGroupBox* group, QGridLayout* layout);
  void AddChannelsAndModes(QGroupBox* group, QGridLayout* layout);
  void AddClock(QGroupBox* group, QGridLayout* layout);
  QGroupBox* BuildEventsGroup();
  void ConnectControls();
  void UpdateData(bool fromControls);
  void UpdateRunButtons();
  void SetRunButtons(bool running);
  void ShowLoaded(const std::string& path);
  // The start-up's project: the one the settings name, else what the operator chooses instead.
  void LoadStartProject();
  // After the start-up project failed to load: the demo project, or the document alone to print.
  void OnStartProjectFailed(const std::string& path, kengine::LoadCode code);
  void PrintProjectReport(const kengine::Project& project);
  // Offers to save the project's changes (Yes: save as, No: go on unsaved, Cancel: stay);
  // false when the operator stays, so the caller does nothing. goOnUnsaved asks, after a failed
  // save, whether to go on all the same.
  bool OfferSave(const char* goOnUnsaved);
  // Which bench the tests run on, once it is known, in the journal: the simulated bench's file
  // (or the built-in bench) and its terminals' addresses, or that a board's driver serves.
  void LogBench();
  // The bench named (LogBench), then the bench file's problems, once after the bench has been
  // attached: in a box, and kept in the event window.
  void ShowBenchProblems();
  // True, after saying why, when the bench file has problems: no test runs on such a bench.
  bool RefuseRunOnFaultyBench();
  // The working folder's run lock for a run or the debugger; null, after the box that says
  // another run holds the folder, when it cannot start.
  std::unique_ptr<kengine::RunFolderLock> ClaimRunFolderOrSay();
  // Saves the current project under the project file's lock, as every writer of the file does.
  // When path is the file the project was read from or last written to and another program has
  // written it since, the operator is asked first, the file named, whether to overwrite it.
  enum class SaveOutcome { kSaved, kFailed, kNotOverwritten };
  // kFailed with the system's cause in *why ("" when there is none).
  SaveOutcome SaveTo(const std::string& path, std::string* why);
  // Appends the journal to Logger.txt; a failure tells the operator where and why (at exit in a
  // box, at a run's end as a file of the run that was not written).
  void SaveJournal(bool closing);

  std::atomic<ExeTests*> exeTests_{nullptr};
  std::unique_ptr<ExeTests> finishedRun_;  // joined and freed after the run thread has ended
  // The working folder, held by the run from its Start until its journal is written.
  std::unique_ptr<kengine::RunFolderLock> runFolder_;
  bool modified_ = false;
  std::int64_t startTime_ = 0;
  std::atomic<std::int64_t> elapsed_{0};
  std::atomic<std::int64_t> passesEnd_{0};  // seconds; 0 while the passes go on
  std::string projectText_ = "Проект не загружен";
  bool channelA_ = true;
  bool channelB_ = true;
  int runMode_ = 2;
  std::string startFolder_;
  bool initialised_ = false;
  bool closing_ = false;
  bool benchProblemsShown_ = false;
  bool benchLogged_ = false;
  std::string projectPath_;  // the file holding the current project: loaded from, or saved to

  QPushButton* start_;
  QPushButton* pause_;
  QPushButton* stop_;
  QPushButton* exit_;
  QPushButton* load_;
  QPushButton* save_;
  QPushButton* projectFile_;
  QPushButton* dut_;
  QPushButton* devices_;
  QPushButton* print_;
  QTextEdit* project_;
  QCheckBox* checkA_;
  QCheckBox* checkB_;
  QRadioButton* modeAll_;
  QRadioButton* modeAfter_;
  QRadioButton* modeSelected_;
  kgui::EventList* events_;
  kgui::EventFeed* feed_;
  QLabel* stateIcon_;
  QLabel* date_;
  QLabel* clock_;
  QLabel* elapsedText_;
  QProgressBar* progress_;
  CTreeListCtrl* tree_;
  QTimer* timer_;
};

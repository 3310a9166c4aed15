// The results of a test node and all the nodes below it on one bus channel, as plain text
// lines, and their saving as a text file.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

namespace kengine {
class NodeTree;
struct ResultItem;
}  // namespace kengine
namespace kgui {
class RunControl;
}  // namespace kgui
class QListWidget;
class QRadioButton;

class DialResults : public QDialog {
  Q_OBJECT
 public:
  // Saves into the working folder of `runControl` unless the operator chooses another.
  explicit DialResults(const kgui::RunControl& runControl, QWidget* parent = nullptr);

  kengine::NodeTree* node = nullptr;  // set before exec; not owned

  int exec() override;  // shows the node on channel A first

  // Rebuilds the list for the channel chosen now.
  void OnBnClickedChannel();
  // Asks for a file and writes the lines to it, each ending in a line feed.
  void OnBnClickedSave();
  // The lines shown, as Windows-1251 bytes.
  const std::vector<std::string>& Lines() const { return lines_; }
  // The lines as the saved file holds them.
  std::string FileText() const;

  // Texts of a channel state and of a message's criterion flags.
  static std::string ResultStateText(int state);
  static std::string MessageFlagsText(std::uint32_t flags);
  // One text as the lines the list shows: split at line breaks, long ones wrapped by words
  // below 85 characters with the continuation lines indented by one blank.
  static std::vector<std::string> WrapText(std::string text);

 private:
  void ShowNode(const kengine::NodeTree& shown);
  void AddResultDetails(const kengine::ResultItem& item);
  void AddLine(const std::string& text);
  void Clear();

  const kgui::RunControl& runControl_;
  int counter_ = 1;
  int channel_ = 0;  // 0 channel A, 1 channel B
  std::vector<std::string> lines_;
  QListWidget* list_;
  QRadioButton* channelA_;
  QRadioButton* channelB_;
};

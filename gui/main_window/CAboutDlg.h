// The about box: the build line and a link to the maker's web page, opened by the desktop's
// browser.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <string>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  using UrlOpener = std::function<bool(const QUrl&)>;

  explicit CAboutDlg(QWidget* parent = nullptr);

  // "Сборка : <configuration> | Дата : <date>  | Время : <time>" (Windows-1251).
  std::string buildLine;
  // The page the link button opens.
  std::string webAddress = kDefaultWebAddress;
  static constexpr const char* kDefaultWebAddress = "https://kestrin-bench.example/";

  // Who opens a web address (the desktop's browser by default; tests put a recorder here).
  static void SetUrlOpener(UrlOpener opener);
  void OnGoToSite();

  static std::string BuildLine();
};

// The application object: builds the Qt application, runs the main window modally and ends
// when it closes.
#pragma once

class CKestrinApp {
 public:
  CKestrinApp() = default;
  int Run(int argc, char** argv);
};

extern CKestrinApp theApp;

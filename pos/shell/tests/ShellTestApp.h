#pragma once

#include <PosDialogs.h>

#include <QApplication>

#include <cstdlib>

// One QApplication for the whole test program, offscreen unless the caller chose a platform.
inline QApplication& ShellTestApp() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "kassora_shell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

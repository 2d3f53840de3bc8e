#pragma once

#include <QApplication>

#include <cstdlib>

// One QApplication for the whole test program, created on the main thread on first use. Tests never
// need a display: offscreen unless the caller chose a platform (QT_QPA_PLATFORM).
inline QApplication& TestApp() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "kassora_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

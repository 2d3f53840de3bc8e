#pragma once

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

// Pictures of windows for review: written to $KASSORA_SCREENSHOT_DIR, else to "screenshots" in the
// build tree. Nothing compares them; a person looks at them.
inline QString ScreenshotFolder() {
  const char* dir = std::getenv("KASSORA_SCREENSHOT_DIR");
  const QString folder = dir ? QString(dir) : QString(KASSORA_SCREENSHOT_DEFAULT_DIR);
  QDir().mkpath(folder);
  return folder;
}

inline void Shoot(QWidget& window, const char* name) {
  window.show();
  QTest::qWait(50);
  EXPECT_TRUE(window.grab().save(ScreenshotFolder() + "/" + name + ".png"));
}

#pragma once

// Driving the checkout dialogs' modal loops in offscreen tests: a watchdog that fails the test and
// closes any modal window left unanswered (so a test never hangs), an answer run once the window
// is up, and a picture of the window on a 1366 x 768 screen.

#include <Screenshot.h>
#include <TestApp.h>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class TModalWatchdog {
public:
  explicit TModalWatchdog(int AMilliseconds = 15000) {
    FTimer.setSingleShot(true);
    QObject::connect(&FTimer, &QTimer::timeout, [] {
      while (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "modal window left unanswered: " << modal->windowTitle().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        QApplication::processEvents();
      }
    });
    FTimer.start(AMilliseconds);
  }

private:
  QTimer FTimer;
};

// Runs AAction on the window of type T as soon as it is the active modal window.
template <class T>
void WhenShown(std::function<void(T&)> AAction) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, AAction] {
    auto* window = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!window) return;
    poll->stop();
    poll->deleteLater();
    AAction(*window);
  });
  poll->start(10);
}

// The window as it shows on a 1366 x 768 screen, centred, saved under the build's screenshots.
inline void ShootOnScreen(QWidget& AWindow, const char* AName) {
  QApplication::processEvents();
  QPixmap screen(1366, 768);
  screen.fill(QColor(0xE9, 0xE9, 0xEF));
  const QPixmap window = AWindow.grab();
  QPainter painter(&screen);
  painter.drawPixmap((1366 - window.width()) / 2, (768 - window.height()) / 2, window);
  painter.end();
  EXPECT_TRUE(screen.save(ScreenshotFolder() + "/" + AName + ".png"));
}

#pragma once

#include "BaseForm.h"
#include "LoadingDialog.Controller.h"

#include <array>
#include <string>

class QFrame;
class QLabel;
class QTimer;

// The busy window: a picture, a message and three pulsing dots, shown without being modal while
// the UI thread does a long job. Borderless with rounded corners, centred on the main window. The
// message is shown as plain text.
class TfrmLoading : public TBaseForm {
public:
  // `image` names a picture of the program's image resources ("HOURGLASS"); a missing one is
  // reported and the window shows without it. `ticks` times the dots.
  TfrmLoading(QWidget* owner, const std::string& image, const std::string& message, TTickSource ticks = SteadyTicks);

  void SetMessage(const std::string& message);
  // Another picture of the image resources; a missing one is reported and the old one stays.
  void SetImage(const std::string& image);
  // Shows the window centred on the main window (or its owner) without blocking, and lets it
  // paint before the caller's job goes on.
  void Show();

  TLoadingDialogController& Controller() { return FController; }

  QLabel* imgMain = nullptr;
  QLabel* lblMessage = nullptr;
  QWidget* pnlIndicator = nullptr;
  QFrame* shpCircle1 = nullptr;
  QFrame* shpCircle2 = nullptr;
  QFrame* shpCircle3 = nullptr;
  QTimer* tmrIndicator = nullptr;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void DrawIndicator();

  TLoadingDialogController FController;
  std::array<QFrame*, TLoadingDialogController::CircleCount> FShapes{};
};

// The one busy window of the process, for jobs that start it in one place and end it in another.
// The slot is empty when none is shown, also when the window's owner has destroyed it.
TfrmLoading* frmLoading();
// Creates the busy window, puts it in the slot (freeing the one already there) and shows it.
TfrmLoading& ShowLoading(QWidget* owner, const std::string& image, const std::string& message);
// Closes and frees the window in the slot; nothing when the slot is empty.
void FreeLoading();

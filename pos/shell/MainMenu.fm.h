/*
 * Declares the menu form, which holds the widgets and passes clicks, keys and layout choices to
 * the controller it owns.
 */
#pragma once

#include "MainMenu.Controller.h"

#include <BaseForm.h>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class TUSBDetector;

// The main menu module: a 3 x 3 grid of tiles over TMainMenuController.
class TfrmMainMenu : public TBaseForm {
public:
  TfrmMainMenu(QWidget* owner, IMainWindow& mainWindow, TMainMenuServices services);
  ~TfrmMainMenu() override;

  TMainMenuController& Controller() { return FController; }

  QWidget* GridPanel1 = nullptr;
  QComboBox* cbxScreenLayout = nullptr;
  QLabel* pnlStatusOpen = nullptr;
  QLabel* pnlStatusClose = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QFrame* AddTile(int row, int column, const char* title, const char* description, const char* image,
                  void (TMainMenuController::*action)());
  void UpdateCounterStatus();

  IMainWindow& FMain;
  TMainMenuController FController;
  std::unique_ptr<TUSBDetector> FDetector;
  // True while the constructor selects the stored layout, so that this change is not taken for the
  // user's.
  bool FInitializing = false;
  std::vector<QLabel*> FDescriptions;
  // Four entries per tile: the frame and its three labels, each with the tile's method. The
  // pointers do not own the widgets.
  std::vector<std::pair<QWidget*, void (TMainMenuController::*)()>> FTileActions;
};

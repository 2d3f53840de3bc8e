#pragma once

#include "MaintainBackupDatabase.Controller.h"

#include <BaseForm.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// "Backup Database": the backup folders, their ticks, and a backup into every ticked folder.
// Reads its list when created and stores each change at once; closes after a backup run.
class TfrmMaintainBackupDatabase : public TBaseForm {
public:
  explicit TfrmMaintainBackupDatabase(QWidget* owner, TMaintainBackupDatabaseController::TBackupFunction backup = {});

  // Opens the window modally over `owner`.
  static void Execute(QWidget* owner);

  TMaintainBackupDatabaseController& Controller() { return FController; }

  enum TColumn { colSelected, colPath, colDefault, colDelete };

  QLabel* lblHeader = nullptr;
  QTableWidget* grPaths = nullptr;
  QLineEdit* edPath = nullptr;
  QToolButton* btnBrowse = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnBackup = nullptr;
  QPushButton* btnClose = nullptr;

private:
  void FillGrid();
  void CellClicked(int row, int column);
  void Run(const std::function<void()>& action);

  TMaintainBackupDatabaseController FController;
};

#pragma once

#include "DBVersion.Controller.h"

#include <BaseForm.h>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

// "Database Version": choose the set of versioned tables the program uses, or delete an archived
// one. The caller stores an applied time stamp and reloads the table names.
class TfrmDbVersion : public TBaseForm {
public:
  explicit TfrmDbVersion(QWidget* owner);

  // Shows the window modally for the open database; true with the chosen time stamp when the
  // user applied one, false with "" otherwise.
  static bool Execute(std::string& version, QWidget* owner = nullptr);

  TDbVersionController& Controller() { return FController; }
  // Lists the sets of the database file (the open one).
  void GetVersionFromDB(const std::string& dbPath);

  QLabel* lblDatabase = nullptr;
  QListWidget* lbVersions = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblHint = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDelete = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FillList();
  void Refresh();
  void Apply();

  TDbVersionController FController;
  bool FFilling = false;
};

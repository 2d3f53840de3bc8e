#pragma once

#include "SwitchDB.Controller.h"

#include <BaseForm.h>

#include <string>

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

// "Switch Database": pick a database file of the data folder (double click), restore a backup
// archive as a new file, or run a script on a listed file from the list's context menu.
class TfrmSwitchDB : public TBaseForm {
public:
  explicit TfrmSwitchDB(QWidget* owner, TSwitchDBServices services = {});

  // Shows the window modally; true with the chosen file and its newest table time stamp, false
  // with both empty.
  static bool Execute(std::string& dbPath, std::string& version, QWidget* owner = nullptr);

  TSwitchDBController& Controller() { return FController; }

  QListWidget* lbDatabases = nullptr;
  QLineEdit* edZipPath = nullptr;
  QToolButton* btnBrowse = nullptr;
  QPushButton* btnRestore = nullptr;
  QMenu* popList = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillList();
  void Run(const std::function<void()>& action);

  TSwitchDBController FController;
};

// The services of the real window: input box and file dialog over `owner`.
TSwitchDBServices SwitchDBDialogs(QWidget* owner);

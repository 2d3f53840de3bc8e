#pragma once

#include "CheckoutKeyboardHelp.h"

#include <BaseForm.h>

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;

// The keyboard help window ("Help Pos Key"): the typed checkout commands in a table, exportable as
// a PDF. The settings window embeds it. Enter and Escape close it when it runs modally.
class TfrmHelpPosKey : public TBaseForm {
public:
  // AKeys: the entries to show (LoadHelpKeys for the program's).
  TfrmHelpPosKey(QWidget* AOwner, std::vector<TPosHelpKey> AKeys);

  // Asks where to save the PDF, proposing a file name; empty for a cancel. The default is the
  // platform's save dialog.
  std::function<std::string(const std::string& AProposed)> SaveDialog;

  QTableWidget* Grid() const { return FGrid; }
  // Export: the save dialog, then the PDF; a cancel writes nothing. Errors are shown.
  void ExportClick();

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void AdjustHelpGrid();

  std::vector<TPosHelpKey> FKeys;
  QTableWidget* FGrid = nullptr;
  QPushButton* FExport = nullptr;
};

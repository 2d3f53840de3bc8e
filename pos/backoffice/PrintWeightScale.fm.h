#pragma once

#include "PrintWeightScale.Controller.h"

#include <BaseForm.h>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TDataGrid;

// "Print Weight Scale": the page that previews the weighing scale's item file, lets the user edit
// the custom columns per item, change the field map and the separator, and export the file. Empty
// services take the program's save dialog and field-map editor.
class TfrmWeightScale : public TBaseForm {
public:
  explicit TfrmWeightScale(QWidget* owner, TWeightScaleServices services = {});
  ~TfrmWeightScale() override;

  TWeightScaleController& Controller() { return FController; }
  // Rebuilds the preview and its grid columns (on show and after "Configure").
  void RebuildPreview();

  QComboBox* cbxSeparator = nullptr;
  QLineEdit* edtCustomSeparator = nullptr;
  QPushButton* btnConfigureFields = nullptr;
  QPushButton* btnExport = nullptr;
  QMenu* pmExportFormat = nullptr;
  QAction* miExportXls = nullptr;
  QAction* miExportXlsx = nullptr;
  QAction* miExportTxt = nullptr;
  QAction* miExportCsv = nullptr;
  TDataGrid* grItemWSList = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ShowSeparator();
  void SeparatorChanged(int index);
  void ExportClick();
  void Run(const std::function<void()>& action);

  TWeightScaleController FController;
  bool FLayoutRestored = false;
};

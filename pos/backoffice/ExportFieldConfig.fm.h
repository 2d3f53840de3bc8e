#pragma once

#include "ExportFieldConfig.Controller.h"

#include <BaseForm.h>

#include <memory>
#include <vector>

class QPushButton;
class QTableView;
class TExportFieldModel;

// "Configure Export Fields": the modal editor of the scale file's field map over its controller.
class TfrmExportFieldConfig : public TBaseForm {
public:
  TfrmExportFieldConfig(QWidget* owner, std::vector<TExportFieldDef> allFields, std::vector<TExportFieldDef> mappingDefs,
                        std::vector<TExportFieldRow> defaultRows);
  ~TfrmExportFieldConfig() override;

  // Shows the editor with the current rows; true on "Save" with the edited rows, false on
  // "Cancel" or closing with `resultRows` empty.
  static bool Execute(const std::vector<TExportFieldDef>& allFields, const std::vector<TExportFieldDef>& mappingDefs,
                      const std::vector<TExportFieldRow>& currentRows, const std::vector<TExportFieldRow>& defaultRows,
                      std::vector<TExportFieldRow>& resultRows, QWidget* owner = nullptr);

  TExportFieldConfigController& Controller() { return FController; }
  // Loads rows into the table and the grid.
  void LoadRows(const std::vector<TExportFieldRow>& rows);

  // Grid columns.
  enum : int { colNo, colExportField, colMappingField, colCustomValue, colActive };

  QPushButton* btnMoveUp = nullptr;
  QPushButton* btnMoveDown = nullptr;
  QPushButton* btnAppend = nullptr;
  QPushButton* btnDelete = nullptr;
  QTableView* lvExportFields = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnSave = nullptr;

  void done(int result) override;

private:
  void Refresh();
  void Run(const std::function<void()>& action);

  TExportFieldConfigController FController;
  std::unique_ptr<TExportFieldModel> FModel;
};

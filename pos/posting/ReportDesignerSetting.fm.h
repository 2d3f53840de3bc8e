#pragma once

#include "ReportDesignerSetting.Controller.h"

#include <BaseForm.h>

#include <memory>

class QLabel;
class QWidget;
class TDataGrid;

// The "Report Designer" page of the settings window's "Advanced" tab: the template list with the
// printer of each template. Registered by class name at start-up.
class TfrmReportDesignerSetting : public TBaseForm {
public:
  explicit TfrmReportDesignerSetting(QWidget* owner = nullptr, TReportDesignerSettingServices services = {});
  ~TfrmReportDesignerSetting() override;

  TReportDesignerSettingController& Controller() { return *FController; }
  TDataGrid* Grid() const { return FGrid; }
  QLabel* CountLabel() const { return FCount; }
  // The hidden "Delete", "Edit", "New", "Rename" and "Clone" buttons.
  QWidget* ButtonStrip() const { return FButtons; }
  void Reload();

  // The services of the program: CUPS printers, an input box, the report-type picker.
  static TReportDesignerSettingServices DefaultServices();

private:
  std::unique_ptr<TReportDesignerSettingController> FController;
  TDataGrid* FGrid = nullptr;
  QLabel* FCount = nullptr;
  QWidget* FButtons = nullptr;
};

// Registers the page under "TfrmReportDesignerSetting" for the settings window.
void RegisterReportDesignerSetting();

#pragma once

#include <BaseForm.h>

#include <functional>
#include <string>

class QLabel;
class TReportPreview;

// "Report Preview": the chosen sales-receipt or hold-bill template over sample data, for the
// receipt-printer settings. The template shown is the one the INI file names; the name given is
// only the caption, so the caller stores its choice first.
class TfrmReportPreview : public TBaseForm {
public:
  // Fills the preview control; the report service's by default.
  struct TServices {
    std::function<void(TReportPreview* preview)> PreviewReceipt;
    std::function<void(TReportPreview* preview)> PreviewHoldBill;
  };

  explicit TfrmReportPreview(QWidget* owner = nullptr, TServices services = DefaultServices());

  void PreviewSalesReceipt(const std::string& templateName);
  void PreviewHoldBill(const std::string& templateName);

  QLabel* TitleLabel() const { return FTitle; }
  QLabel* TemplateLabel() const { return FTemplate; }
  TReportPreview* Preview() const { return FPreview; }
  static TServices DefaultServices();

private:
  // Calls the procedure, then shows the title and template name.
  void ExecuteFrxPreview(const std::string& title, const std::string& templateName,
                         const std::function<void(TReportPreview*)>& preview);

  TServices FServices;
  QLabel* FTitle = nullptr;
  QLabel* FTemplate = nullptr;
  TReportPreview* FPreview = nullptr;
};

/*
 * Shows a report preview under a bar with a title and a template name. Both public preview methods
 * go through ExecuteFrxPreview, which hands the preview control to one of the injected functions
 * and then sets the two labels.
 */
#include "TemplatePreview.fm.h"

#include "ReportServiceInterface.h"

#include <ReportPreview.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmReportPreview::TServices TfrmReportPreview::DefaultServices() {
  // The report service is asked for when a preview runs, not when the window is constructed.
  return {[](TReportPreview* preview) { ReportService().PreviewReceipt(preview); },
          [](TReportPreview* preview) { ReportService().PreviewHoldBill(preview); }};
}

TfrmReportPreview::TfrmReportPreview(QWidget* owner, TServices services) : TBaseForm(owner), FServices(std::move(services)) {
  setWindowTitle("Report Preview");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  FTitle = new QLabel;
  FTitle->setStyleSheet("font-weight: bold;");
  // Plain text keeps Qt from reading a name that contains markup as rich text.
  FTitle->setTextFormat(Qt::PlainText);
  FTemplate = new QLabel;
  FTemplate->setTextFormat(Qt::PlainText);
  bar->addWidget(FTitle);
  bar->addStretch();
  bar->addWidget(FTemplate);
  layout->addLayout(bar);
  FPreview = new TReportPreview;
  layout->addWidget(FPreview, 1);
  resize(480, 640);
}

void TfrmReportPreview::ExecuteFrxPreview(const std::string& title, const std::string& templateName,
                                          const std::function<void(TReportPreview*)>& preview) {
  // The labels follow the fill, so an exception from it leaves the old captions. An empty function
  // skips the fill but still changes them.
  if (preview) preview(FPreview);
  FTitle->setText(QString::fromStdString(title));
  FTemplate->setText(QString::fromStdString(templateName));
}

void TfrmReportPreview::PreviewSalesReceipt(const std::string& templateName) {
  ExecuteFrxPreview("Preview - Sales Receipt", templateName, FServices.PreviewReceipt);
}

void TfrmReportPreview::PreviewHoldBill(const std::string& templateName) {
  ExecuteFrxPreview("Preview - Hold Bill Receipt", templateName, FServices.PreviewHoldBill);
}

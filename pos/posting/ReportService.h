#pragma once

#include "ReportServiceInterface.h"

#include <memory>

class ISpooler;
class TPrinterService;
class TReportDataSetManager;
class TReportRunner;
class TReportSettings;
class TTemplateLoader;
struct TReportRunnerServices;

// The one door for every receipt, slip, closing report and label sheet: reads the chosen template
// of each kind (repairing a key that names a missing template), prepares its datasets and has the
// runner print, preview or export it. Four reports keep their last run: receipts and hold-bill
// slips, labels, counter slips and closing reports, and every PDF export. UI thread only;
// operations must not overlap.
class TReportService : public IReportService {
public:
  // The spooler must outlive the service.
  TReportService(ISpooler& spooler, TReportRunnerServices runnerServices);
  ~TReportService() override;

  // The process's service as set by SetReportService; made over the printer system on first use
  // when none was set.
  static IReportService& Instance();

  std::string GetDefaultPrinter() override;
  std::string GetSelectedSalesTemplate();
  std::string GetSelectedHoldBillTemplate();
  std::string GetSelectedBarcodeTemplate();
  std::string GetSelectedOpenCounterTemplate();
  std::string GetSelectedCashInOutTemplate();
  std::string GetSelectedCloseCounterTemplateById();
  std::string GetSelectedCloseCounterTemplateByDate();
  void KickCashDrawer(const std::string& printer) override;

  void PrintReceipt(const std::string& docNo, bool preview, const std::string& manualTemplate) override;
  // A highest PRINTPCS of 0 prints nothing; the drawer still opens once when a payment method of
  // the sale kicks it, since the cashier needs the drawer for the change either way.
  void PrintSaleReceipt(const std::string& docNo) override;
  void PrintHoldBill(const std::string& docNo) override;
  void PrintOpenCounter(std::int64_t counterId) override;
  void PrintCashInOut(std::int64_t counterId) override;
  void PrintCloseCounterById(std::int64_t counterId) override;
  void PrintCloseCounterByDate(TDateTime from, TDateTime to) override;
  void PrintBarcodes(const std::string& printer) override;

  // Into the given preview control (the preview window when null), over sample data.
  void PreviewReceipt(TReportPreview* preview) override;
  void PreviewHoldBill(TReportPreview* preview) override;
  void PreviewCloseCounterById(TReportPreview* preview, std::int64_t counterId) override;
  void PreviewCloseCounterByDate(TReportPreview* preview, TDateTime from, TDateTime to) override;
  void PreviewBarcodes(TReportPreview* preview) override;

  // Sample receipt and hold-bill slip, for the test e-mail of the printer settings.
  std::string ExportReceiptToPDF() override;
  std::string ExportHoldBillToPDF() override;
  std::string ExportCloseCounterByIdToPDF(std::int64_t counterId) override;
  std::string ExportCloseCounterByDateToPDF(TDateTime from, TDateTime to) override;
  // One file per id, in the order of the ids, named "Close_Counter_<id>_...".
  std::vector<std::string> ExportCloseCounterByIdsToPDF(const std::vector<std::int64_t>& counterIds) override;
  std::string ExportReceiptToEIVPDF(const std::string& docNo, TReport*& prepared) override;

  // A new, open, empty label dataset (see CreateEmptyBarcodeDataset); the caller owns it.
  std::unique_ptr<TMemDataSet> CreateEmptyBarcodeDataset();
  void SetBarcodeDataset(TMemDataSet* labels) override;

  TReportDataSetManager& DataSets() { return *FDataSets; }

private:
  void DoPrintReceipt(const std::string& docNo, bool preview, const std::string& manualTemplate, int copies, bool kickDrawer);

  std::unique_ptr<TReport> FReceiptReport;
  std::unique_ptr<TReport> FLabelReport;
  std::unique_ptr<TReport> FCounterReport;
  std::unique_ptr<TReport> FExportReport;
  std::unique_ptr<TReportDataSetManager> FDataSets;
  std::unique_ptr<TReportSettings> FSettings;
  std::unique_ptr<TPrinterService> FPrinterService;
  std::unique_ptr<TTemplateLoader> FLoader;
  std::unique_ptr<TReportRunner> FRunner;
};

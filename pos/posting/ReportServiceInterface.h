#pragma once

#include <DateTime.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMemDataSet;
class TReport;
class TReportPreview;

// What the other subsystems ask of the report service: receipts, slips, closing reports and labels
// printed, previewed or exported to PDF, and the cash drawer opened. The program sets one
// instance at start-up (SetReportService); tests replace it. Every call runs on the UI thread and
// is synchronous; errors of the data, the template and the printer system reach the caller,
// except a printer that is not installed, which shows its warning and prints nothing.
class IReportService {
public:
  virtual ~IReportService() = default;

  // The receipt of a finished sale: as many copies as the highest PRINTPCS among its payment
  // methods (1 when none is set), each followed by a drawer kick when one of them kicks the drawer.
  virtual void PrintSaleReceipt(const std::string& docNo) = 0;
  // One receipt of docNo (the sample receipt when empty), on manualTemplate when not empty; with
  // preview set it opens the preview window instead of printing.
  virtual void PrintReceipt(const std::string& docNo, bool preview, const std::string& manualTemplate) = 0;
  // The slip of a held bill (the sample when docNo is empty).
  virtual void PrintHoldBill(const std::string& docNo) = 0;
  virtual void PrintOpenCounter(std::int64_t counterId) = 0;
  virtual void PrintCashInOut(std::int64_t counterId) = 0;
  virtual void PrintCloseCounterById(std::int64_t counterId) = 0;
  virtual void PrintCloseCounterByDate(TDateTime from, TDateTime to) = 0;
  virtual void PreviewCloseCounterById(TReportPreview* preview, std::int64_t counterId) = 0;
  virtual void PreviewCloseCounterByDate(TReportPreview* preview, TDateTime from, TDateTime to) = 0;
  // PDF files in the user's private report folder; each returns the file's full path.
  virtual std::string ExportCloseCounterByIdToPDF(std::int64_t counterId) = 0;
  virtual std::string ExportCloseCounterByDateToPDF(TDateTime from, TDateTime to) = 0;
  virtual std::vector<std::string> ExportCloseCounterByIdsToPDF(const std::vector<std::int64_t>& counterIds) = 0;
  // The receipt of docNo without the request link, as "EIV_<docNo>.pdf"; prepared is the report
  // holding its pages (owned by the service, valid until its next export).
  virtual std::string ExportReceiptToEIVPDF(const std::string& docNo, TReport*& prepared) = 0;
  // The drawer-kick command to the printer (nothing for the PDF printer).
  virtual void KickCashDrawer(const std::string& printer) = 0;
  virtual std::string GetDefaultPrinter() = 0;

  // The receipt-printer settings: the chosen receipt and hold-bill templates over sample data,
  // into the given preview control, and as PDF files for a test e-mail.
  virtual void PreviewReceipt(TReportPreview* preview) = 0;
  virtual void PreviewHoldBill(TReportPreview* preview) = 0;
  virtual std::string ExportReceiptToPDF() = 0;
  virtual std::string ExportHoldBillToPDF() = 0;

  // Labels: the rows given to SetBarcodeDataset (kept alive by the caller) print or preview next.
  virtual void SetBarcodeDataset(TMemDataSet* labels) = 0;
  // On printer when not empty, else on the label template's printer.
  virtual void PrintBarcodes(const std::string& printer) = 0;
  virtual void PreviewBarcodes(TReportPreview* preview) = 0;
};

// The program's report service; throws std::logic_error when none was set.
IReportService& ReportService();
void SetReportService(std::shared_ptr<IReportService> service);

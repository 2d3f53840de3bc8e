#pragma once

#include <PreparedPages.h>

#include <functional>
#include <string>

class TDataSetManager;
class TPrinterService;
class TReport;
class TReportPreview;
class TReportSettings;
class TTemplateLoader;

// What a caller's data step does: fills and enables the named report datasets of the run.
using TDataPrepareProc = std::function<void()>;

// What the runner asks of the outside, replaced in tests.
struct TReportRunnerServices {
  // Waits on the calling thread between a printed copy and the raw commands.
  std::function<void(int milliseconds)> Sleep;
  // Shows pages in the report's own preview window and returns when it is closed.
  std::function<void(const TPreparedPages& pages, const std::string& title)> ShowPreviewWindow;
  // The user's private folder for exported PDFs; made 0700 when missing, refused when it is a
  // link or not the user's own.
  std::string PdfFolder;
};

// The default services: a real sleep, the preview window, and "kassora-reports-<uid>" in the
// user's temporary folder (TMPDIR, else /tmp).
TReportRunnerServices DefaultReportRunnerServices();

// Print, preview and PDF export of a template over the data of one run. Every run loads the
// template afresh into the caller's report, calls the data step, binds the datasets (the
// template's script "Setup" first) and prepares the pages. UI thread only; runs do not overlap.
// Errors of the data step, the script, the engine and the spooler pass to the caller.
class TReportRunner {
public:
  TReportRunner(TReportSettings& settings, TPrinterService& printerService, TTemplateLoader& loader,
                TDataSetManager& dataSetManager, TReportRunnerServices services = DefaultReportRunnerServices());

  // Prints `copies` copies on the template's printer, or on manualPrinter when it is not empty.
  // A printer that is not installed shows "Printer "<name>" was not found. Please check your
  // printer settings." and prints nothing. On a receipt printer each copy is followed by a 100 ms
  // wait, the drawer kick when asked and the paper cut; the PDF printer gets sheet paper instead
  // of a roll and no raw commands.
  void Print(const std::string& templateName, TReport& report, const TDataPrepareProc& prepare, int copies,
             const std::string& manualPrinter, bool kickDrawer);
  // Shows the prepared report in `preview`, or in the preview window when it is null.
  void Preview(const std::string& templateName, TReport& report, TReportPreview* preview, const TDataPrepareProc& prepare);
  // Writes "<kind>_<terminal>_<yyyymmdd_hhnnss_zzz>.pdf" into the PDF folder; returns its path.
  std::string ExportToPDF(const std::string& templateName, TReport& report, const TDataPrepareProc& prepare,
                          const std::string& kind);
  // The sales template over the sales data of docNo without the request link, written as
  // "EIV_<docNo>.pdf" ("/" and "\" as "_"), replacing an older file; prepared is the report, still
  // holding its pages. Returns the path.
  std::string ExportReceiptToEIVPDF(const std::string& docNo, TReport& report, TReport*& prepared);

  // The binding step of every run (also used by the report service's own runs).
  void BindDataSets(TReport& report);

private:
  std::string WritePdf(const TReport& report, const std::string& fileName);

  TReportSettings& FSettings;
  TPrinterService& FPrinterService;
  TTemplateLoader& FLoader;
  TDataSetManager& FDataSetManager;
  TReportRunnerServices FServices;
};

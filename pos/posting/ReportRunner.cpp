/*
 * Turns a report template and a run's data into prepared pages, then sends them to a printer, a
 * preview or a PDF file. The print, preview and export methods follow one order: load the
 * template, fill the data, call BindDataSets, prepare the pages. The order matters because the
 * template's script may query the filled data, and the pages are built from whatever is bound by
 * then. The report belongs to the caller and carries all state between the steps, so its pages are
 * still there after a run.
 */
#include "ReportRunner.h"

#include "DataSetManager.h"
#include "PrinterService.h"
#include "ReportScriptFunctions.h"
#include "ReportSettings.h"
#include "TemplateLoader.h"

#include <AppSession.h>
#include <CupsSpooler.h>
#include <PdfExport.h>
#include <PosDialogs.h>
#include <Report.h>
#include <ReportPreview.h>
#include <ReportPreviewWindow.fm.h>

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {
// Marks datasets that a script created through AddDataSet. The script functions stamp the same
// number from their own constant, so both must change together or BindDataSets stops recognising
// those datasets.
constexpr int ScriptDataSetTag = 99;
constexpr double SheetHeightMm = 297;  // A4
}  // namespace

TReportRunnerServices DefaultReportRunnerServices() {
  TReportRunnerServices services;
  services.Sleep = [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
  services.ShowPreviewWindow = [](const TPreparedPages& pages, const std::string& title) {
    TfrmReportPreviewWindow::Execute(pages, QString::fromStdString(title));
  };
  // An empty TMPDIR counts as unset. The user id keeps users of one machine apart: uid 1000
  // without TMPDIR gives "/tmp/kassora-reports-1000".
  const char* temp = std::getenv("TMPDIR");
  services.PdfFolder = std::string(temp && *temp ? temp : "/tmp") + "/kassora-reports-" + std::to_string(getuid());
  return services;
}

TReportRunner::TReportRunner(TReportSettings& settings, TPrinterService& printerService, TTemplateLoader& loader,
                             TDataSetManager& dataSetManager, TReportRunnerServices services)
    : FSettings(settings), FPrinterService(printerService), FLoader(loader), FDataSetManager(dataSetManager),
      FServices(std::move(services)) {}

void TReportRunner::BindDataSets(TReport& report) {
  // A copy taken before "Setup" runs, so both loops walk the same datasets even if the script adds
  // more through AddDataSet.
  const std::vector<TReportDataSet*> own = report.TemplateDataSets();
  for (TReportDataSet* dataSet : own)
    if (dataSet->Tag == ScriptDataSetTag) {
      // DataSet points into OwnedData, so both are cleared together. Rows from an earlier run must
      // not reach this one, and the dataset stays disabled unless "Setup" loads it again.
      dataSet->DataSet = nullptr;
      dataSet->OwnedData.reset();
      dataSet->Enabled = false;
    }
  // Must precede "Setup", whose code refers to the template's datasets by these variable names.
  ExposeTemplateDataSets(report);
  if (report.HasScriptProcedure("Setup")) report.RunScriptProcedure("Setup");
  FDataSetManager.RegisterDatasetsToReport(report);
  std::vector<TReportDataSet*>& list = report.DataSets();
  for (TReportDataSet* dataSet : own)
    if (dataSet->Tag == ScriptDataSetTag && dataSet->DataSet) {
      // The pointer was cleared above, so data here was loaded during this run.
      dataSet->Enabled = true;
      // AddDataSet may have listed it already; the search prevents a second entry.
      if (std::find(list.begin(), list.end(), dataSet) == list.end()) list.push_back(dataSet);
    }
  // No report designer is built in, so there is nothing to refresh.
}

void TReportRunner::Print(const std::string& templateName, TReport& report, const TDataPrepareProc& prepare, int copies,
                          const std::string& manualPrinter, bool kickDrawer) {
  FLoader.Load(templateName, report);
  FLoader.ConfigurePrinter(report);
  // Comes after ConfigurePrinter so that the caller's choice wins over the template's printer.
  if (!manualPrinter.empty()) report.PrintOptions().PrinterName = manualPrinter;
  if (prepare) prepare();
  BindDataSets(report);
  report.PrintOptions().ShowDialog = false;
  // The check comes after the data step and the script, so both have run even when the printer
  // turns out to be missing.
  const std::string printer = report.PrintOptions().PrinterName;
  if (!FPrinterService.IsValidPrinter(printer)) {
    PosMessageDlg("Printer \"" + printer + "\" was not found. Please check your printer settings.", mtWarning, mbOK);
    return;
  }
  const bool pdf = TPrinterService::IsPdfPrinter(printer);
  if (pdf)
    // Sheets instead of a roll: a long receipt continues on the next sheet instead of being cut.
    for (auto& page : report.Pages())
      if (page->EndlessHeight) {
        // Only endless pages change, and the change stays in the caller's report after printing.
        page->EndlessHeight = false;
        page->PaperHeight = SheetHeightMm;
      }
  for (int copy = 1; copy <= copies; ++copy) {
    // The pages are prepared anew for each copy and sent as a separate print call; zero or
    // negative copies print nothing.
    report.PrepareReport();
    FPrinterService.PrintPages(printer, report.PreparedPages(), templateName);
    if (pdf) continue;
    FServices.Sleep(100);
    if (kickDrawer) FPrinterService.KickDrawer(printer);
    FPrinterService.CutPaper(printer);
  }
}

void TReportRunner::Preview(const std::string& templateName, TReport& report, TReportPreview* preview,
                            const TDataPrepareProc& prepare) {
  // Unlike Print, no printer is configured or checked, so a preview works without an installed
  // printer.
  FLoader.Load(templateName, report);
  if (prepare) prepare();
  BindDataSets(report);
  report.PrepareReport();
  if (preview)
    preview->SetPages(report.PreparedPages());
  else
    FServices.ShowPreviewWindow(report.PreparedPages(), templateName);
}

std::string TReportRunner::WritePdf(const TReport& report, const std::string& fileName) {
  // Must come before the export, which writes into this folder. The file name is appended
  // unchanged, so callers replace path separators first.
  EnsurePrivateFolder(FServices.PdfFolder);
  const std::string path = FServices.PdfFolder + "/" + fileName;
  ExportPreparedPagesToPdf(report.PreparedPages(), path, report.TemplateName());
  return path;
}

std::string TReportRunner::ExportToPDF(const std::string& templateName, TReport& report, const TDataPrepareProc& prepare,
                                       const std::string& kind) {
  FLoader.Load(templateName, report);
  if (prepare) prepare();
  BindDataSets(report);
  report.PrepareReport();
  // Local time down to the millisecond keeps successive exports apart: 14:07:09.042 ends the stamp
  // with "140709_042".
  const std::string stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz").toStdString();
  std::string name = kind + "_" + TAppSession::TerminalCode + "_" + stamp + ".pdf";
  // A slash in the kind or terminal code would otherwise be read as a folder: terminal "A/1"
  // becomes "A_1".
  std::replace(name.begin(), name.end(), '/', '_');
  return WritePdf(report, name);
}

std::string TReportRunner::ExportReceiptToEIVPDF(const std::string& docNo, TReport& report, TReport*& prepared) {
  FLoader.Load(FSettings.SalesTemplate(), report);
  FDataSetManager.PrepareSalesData(docNo, false);
  BindDataSets(report);
  report.PrepareReport();
  std::string name = docNo;
  // Document numbers may contain separators: "S/24\7" is written as "EIV_S_24_7.pdf".
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\\', '_');
  const std::string path = WritePdf(report, "EIV_" + name + ".pdf");
  // Set only once the file is written, so an exception leaves the caller's pointer as it was.
  prepared = &report;
  return path;
}

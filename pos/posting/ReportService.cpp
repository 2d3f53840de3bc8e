/*
 * Runs every receipt, slip, closing report and label sheet through one pattern: read the template
 * name of the kind from the settings, then hand it to the runner with one of four long-lived
 * reports and a callback that fills the datasets. The runner gets the callback instead of finished
 * data, so no dataset is prepared here before its call. Labels pass no callback, because their
 * rows must have been set beforehand. The process-wide service pointer is shared by ReportService,
 * SetReportService and Instance, which differ in what they do when it is empty.
 */
#include "ReportService.h"

#include "PrinterService.h"
#include "ReportDataSetManager.h"
#include "ReportRunner.h"
#include "ReportScriptFunctions.h"
#include "ReportSettings.h"
#include "TemplateLoader.h"
#include "dmReport.h"

#include <AppConfig.h>
#include <CupsSpooler.h>
#include <MemDataSet.h>
#include <Report.h>

#include <stdexcept>

namespace {

// A static inside a function is made on first use, so a call during start-up of another source
// file still finds a constructed, empty pointer.
std::shared_ptr<IReportService>& CurrentService() {
  static std::shared_ptr<IReportService> service;
  return service;
}

// The script functions are registered before any template is loaded into the report, so a
// template's script finds them from its first run.
std::unique_ptr<TReport> NewReport() {
  auto report = std::make_unique<TReport>();
  RegisterReportScriptFunctions(*report);
  return report;
}

}  // namespace

// Throws instead of making a service, unlike TReportService::Instance. The reference is good only
// while this service stays set, so don't keep it across a SetReportService call.
IReportService& ReportService() {
  if (!CurrentService()) throw std::logic_error("The report service is not set.");
  return *CurrentService();
}

// Replaces the current service and drops this holder's share of the old one, which is destroyed if
// nobody else shares it. Passing null empties the holder, after which ReportService throws.
void SetReportService(std::shared_ptr<IReportService> service) { CurrentService() = std::move(service); }

IReportService& TReportService::Instance() {
  if (!CurrentService()) {
    // Without a service set at start-up: the printer system, PDFs in the user's "PDF" folder.
    static TCupsSpooler spooler(GetAppDataFolder() + "/PDF");
    // Stored through the same holder, so later calls of ReportService return this service too. The
    // spooler is static because the service keeps a reference to it beyond this call.
    SetReportService(std::make_shared<TReportService>(spooler, DefaultReportRunnerServices()));
  }
  return *CurrentService();
}

// Members are initialised in the order the header declares them, not in the order written here.
// The later parts dereference the earlier ones: the printer service needs the settings, and the
// runner needs the settings, printer service, loader and datasets. Moving FRunner or FSettings in
// the header could therefore dereference a pointer that is not yet set.
TReportService::TReportService(ISpooler& spooler, TReportRunnerServices runnerServices)
    : FReceiptReport(NewReport()),
      FLabelReport(NewReport()),
      FCounterReport(NewReport()),
      FExportReport(NewReport()),
      FDataSets(std::make_unique<TReportDataSetManager>()),
      FSettings(std::make_unique<TReportSettings>(spooler)),
      FPrinterService(std::make_unique<TPrinterService>(*FSettings, spooler)),
      FLoader(std::make_unique<TTemplateLoader>(*FSettings)),
      FRunner(std::make_unique<TReportRunner>(*FSettings, *FPrinterService, *FLoader, *FDataSets, std::move(runnerServices))) {}

// Each part is released before the parts it was made over.
TReportService::~TReportService() {
  // The runner goes first because it was made over four of the other parts, and the settings go
  // after the loader and printer service that were made over them.
  FRunner.reset();
  FLoader.reset();
  FPrinterService.reset();
  FSettings.reset();
  FDataSets.reset();
  FExportReport.reset();
  FCounterReport.reset();
  FLabelReport.reset();
  FReceiptReport.reset();
}

// These getters can write as well as read: a missing key gets its default, and a template key
// naming a missing template is reset.
std::string TReportService::GetDefaultPrinter() { return FSettings->DefaultPrinter(); }
std::string TReportService::GetSelectedSalesTemplate() { return FSettings->SalesTemplate(); }
std::string TReportService::GetSelectedHoldBillTemplate() { return FSettings->HoldBillTemplate(); }
std::string TReportService::GetSelectedBarcodeTemplate() { return FSettings->BarcodeTemplate(); }
std::string TReportService::GetSelectedOpenCounterTemplate() { return FSettings->OpenCounterTemplate(); }
std::string TReportService::GetSelectedCashInOutTemplate() { return FSettings->CashInOutTemplate(); }
std::string TReportService::GetSelectedCloseCounterTemplateById() { return FSettings->CloseCounterByIdTemplate(); }
std::string TReportService::GetSelectedCloseCounterTemplateByDate() { return FSettings->CloseCounterByDateTemplate(); }

void TReportService::KickCashDrawer(const std::string& printer) { FPrinterService->KickDrawer(printer); }

// Shared path of PrintReceipt and PrintSaleReceipt. An empty docNo selects the sample data, and a
// non-empty manualTemplate wins over the configured one for this run without changing the setting.
// The copies and kickDrawer arguments matter only when printing.
void TReportService::DoPrintReceipt(const std::string& docNo, bool preview, const std::string& manualTemplate, int copies,
                                    bool kickDrawer) {
  // The callback holds its own copy of docNo, so it does not depend on the caller's string.
  auto prepare = [this, docNo] {
    if (docNo.empty()) FDataSets->PrepareSalesTestData();
    else FDataSets->PrepareSalesData(docNo, true);
  };
  // Read even when a manual template replaces it, so that a key naming a missing template is repaired.
  std::string templateName = FSettings->SalesTemplate();
  if (!manualTemplate.empty()) templateName = manualTemplate;
  // The null preview control asks for the preview window; the empty printer name on the print path
  // leaves the choice to the template.
  if (preview) FRunner->Preview(templateName, *FReceiptReport, nullptr, prepare);
  else FRunner->Print(templateName, *FReceiptReport, prepare, copies, "", kickDrawer);
}

// One copy and no drawer kick, so printing a receipt again does not open the drawer.
void TReportService::PrintReceipt(const std::string& docNo, bool preview, const std::string& manualTemplate) {
  DoPrintReceipt(docNo, preview, manualTemplate, 1, false);
}

// Both answers come from the payments of the sale. With 2 copies and a kicking method, the runner
// prints 2 and handles the kick; with 0 copies and a kicking method, only the drawer opens; with 0
// copies and none, nothing happens.
void TReportService::PrintSaleReceipt(const std::string& docNo) {
  const int copies = TdmReport::GetReceiptCopies(docNo);
  const bool kick = TdmReport::HasKickDrawerPayment(docNo);
  if (copies > 0) {
    DoPrintReceipt(docNo, false, "", copies, kick);
    return;
  }
  if (!kick) return;
  // No print run takes place here, so the template is loaded just to learn which printer the
  // drawer hangs on. This replaces what FReceiptReport held from its last run. The printer name is
  // read after ConfigurePrinter, which works on the same report.
  FLoader->Load(FSettings->SalesTemplate(), *FReceiptReport);
  FLoader->ConfigurePrinter(*FReceiptReport);
  const std::string printer = FReceiptReport->PrintOptions().PrinterName;
  // A printer that fails the check is passed over silently, so the sale goes on without an opened
  // drawer.
  if (FPrinterService->IsValidPrinter(printer)) FPrinterService->KickDrawer(printer);
}

// Shares FReceiptReport with the receipts, so a slip replaces the last receipt held there.
void TReportService::PrintHoldBill(const std::string& docNo) {
  FRunner->Print(FSettings->HoldBillTemplate(), *FReceiptReport, [this, docNo] {
    if (docNo.empty()) FDataSets->PrepareHoldBillTestData();
    else FDataSets->PrepareHoldBillData(docNo);
  }, 1, "", false);
}

void TReportService::PrintOpenCounter(std::int64_t counterId) {
  FRunner->Print(FSettings->OpenCounterTemplate(), *FCounterReport, [this, counterId] { FDataSets->PrepareOpenCounterData(counterId); },
                 1, "", false);
}

void TReportService::PrintCashInOut(std::int64_t counterId) {
  FRunner->Print(FSettings->CashInOutTemplate(), *FCounterReport, [this, counterId] { FDataSets->PrepareCashInOutData(counterId); },
                 1, "", false);
}

// The per-counter and per-date reports differ in both template key and prepare call; change the
// two together, since each template is laid out for its own data.
void TReportService::PrintCloseCounterById(std::int64_t counterId) {
  FRunner->Print(FSettings->CloseCounterByIdTemplate(), *FCounterReport,
                 [this, counterId] { FDataSets->PrepareCloseCounterDataById(counterId); }, 1, "", false);
}

void TReportService::PrintCloseCounterByDate(TDateTime from, TDateTime to) {
  FRunner->Print(FSettings->CloseCounterByDateTemplate(), *FCounterReport,
                 [this, from, to] { FDataSets->PrepareCloseCounterDataByDate(from, to); }, 1, "", false);
}

// No prepare callback: the rows are those of the last SetBarcodeDataset call, which has to come
// first.
void TReportService::PrintBarcodes(const std::string& printer) {
  FRunner->Print(FSettings->BarcodeTemplate(), *FLabelReport, nullptr, 1, printer, false);
}

void TReportService::PreviewReceipt(TReportPreview* preview) {
  FRunner->Preview(FSettings->SalesTemplate(), *FReceiptReport, preview, [this] { FDataSets->PrepareSalesTestData(); });
}

void TReportService::PreviewHoldBill(TReportPreview* preview) {
  FRunner->Preview(FSettings->HoldBillTemplate(), *FReceiptReport, preview, [this] { FDataSets->PrepareHoldBillTestData(); });
}

// Shows the data of the given counter, not a sample, and replaces the last run in FCounterReport.
void TReportService::PreviewCloseCounterById(TReportPreview* preview, std::int64_t counterId) {
  FRunner->Preview(FSettings->CloseCounterByIdTemplate(), *FCounterReport, preview,
                   [this, counterId] { FDataSets->PrepareCloseCounterDataById(counterId); });
}

void TReportService::PreviewCloseCounterByDate(TReportPreview* preview, TDateTime from, TDateTime to) {
  FRunner->Preview(FSettings->CloseCounterByDateTemplate(), *FCounterReport, preview,
                   [this, from, to] { FDataSets->PrepareCloseCounterDataByDate(from, to); });
}

void TReportService::PreviewBarcodes(TReportPreview* preview) {
  FRunner->Preview(FSettings->BarcodeTemplate(), *FLabelReport, preview, nullptr);
}

// Exports use FExportReport, so they leave the last printed or previewed receipt in FReceiptReport
// untouched.
std::string TReportService::ExportReceiptToPDF() {
  return FRunner->ExportToPDF(FSettings->SalesTemplate(), *FExportReport, [this] { FDataSets->PrepareSalesTestData(); },
                              "Sales Receipt");
}

std::string TReportService::ExportHoldBillToPDF() {
  return FRunner->ExportToPDF(FSettings->HoldBillTemplate(), *FExportReport, [this] { FDataSets->PrepareHoldBillTestData(); },
                              "HoldBill Receipt");
}

std::string TReportService::ExportCloseCounterByIdToPDF(std::int64_t counterId) {
  return FRunner->ExportToPDF(FSettings->CloseCounterByIdTemplate(), *FExportReport,
                              [this, counterId] { FDataSets->PrepareCloseCounterDataById(counterId); }, "Close Counter");
}

std::string TReportService::ExportCloseCounterByDateToPDF(TDateTime from, TDateTime to) {
  return FRunner->ExportToPDF(FSettings->CloseCounterByDateTemplate(), *FExportReport,
                              [this, from, to] { FDataSets->PrepareCloseCounterDataByDate(from, to); }, "Close Counter");
}

// Ids 12 and 15 give files named from "Close_Counter_12" and "Close_Counter_15". They are exported
// one after another on the same report, so FExportReport ends up holding the last one. An
// exception stops the loop and no paths are returned, though files of earlier ids may already be
// written. An empty list returns an empty list.
std::vector<std::string> TReportService::ExportCloseCounterByIdsToPDF(const std::vector<std::int64_t>& counterIds) {
  std::vector<std::string> paths;
  paths.reserve(counterIds.size());
  for (const std::int64_t counterId : counterIds)
    paths.push_back(FRunner->ExportToPDF(FSettings->CloseCounterByIdTemplate(), *FExportReport,
                                         [this, counterId] { FDataSets->PrepareCloseCounterDataById(counterId); },
                                         "Close_Counter_" + std::to_string(counterId)));
  return paths;
}

// Passes no template name; the runner picks it. The pages stay in FExportReport, so any other
// export overwrites what prepared points to.
std::string TReportService::ExportReceiptToEIVPDF(const std::string& docNo, TReport*& prepared) {
  return FRunner->ExportReceiptToEIVPDF(docNo, *FExportReport, prepared);
}

// The leading "::" picks the free function. Without it the name would resolve to this member,
// which would call itself forever.
std::unique_ptr<TMemDataSet> TReportService::CreateEmptyBarcodeDataset() { return ::CreateEmptyBarcodeDataset(); }

void TReportService::SetBarcodeDataset(TMemDataSet* labels) { FDataSets->PrepareBarcodeData(labels); }

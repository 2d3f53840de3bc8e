/*
 * Gathers the data behind each kind of printed report. A Prepare method has the builder produce
 * the datasets that report needs and then applies the matching configuration to the registry,
 * which relies on the builder's results; that is why the configuration comes last.
 * RegisterDatasetsToReport hands the registry's datasets to a report. Builder and registry are
 * shared by all these methods.
 */
#include "ReportDataSetManager.h"

#include <MemDataSet.h>

// Members are initialised in the order of their declaration, so FBuilder must be declared before
// FRegistry, which is given the object it points to.
TReportDataSetManager::TReportDataSetManager()
    : FBuilder(std::make_unique<TReportQueryBuilder>()),
      FRegistry(std::make_unique<TReportDatasetRegistry>(*FBuilder)) {}

// The registry reads the builder's results, so it goes first.
TReportDataSetManager::~TReportDataSetManager() {
  FRegistry.reset();
  FBuilder.reset();
}

void TReportDataSetManager::RegisterDatasetsToReport(TReport& report) { FRegistry->RegisterTo(report); }

// The part shared by the reports here except barcode labels, which need only the options.
void TReportDataSetManager::BuildCommon() {
  FBuilder->BuildOption();
  FBuilder->BuildProfile();
  FBuilder->BuildLocation();
}

void TReportDataSetManager::PrepareSalesData(const std::string& docNo, bool eivRequestLink) {
  BuildCommon();
  FBuilder->BuildMain(docNo, eivRequestLink);
  FBuilder->BuildDocumentDetail(docNo);
  FBuilder->BuildPayment(docNo);
  FRegistry->ApplyConfig(TTemplateDatasetConfig::Sales());
}

void TReportDataSetManager::PrepareHoldBillData(const std::string& docNo) {
  BuildCommon();
  // A held bill passes true for the link argument, where a sale leaves it to the caller, and
  // builds no payments.
  FBuilder->BuildMain(docNo, true);
  FBuilder->BuildDocumentDetail(docNo);
  FRegistry->ApplyConfig(TTemplateDatasetConfig::HoldBill());
}

void TReportDataSetManager::PrepareSalesTestData() {
  BuildCommon();
  // Both test methods use the same sample receipt; only the configuration applied afterwards
  // differs.
  FBuilder->BuildReceiptTestData();
  FRegistry->ApplyConfig(TTemplateDatasetConfig::Sales());
}

void TReportDataSetManager::PrepareHoldBillTestData() {
  BuildCommon();
  FBuilder->BuildReceiptTestData();
  FRegistry->ApplyConfig(TTemplateDatasetConfig::HoldBill());
}

void TReportDataSetManager::PrepareBarcodeData(TMemDataSet* labels) {
  // The label rows come from the caller rather than the builder and are set before the
  // configuration is applied.
  FRegistry->SetBarcodeData(labels);
  FBuilder->BuildOption();
  FRegistry->ApplyConfig(TTemplateDatasetConfig::Barcode_());
}

void TReportDataSetManager::PrepareCashInOutData(std::int64_t counterId) {
  BuildCommon();
  FBuilder->BuildCashFlow(counterId);
  FRegistry->ApplyConfig(TTemplateDatasetConfig::CashInOut());
}

void TReportDataSetManager::PrepareOpenCounterData(std::int64_t counterId) {
  BuildCommon();
  FBuilder->BuildCtrLogById(counterId);
  FRegistry->ApplyConfig(TTemplateDatasetConfig::OpenCounter());
}

void TReportDataSetManager::PrepareCloseCounterDataById(std::int64_t counterId) {
  BuildCommon();
  FBuilder->BuildCtrLogById(counterId);
  FBuilder->BuildCtrPaymentById(counterId);
  FBuilder->BuildCashDetailById(counterId);
  FBuilder->BuildSummaryById(counterId);
  FRegistry->ApplyConfig(TTemplateDatasetConfig::CloseCounter());
}

// Builds the same four datasets as the variant by id, but for a span of time, and applies the same
// configuration, so both serve the same report.
void TReportDataSetManager::PrepareCloseCounterDataByDate(TDateTime openAt, TDateTime closeAt) {
  BuildCommon();
  FBuilder->BuildCtrLogByDate(openAt, closeAt);
  FBuilder->BuildCtrPaymentByDate(openAt, closeAt);
  FBuilder->BuildCashDetailByDate(openAt, closeAt);
  FBuilder->BuildSummaryByDate(openAt, closeAt);
  FRegistry->ApplyConfig(TTemplateDatasetConfig::CloseCounter());
}

// Gives the caller, who owns the result, a dataset with the label columns and no rows yet.
std::unique_ptr<TMemDataSet> CreateEmptyBarcodeDataset() {
  auto labels = std::make_unique<TMemDataSet>();
  labels->AddFieldDef("BARCODE", TFieldType::String, 50);
  labels->AddFieldDef("CODE", TFieldType::String, 30);
  labels->AddFieldDef("NAME", TFieldType::String, 200);
  labels->AddFieldDef("DESCRIPTION2", TFieldType::String, 200);
  labels->AddFieldDef("DESCRIPTION3", TFieldType::String);
  labels->AddFieldDef("REMARK1", TFieldType::String, 200);
  labels->AddFieldDef("REMARK2", TFieldType::String, 200);
  labels->AddFieldDef("UOM", TFieldType::String, 10);
  labels->AddFieldDef("RATE", TFieldType::Currency);
  labels->AddFieldDef("REFPRICE", TFieldType::Currency);
  labels->AddFieldDef("EXPIRYDATE", TFieldType::DateTime);
  labels->AddFieldDef("PRINTQTY", TFieldType::Integer);
  // The dataset is created from the definitions above, so a new column has to be added before this
  // call.
  labels->CreateDataSet();
  return labels;
}

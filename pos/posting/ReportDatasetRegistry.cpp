/*
 * Switches the named report datasets on per report kind and hands the enabled ones to a report. A
 * preset function yields a set of flags, ApplyConfig copies them into the datasets, and RegisterTo
 * then passes on pointers to those left enabled, so the preset has to be applied before
 * registering. The datasets only point at the builder's results: the builder must outlive the
 * registry, and the registry must outlive the report's use of its list.
 */
#include "ReportDatasetRegistry.h"

#include "ReportQueryBuilder.h"

#include <Report.h>

// Flags not named here stay false through the struct's initialisers, so a preset lists only what
// it switches on.
TTemplateDatasetConfig TTemplateDatasetConfig::Sales() {
  TTemplateDatasetConfig c;
  c.Option = c.Profile = c.Location = c.Main = c.DocumentDetail = c.Payment = true;
  return c;
}

TTemplateDatasetConfig TTemplateDatasetConfig::HoldBill() {
  TTemplateDatasetConfig c;
  c.Option = c.Profile = c.Location = c.Main = c.DocumentDetail = true;
  return c;
}

TTemplateDatasetConfig TTemplateDatasetConfig::CashInOut() {
  TTemplateDatasetConfig c;
  c.Option = c.Profile = c.Location = c.CashFlow = true;
  return c;
}

TTemplateDatasetConfig TTemplateDatasetConfig::OpenCounter() {
  TTemplateDatasetConfig c;
  c.Option = c.Profile = c.Location = c.CtrLog = true;
  return c;
}

TTemplateDatasetConfig TTemplateDatasetConfig::CloseCounter() {
  TTemplateDatasetConfig c;
  c.Option = c.Profile = c.Location = c.CtrLog = c.CtrPayment = c.CashDetail = c.Summary = true;
  return c;
}

// The trailing underscore is needed: a class cannot have a function and a data member both called
// Barcode.
TTemplateDatasetConfig TTemplateDatasetConfig::Barcode_() {
  TTemplateDatasetConfig c;
  c.Option = c.Barcode = true;
  return c;
}

namespace {
void Bind(TReportDataSet& dataSet, const char* name, TMemDataSet* data) {
  dataSet.Name = dataSet.UserName = name;
  dataSet.DataSet = data;
}
}  // namespace

// The addresses are taken once, so rows the builder later loads into the same objects are seen
// without binding again. Barcode starts without data, and the empty config disables everything
// until a preset is applied.
TReportDatasetRegistry::TReportDatasetRegistry(TReportQueryBuilder& builder) {
  Bind(FOption, "Option", &builder.QueryOption());
  Bind(FProfile, "Profile", &builder.QueryProfile());
  Bind(FLocation, "Location", &builder.QueryLocation());
  Bind(FMain, "Main", &builder.QueryMain());
  Bind(FDocumentDetail, "Document_Detail", &builder.QueryDocumentDetail());
  Bind(FPayment, "Payment", &builder.QueryPayment());
  Bind(FCashFlow, "CashFlow", &builder.QueryCashFlow());
  Bind(FCtrLog, "CtrLog", &builder.QueryCtrLog());
  Bind(FCtrPayment, "CtrPayment", &builder.QueryCtrPayment());
  Bind(FCashDetail, "DefaultCashDetail", &builder.QueryCashDetail());
  Bind(FSummary, "Summary", &builder.QuerySummary());
  Bind(FBarcode, "Barcode", nullptr);
  ApplyConfig({});
}

// Every flag is assigned, so nothing lingers from an earlier kind: CashInOut after Sales turns
// Main and Payment off.
void TReportDatasetRegistry::ApplyConfig(const TTemplateDatasetConfig& config) {
  FOption.Enabled = config.Option;
  FProfile.Enabled = config.Profile;
  FLocation.Enabled = config.Location;
  FMain.Enabled = config.Main;
  FDocumentDetail.Enabled = config.DocumentDetail;
  FPayment.Enabled = config.Payment;
  FCashFlow.Enabled = config.CashFlow;
  FCtrLog.Enabled = config.CtrLog;
  FCtrPayment.Enabled = config.CtrPayment;
  FCashDetail.Enabled = config.CashDetail;
  FSummary.Enabled = config.Summary;
  FBarcode.Enabled = config.Barcode;
}

// The array size must match the list: one pointer too few would leave a null entry, which both
// loops below would dereference.
std::array<TReportDataSet*, 12> TReportDatasetRegistry::RegistrationOrder() {
  return {&FOption, &FProfile,    &FLocation,   &FMain,    &FDocumentDetail, &FPayment,
          &FCtrLog, &FCashFlow,   &FCtrPayment, &FCashDetail, &FSummary,     &FBarcode};
}

void TReportDatasetRegistry::RegisterTo(TReport& report) {
  std::vector<TReportDataSet*>& list = report.DataSets();
  list.clear();
  for (TReportDataSet* dataSet : RegistrationOrder())
    if (dataSet->Enabled && !report.FindObject(dataSet->Name)) list.push_back(dataSet);
}

// The match is case-sensitive and covers disabled datasets too: "Main" is found under any preset,
// "main" is not.
TReportDataSet* TReportDatasetRegistry::Find(const std::string& name) {
  for (TReportDataSet* dataSet : RegistrationOrder())
    if (dataSet->Name == name) return dataSet;
  return nullptr;
}

#pragma once

#include <ReportTemplate.h>

#include <array>

class TMemDataSet;
class TReport;
class TReportQueryBuilder;

// Which named report datasets a report kind reads; the record functions are the presets.
struct TTemplateDatasetConfig {
  bool Option = false;
  bool Profile = false;
  bool Location = false;
  bool Main = false;
  bool DocumentDetail = false;
  bool Payment = false;
  bool CashFlow = false;
  bool CtrLog = false;
  bool CtrPayment = false;
  bool CashDetail = false;
  bool Summary = false;
  bool Barcode = false;

  static TTemplateDatasetConfig Sales();
  static TTemplateDatasetConfig HoldBill();
  static TTemplateDatasetConfig CashInOut();
  static TTemplateDatasetConfig OpenCounter();
  static TTemplateDatasetConfig CloseCounter();
  static TTemplateDatasetConfig Barcode_();
};

// The twelve datasets templates read by name ("Option" ... "Barcode"), each over one result of the
// query builder; "Barcode" reads the caller's label rows. Owns the datasets, not their data.
class TReportDatasetRegistry {
public:
  explicit TReportDatasetRegistry(TReportQueryBuilder& builder);

  // Enables exactly the datasets the preset names.
  void ApplyConfig(const TTemplateDatasetConfig& config);
  // Replaces the report's dataset list with the enabled datasets, in the order Option, Profile,
  // Location, Main, Document_Detail, Payment, CtrLog, CashFlow, CtrPayment, DefaultCashDetail,
  // Summary, Barcode, leaving out a name the template defines as an object of its own.
  void RegisterTo(TReport& report);
  // The "Barcode" dataset reads `labels` (not owned; null detaches).
  void SetBarcodeData(TMemDataSet* labels) { FBarcode.DataSet = labels; }

  TReportDataSet& Barcode() { return FBarcode; }
  // A dataset by its name ("Main"), null when there is none.
  TReportDataSet* Find(const std::string& name);

private:
  TReportDataSet FOption, FProfile, FLocation, FMain, FDocumentDetail, FPayment, FCashFlow, FCtrLog, FCtrPayment,
      FCashDetail, FSummary, FBarcode;
  std::array<TReportDataSet*, 12> RegistrationOrder();
};

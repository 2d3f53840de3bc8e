#pragma once

#include "DataSetManager.h"
#include "ReportDatasetRegistry.h"
#include "ReportQueryBuilder.h"

#include <DateTime.h>

#include <cstdint>
#include <memory>

class TMemDataSet;

// The report datasets of the program: prepares the data of one report kind (its queries, then its
// preset) and hands the enabled datasets to a report. Database errors pass to the caller. UI
// thread only.
class TReportDataSetManager : public TDataSetManager {
public:
  TReportDataSetManager();
  ~TReportDataSetManager() override;

  void RegisterDatasetsToReport(TReport& report) override;
  void PrepareSalesData(const std::string& docNo, bool eivRequestLink) override;
  // The request link is always asked for on a hold-bill slip.
  void PrepareHoldBillData(const std::string& docNo);
  void PrepareSalesTestData();
  void PrepareHoldBillTestData();
  // The "Barcode" dataset reads `labels` until the next label preparation; the caller keeps it
  // alive until the labels are printed.
  void PrepareBarcodeData(TMemDataSet* labels);
  void PrepareCashInOutData(std::int64_t counterId);
  void PrepareOpenCounterData(std::int64_t counterId);
  void PrepareCloseCounterDataById(std::int64_t counterId);
  void PrepareCloseCounterDataByDate(TDateTime openAt, TDateTime closeAt);

  TReportQueryBuilder& Builder() { return *FBuilder; }
  TReportDatasetRegistry& Registry() { return *FRegistry; }

private:
  void BuildCommon();
  std::unique_ptr<TReportQueryBuilder> FBuilder;
  std::unique_ptr<TReportDatasetRegistry> FRegistry;
};

// A new, open, empty label dataset: BARCODE, CODE, NAME, DESCRIPTION2, DESCRIPTION3, REMARK1,
// REMARK2, UOM, RATE, REFPRICE, EXPIRYDATE, PRINTQTY. The caller owns it.
std::unique_ptr<TMemDataSet> CreateEmptyBarcodeDataset();

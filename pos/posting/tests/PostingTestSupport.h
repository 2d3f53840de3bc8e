#pragma once

// Shared by the report-pipeline tests: a database of the test's own with the payment-method table,
// a spooler that records every job in order, and a dataset manager that hands the test's datasets
// to each run.
#include <DBTable.h>
#include <DataSetManager.h>
#include <MemDataSet.h>
#include <Report.h>
#include <Spooler.h>
#include <WindowsTestSupport.h>

#include <memory>
#include <string>
#include <vector>

class TPostingDbTest : public TWindowsDbTest {
protected:
  void SetUp() override {
    TWindowsDbTest::SetUp();
    Exec("CREATE TABLE " + TDBTable::POS_PMMETHOD +
         " (CODE VARCHAR(20), DESCRIPTION VARCHAR(100), PRINTPCS INTEGER, KICKDRAWER BOOLEAN, ISDEFAULT BOOLEAN)");
  }
};

class TFakeSpooler : public ISpooler {
public:
  std::vector<std::string> InstalledPrinters() override { return Printers; }
  std::string DefaultPrinter() override { return SystemDefault; }
  void SendRaw(const std::string& printer, const std::string& documentName, const std::string& bytes) override {
    if (IsPdfPrinterName(printer)) return;
    Jobs.push_back((bytes == std::string("\x1B\x70\x00\x19\xFA", 5) ? "kick " : bytes == std::string("\n\n\n\n\n\n\x1B\x6D") ? "cut " : "raw ") +
                   printer + " (" + documentName + ")");
  }
  void PrintPages(const std::string& printer, const TPreparedPages& pages, const std::string& documentName) override {
    Jobs.push_back("pages " + printer + " (" + documentName + ") " + std::to_string(pages.Pages.size()));
    Printed.push_back(pages);
  }

  std::vector<std::string> Printers{"Receipt", "Office Laser", "Microsoft Print to PDF"};
  std::string SystemDefault = "Office Laser";
  std::vector<std::string> Jobs;  // "pages <printer> (<document>) <page count>", "kick ...", "cut ...", "sleep 100"
  std::vector<TPreparedPages> Printed;
};

// Hands the named datasets of the test to each run; a name the report already holds as its own
// object is left out.
class TFakeDataSetManager : public TDataSetManager {
public:
  void Add(const std::string& name, std::unique_ptr<TMemDataSet> data) {
    auto dataSet = std::make_unique<TReportDataSet>();
    dataSet->Name = dataSet->UserName = name;
    dataSet->DataSet = data.get();
    Data.push_back(std::move(data));
    DataSets.push_back(std::move(dataSet));
  }
  void RegisterDatasetsToReport(TReport& report) override {
    report.DataSets().clear();
    for (const auto& dataSet : DataSets)
      if (dataSet->Enabled && !report.FindObject(dataSet->Name)) report.DataSets().push_back(dataSet.get());
  }
  void PrepareSalesData(const std::string& docNo, bool eivRequestLink) override {
    SalesCalls.push_back(docNo + (eivRequestLink ? " with link" : " without link"));
  }

  std::vector<std::unique_ptr<TMemDataSet>> Data;
  std::vector<std::unique_ptr<TReportDataSet>> DataSets;
  std::vector<std::string> SalesCalls;
};

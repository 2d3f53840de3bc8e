#pragma once

// The three sample reports of the tests with their data, and the command-line tools that check
// PDF output.
#include "Report.h"

#include <MemDataSet.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KASSORA_REPORT_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compares with a golden file; KASSORA_UPDATE_GOLDEN=1 writes it instead.
inline void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(KASSORA_REPORT_FIXTURES) + "/" + name;
  if (std::getenv("KASSORA_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(ReadFixture(name), actual) << "golden " << name << " differs";
}

struct TToolResult {
  int ExitCode = -1;
  std::string Output;
};

inline TToolResult RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll().toStdString()};
}

// A dataset with the given fields ("NAME:type") and rows of text values converted by the fields.
inline std::unique_ptr<TMemDataSet> MakeDataSet(const std::vector<std::pair<std::string, TFieldType>>& fields,
                                                const std::vector<std::vector<TFieldValue>>& rows) {
  auto data = std::make_unique<TMemDataSet>();
  for (const auto& [name, type] : fields) data->AddFieldDef(name, type);
  data->CreateDataSet();
  for (const auto& row : rows) data->AppendRecord(row);
  data->First();
  return data;
}

// The datasets the program registers for a run, kept alive with the report.
struct TReportData {
  std::vector<std::unique_ptr<TMemDataSet>> Data;
  std::vector<std::unique_ptr<TReportDataSet>> DataSets;

  void Add(TReport& report, const std::string& name, std::unique_ptr<TMemDataSet> data) {
    auto dataSet = std::make_unique<TReportDataSet>();
    dataSet->Name = dataSet->UserName = name;
    dataSet->DataSet = data.get();
    report.DataSets().push_back(dataSet.get());
    Data.push_back(std::move(data));
    DataSets.push_back(std::move(dataSet));
  }
};

// When the receipt's sale was made, to the microsecond as the database keeps it.
inline TDateTime SaleMoment() {
  using namespace std::chrono;
  return local_days{2026y / March / 14} + 15h + 9min + 26s + 778900us;
}

// An 80 mm receipt: one sale (master) with three lines (detail), one with a long name that wraps.
inline void LoadReceipt(TReport& report, TReportData& data, int lineCount = 3) {
  report.LoadFromString(ReadFixture("receipt80.xml"), "POS Receipt - 80mm");
  report.SetReportTime(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)));
  const auto S = TFieldType::String;
  const auto F = TFieldType::Float;
  data.Add(report, "Profile", MakeDataSet({{"ADDRESS", S}}, {{std::string("12 Jalan Ampang, 50450 Kuala Lumpur, Malaysia. Tel 03-2161 0000")}}));
  data.Add(report, "Main",
           MakeDataSet({{"AUTOKEY", TFieldType::LargeInt}, {"DOCNO", S}, {"DOCDATETIME", TFieldType::DateTime}, {"DOCAMT", TFieldType::Currency}, {"CHANGE", F}, {"EIVREQUESTLINK", S}},
                       {{std::int64_t(1), std::string("CS-000123"), SaleMoment(), Currency::Parse("1234.5"), 0.5,
                         std::string("https://einvoice.example/request/7d1c3c1e-5b0e-4c55-9d3e-1f2a3b4c5d6e")}}));
  std::vector<std::vector<TFieldValue>> lines;
  const char* names[] = {"Mineral Water 500ml", "Premium Jasmine Fragrant Rice Imported Thailand Grade A 10kg Family Pack", "Coffee"};
  for (int i = 0; i < lineCount; ++i)
    lines.push_back({std::int64_t(1), std::string(i < 3 ? names[i] : "Item " + std::to_string(i + 1)), double(i % 3 + 1), 1.2 * (i + 1) * 100});
  auto detail = MakeDataSet({{"SALESID", TFieldType::LargeInt}, {"DESCRIPTION", S}, {"QTY", F}, {"SUBTOTAL", F}}, lines);
  detail->SetMasterLink(data.Data[1].get(), "AUTOKEY", "SALESID");
  data.Add(report, "Document_Detail", std::move(detail));
}

// Sales lines of three categories, enough for two A6 pages.
inline void LoadGrouped(TReport& report, TReportData& data) {
  report.LoadFromString(ReadFixture("grouped.xml"), "Sales by Category");
  const auto S = TFieldType::String;
  std::vector<std::vector<TFieldValue>> rows;
  const char* categories[] = {"Beverage", "Grocery", "Household"};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 5; ++i)
      rows.push_back({std::string(categories[c]), "C" + std::to_string(c) + "0" + std::to_string(i),
                      std::string(categories[c]) + " item " + std::to_string(i + 1), (c == 1 && i == 2) ? -20.0 : 10.0 * (i + 1) + c});
  data.Add(report, "Lines", MakeDataSet({{"CATEGORY", S}, {"CODE", S}, {"DESCRIPTION", S}, {"AMOUNT", TFieldType::Float}}, rows));
}

// Seven labels on a three-column sheet, bound to the template's own "Barcode" dataset.
inline void LoadLabels(TReport& report, TReportData& data) {
  report.LoadFromString(ReadFixture("labels.xml"), "POS Stock Item Barcode - Default");
  std::vector<std::vector<TFieldValue>> rows;
  const char* codes[] = {"9556001234568", "9556001234575", "9556001234582", "9556001234599", "9556001234605", "9556001234612", "9556001234629"};
  for (int i = 0; i < 7; ++i)
    rows.push_back({std::string(codes[i]), "Label item " + std::to_string(i + 1), Currency::Parse(std::to_string(3 + i) + ".90")});
  data.Data.push_back(MakeDataSet({{"BARCODE", TFieldType::String}, {"NAME", TFieldType::String}, {"REFPRICE", TFieldType::Currency}}, rows));
  report.FindDataSet("Barcode")->DataSet = data.Data.back().get();
}

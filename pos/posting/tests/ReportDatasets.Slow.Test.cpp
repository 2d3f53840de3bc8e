#include "ReportTestDb.h"

#include <DBTable.h>
#include <MemDataSet.h>
#include <Report.h>
#include <ReportDataSetManager.h>

#include <gtest/gtest.h>

namespace {

class ReportDatasetsTest : public ::testing::Test {
protected:
  void TearDown() override { SetEIVRequestPortalAddress({}); }

  static Currency Money(const char* text) { return Currency::Parse(text); }

  TReportTestDb Db;
  TReportDataSetManager Manager;
  TReportQueryBuilder& Q = Manager.Builder();
};

TEST_F(ReportDatasetsTest, OptionReadsLocalCurrencyAndRegistry) {
  struct TCase {
    const char* Name;
    const char* MergeValue;
    bool Merge;
  };
  for (const TCase& c : {TCase{"exactly True", "True", true}, TCase{"lower case", "true", false}, TCase{"absent", nullptr, false}}) {
    SCOPED_TRACE(c.Name);
    TReportTestDb::SetSyRegistry("MergeSameItemCode", c.MergeValue);
    Q.BuildOption();
    TMemDataSet& option = Q.QueryOption();
    ASSERT_EQ(option.RecordCount(), 1);
    EXPECT_EQ(option.FieldByName("LocalCurrencySymbol").AsString(), "RM");
    EXPECT_EQ(option.FieldByName("AccountingValueDisplayFormat").AsString(), "#,0.00");
    EXPECT_TRUE(option.FieldByName("CurrencyRateDisplayFormat").IsNull());
    EXPECT_EQ(option.FieldByName("MergeSameItemCode").AsBoolean(), c.Merge);
  }
}

TEST_F(ReportDatasetsTest, SalesDataWithLinesPaymentsAndLocalTimes) {
  Manager.PrepareSalesData("SL-1", false);
  TMemDataSet& main = Q.QueryMain();
  ASSERT_EQ(main.RecordCount(), 1);
  EXPECT_EQ(main.FieldByName("Cashier").AsString(), "ALI");
  EXPECT_EQ(main.FieldByName("COUNTERNO").AsString(), "CTR-7");
  EXPECT_EQ(main.FieldByName("DocType").AsString(), "SL");
  EXPECT_EQ(main.FieldByName("DocAmt").AsCurrency(), Money("90"));
  EXPECT_EQ(ToIsoText(main.FieldByName("DOCDATETIME").AsDateTime()), "2026-12-15 10:30:00.000");  // stored 02:30 UTC
  EXPECT_TRUE(main.FieldByName("VoidBy").IsNull());

  TMemDataSet& lines = Q.QueryDocumentDetail();
  ASSERT_EQ(lines.RecordCount(), 2);
  EXPECT_EQ(lines.FieldByName("ITEMDESC").AsString(), "Kopi O");
  lines.Last();
  EXPECT_EQ(lines.FieldByName("DISCOUNTEDPRICE").AsCurrency(), Money("84"));

  TMemDataSet& payments = Q.QueryPayment();
  ASSERT_EQ(payments.RecordCount(), 2);
  EXPECT_EQ(payments.FieldByName("PMCODE").AsString(), "CASH");  // the default method first
  EXPECT_EQ(payments.FieldByName("PMDESC").AsString(), "Cash");

  Manager.PrepareSalesData("NO-SUCH", true);
  EXPECT_EQ(Q.QueryMain().RecordCount(), 0);
  EXPECT_EQ(Q.QueryDocumentDetail().RecordCount(), 0);
}

TEST_F(ReportDatasetsTest, RequestLinkOnlyWithConfiguredPortalAndUuid) {
  struct TCase {
    const char* Name;
    const char* DocNo;
    bool AskLink;
    bool Portal;
    const char* Want;  // null: no link
  };
  const TCase cases[] = {
      {"configured with UUID", "SL-1", true, true, "https://portal.example/r/abc-uuid"},
      {"sale without UUID", "SL-2", true, true, nullptr},
      {"link not asked for", "SL-1", false, true, nullptr},
      {"portal not configured", "SL-1", true, false, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetEIVRequestPortalAddress([portal = c.Portal]() -> std::optional<std::string> {
      if (!portal) return std::nullopt;
      return "https://portal.example/r";
    });
    Q.BuildMain(c.DocNo, c.AskLink);
    ASSERT_EQ(Q.QueryMain().RecordCount(), 1);
    const TField& link = Q.QueryMain().FieldByName("EIVRequestLink");
    if (c.Want) EXPECT_EQ(link.AsString(), c.Want);
    else EXPECT_TRUE(link.IsNull());
  }
}

TEST_F(ReportDatasetsTest, CounterPaymentsJoinTenderedAndCountedSides) {
  Manager.PrepareCloseCounterDataById(7);
  TMemDataSet& rows = Q.QueryCtrPayment();
  struct TRow {
    const char* Method;
    const char* Currency;
    const char* Rate;
    int Count;
    const char* Tendered;
    const char* Expected;
    const char* Actual;
    int DefaultCash;
  };
  const TRow want[] = {
      {"Cash", "----", "1", 1, "50", "160", "158", 1},       // the voided sale's cash is left out
      {"Card", "----", "1", 1, "20", "0", "0", 0},           // tender without a counted row
      {"USD", "USD", "4.5", 1, "45", "0", "0", 0},           // no description: the code
      {"Voucher", "----", "1", 0, "0", "0", "20", 0},        // counted without tender
  };
  ASSERT_EQ(rows.RecordCount(), 4);
  rows.First();
  for (const TRow& w : want) {
    SCOPED_TRACE(w.Method);
    EXPECT_EQ(rows.FieldByName("PaymentMethod").AsString(), w.Method);
    EXPECT_EQ(rows.FieldByName("CurrencyCode").AsString(), w.Currency);
    EXPECT_EQ(rows.FieldByName("Rate").AsCurrency(), Money(w.Rate));
    EXPECT_EQ(rows.FieldByName("TransactionCount").AsLargeInt(), w.Count);
    EXPECT_EQ(rows.FieldByName("TransactionAmt").AsCurrency(), Money(w.Tendered));
    EXPECT_EQ(rows.FieldByName("ExpectedAmt").AsCurrency(), Money(w.Expected));
    EXPECT_EQ(rows.FieldByName("ActualAmt").AsCurrency(), Money(w.Actual));
    EXPECT_EQ(rows.FieldByName("IsDefaultCash").AsLargeInt(), w.DefaultCash);
    rows.Next();
  }
}

TEST_F(ReportDatasetsTest, ClosingByIdSumsCashAndDocuments) {
  Manager.PrepareCloseCounterDataById(7);
  TMemDataSet& log = Q.QueryCtrLog();
  ASSERT_EQ(log.RecordCount(), 1);
  EXPECT_EQ(log.FieldByName("TerminalCode").AsString(), "T01");
  EXPECT_EQ(log.FieldByName("OpenBy").AsString(), "ALI");
  EXPECT_EQ(log.FieldByName("CloseBy").AsString(), "SUPER");
  EXPECT_EQ(ToIsoText(log.FieldByName("CLOSEAT").AsDateTime()), "2026-12-15 18:00:00.000");

  TMemDataSet& cash = Q.QueryCashDetail();
  ASSERT_EQ(cash.RecordCount(), 1);
  EXPECT_EQ(cash.FieldByName("InitialCash").AsCurrency(), Money("100"));
  EXPECT_EQ(cash.FieldByName("CashSales").AsCurrency(), Money("45"));
  EXPECT_EQ(cash.FieldByName("CashIn").AsCurrency(), Money("20"));
  EXPECT_EQ(cash.FieldByName("CashOut").AsCurrency(), Money("5"));

  TMemDataSet& summary = Q.QuerySummary();
  ASSERT_EQ(summary.RecordCount(), 1);
  EXPECT_EQ(summary.FieldByName("GrossSales").AsCurrency(), Money("110.5"));
  EXPECT_EQ(summary.FieldByName("ReturnAmt").AsCurrency(), Money("8"));
  EXPECT_EQ(summary.FieldByName("ItemDiscAmt").AsCurrency(), Money("0.5"));
  EXPECT_EQ(summary.FieldByName("BillDiscAmt").AsCurrency(), Money("5"));
  EXPECT_EQ(summary.FieldByName("TaxAmt").AsCurrency(), Money("6"));
  EXPECT_EQ(summary.FieldByName("RoundingAmt").AsCurrency(), Money("0.02"));
  EXPECT_EQ(summary.FieldByName("GainLossAmt").AsCurrency(), Money("5"));  // 50 + 45 + 20 tendered, 110 kept

  Manager.PrepareCashInOutData(7);
  TMemDataSet& flow = Q.QueryCashFlow();
  ASSERT_EQ(flow.RecordCount(), 2);
  EXPECT_EQ(flow.FieldByName("TYPE").AsString(), "CO");  // newest first
  EXPECT_EQ(flow.FieldByName("CODE").AsString(), "ALI");

  Manager.PrepareCloseCounterDataById(404);
  EXPECT_EQ(Q.QueryCtrLog().RecordCount(), 0);
  EXPECT_EQ(Q.QueryCashDetail().RecordCount(), 0);
  ASSERT_EQ(Q.QuerySummary().RecordCount(), 1);
  EXPECT_EQ(Q.QuerySummary().FieldByName("GrossSales").AsCurrency(), Money("0"));
}

TEST_F(ReportDatasetsTest, ClosingByDateCoversClosedSessionsInsideTheLocalRange) {
  // The 15th and 16th local: sessions 7 and 9; the open session 11 is never counted.
  Manager.PrepareCloseCounterDataByDate(MakeDateTime(2026, 12, 15), MakeDateTime(2026, 12, 17, 23, 59, 59));
  TMemDataSet& log = Q.QueryCtrLog();
  ASSERT_EQ(log.RecordCount(), 1);
  EXPECT_EQ(ToIsoText(log.FieldByName("OPENAT").AsDateTime()), "2026-12-15 00:00:00.000");
  EXPECT_EQ(log.FieldByName("OpenBal").AsCurrency(), Money("150"));
  EXPECT_EQ(log.FieldByName("CountBill").AsLargeInt(), 2);
  EXPECT_EQ(Q.QueryCashDetail().FieldByName("InitialCash").AsCurrency(), Money("150"));
  TMemDataSet& payments = Q.QueryCtrPayment();
  ASSERT_EQ(payments.RecordCount(), 4);
  EXPECT_EQ(payments.FieldByName("PaymentMethod").AsString(), "Cash");
  EXPECT_EQ(payments.FieldByName("ExpectedAmt").AsCurrency(), Money("210"));  // 160 + 50 summed

  // A range with no closed session: one row of null sums, zero cash and summary.
  Manager.PrepareCloseCounterDataByDate(MakeDateTime(2027, 1, 1), MakeDateTime(2027, 1, 2));
  ASSERT_EQ(Q.QueryCtrLog().RecordCount(), 1);
  EXPECT_TRUE(Q.QueryCtrLog().FieldByName("OpenBal").IsNull());
  EXPECT_TRUE(Q.QueryCtrLog().FieldByName("TerminalCode").IsNull());
  EXPECT_EQ(Q.QueryCashDetail().FieldByName("InitialCash").AsCurrency(), Money("0"));
  EXPECT_EQ(Q.QueryCashDetail().FieldByName("CashSales").AsCurrency(), Money("0"));
  EXPECT_EQ(Q.QuerySummary().FieldByName("GainLossAmt").AsCurrency(), Money("0"));
  EXPECT_EQ(Q.QueryCtrPayment().RecordCount(), 0);
}

TEST_F(ReportDatasetsTest, ClosingByDateBoundsTakeTheZoneRulesOfEachInstant) {
  TZoneScope berlin("Europe/Berlin");
  // Session 7 runs 02:00 to 11:00 Berlin winter time; a range ending 10:59 local leaves it out.
  Manager.PrepareCloseCounterDataByDate(MakeDateTime(2026, 12, 15, 2), MakeDateTime(2026, 12, 15, 10, 59));
  EXPECT_TRUE(Q.QueryCtrLog().FieldByName("OpenBal").IsNull());
  Manager.PrepareCloseCounterDataByDate(MakeDateTime(2026, 12, 15, 2), MakeDateTime(2026, 12, 15, 11));
  EXPECT_EQ(Q.QueryCtrLog().FieldByName("OpenBal").AsCurrency(), Money("100"));
}

TEST_F(ReportDatasetsTest, PresetsChooseWhatIsRegisteredAndTemplateDatasetsWin) {
  TReport report;
  report.LoadFromString(R"(<Report version="1"><DataSets><DataSet name="Main" tag="0"/></DataSets>
    <Page name="Page1" width="80" height="100"/></Report>)", "Own Main");
  TReportDataSet* own = report.FindDataSet("Main");
  ASSERT_NE(own, nullptr);

  Manager.PrepareSalesTestData();
  Manager.RegisterDatasetsToReport(report);
  std::vector<std::string> names;
  for (TReportDataSet* dataSet : report.DataSets()) names.push_back(dataSet->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Option", "Profile", "Location", "Document_Detail", "Payment"}));
  EXPECT_EQ(Q.QueryMain().FieldByName("DocNo").AsString(), "SL-TEST");
  EXPECT_TRUE(Q.QueryMain().FieldByName("EIVRequestLink").AsString().ends_with("/invoice/r/TEST-UUID-123"));
  EXPECT_EQ(Q.QueryDocumentDetail().FieldByName("FinalPrice").AsCurrency(), Money("9.99"));

  auto labels = CreateEmptyBarcodeDataset();
  Manager.PrepareBarcodeData(labels.get());
  Manager.RegisterDatasetsToReport(report);
  names.clear();
  for (TReportDataSet* dataSet : report.DataSets()) names.push_back(dataSet->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Option", "Barcode"}));
  EXPECT_EQ(report.DataSets().back()->DataSet, labels.get());

  Manager.PrepareCloseCounterDataById(7);
  Manager.RegisterDatasetsToReport(report);
  names.clear();
  for (TReportDataSet* dataSet : report.DataSets()) names.push_back(dataSet->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Option", "Profile", "Location", "CtrLog", "CtrPayment", "DefaultCashDetail",
                                             "Summary"}));
}

}  // namespace

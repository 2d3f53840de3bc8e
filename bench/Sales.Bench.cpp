// Saving a paid sale of 20 lines and two payments, each in its own transaction with its document
// number allocated inside it, as the checkout does (sales per second); and, for scale, the same rows
// written by one plain SQL script through isql-fb (a multi-row insert per sale, a commit per sale).

#include <AppSession.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <dmFirebird.h>
#include <dmShare.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// IsqlScript writes the same number of lines per sale as Lines() does, so the two rates compare
// like with like.
constexpr int LinesPerSale = 20;
constexpr int IsqlSales = 300;

// One temporary database shared by both benchmarks. The constructor connects before it reads the
// numbering settings, because that read needs the database; the destructor disconnects before it
// deletes the folder that holds the file.
struct TBenchDb {
  std::filesystem::path Folder;
  std::string Path;
  TDocNoSettings Settings;

  TBenchDb() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-bench-sales-XXXXXX").string();
    Folder = ::mkdtemp(pattern.data());
    Path = (Folder / "sales.fdb").string();
    ConnectDatabase(Path, ctEmbedded);
    TAppSession::TerminalCode = "T01";
    TAppSession::RunningNoDigits = 6;
    TAppSession::DocNoFormat = TDocNoFormat::DocNoDaily;
    TAppSession::Current = TDateTimeOffset::FromUtc(UtcNow());
    Settings = TdmShare::GetDocNoSettings(int(TFrequencyState::NeverReset));
  }
  ~TBenchDb() {
    DisconnectDatabase();
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
};

// Built at the first call and destroyed at program exit. Sales stored by BM_SaveSale therefore
// stay in the database while BM_IsqlScript runs, which is why the latter selects its own rows by
// the ISQL- prefix.
TBenchDb& Db() {
  static TBenchDb db;
  return db;
}

// The amounts agree with each other: 2 x 12.3456 less 0.50 is 24.19 after rounding, 6% of that is
// 1.45, and together they make 25.64. Twenty such lines give the 512.80 total and 29.00 tax of the
// sale header.
std::vector<TSalesItems> Lines() {
  std::vector<TSalesItems> lines(LinesPerSale);
  for (int i = 0; i < LinesPerSale; ++i) {
    TSalesItems& l = lines[i];
    l.Seq = i + 1;
    l.ItemCode = "ITEM" + std::to_string(i);
    l.ItemDesc = "Item number " + std::to_string(i);
    l.Uom = "PCS";
    l.UomRate = 1;
    l.UnitPrice = Currency::Parse("12.3456");
    l.OriginalPrice = l.UnitPrice;
    l.Qty = 2;
    l.DiscAmt = Currency::Parse("0.50");
    l.TaxId = "SST";
    l.TaxRate = "6%";
    l.TaxAmt = Currency::Parse("1.45");
    l.DiscountedPrice = Currency::Parse("24.19");
    l.FinalPrice = Currency::Parse("25.64");
  }
  return lines;
}

void BM_SaveSale(benchmark::State& state) {
  TBenchDb& db = Db();
  TDbConnection& connection = GetConnection();
  std::vector<TSalesItems> lines = Lines();
  std::vector<TSalesPayment> payments(2);
  payments[0].PmCode = "CASH";
  payments[0].Amount = Currency::Parse("300");
  payments[1].PmCode = "CARD";
  payments[1].Provider = "FIUU";
  payments[1].RefNo = "REF123";
  // 300 in cash plus 212.80 by card covers the sale's 512.80.
  payments[1].Amount = Currency::Parse("212.80");
  for (auto _ : state) {
    connection.StartTransaction();
    TSales sale;
    sale.SType = "SL";
    sale.CustId = "CASH";
    sale.Amount = Currency::Parse("512.80");
    sale.TaxAmt = Currency::Parse("29.00");
    sale.Tender = sale.Amount;
    std::int64_t number = 0;
    // This call comes before the other inserts because the lines and payments are stamped with the
    // id it returns and with the DocNo read from the sale afterwards.
    const std::int64_t id = TdmShare::InsertSalesWithNextDocNo(sale, db.Settings.DocNoDtlAutoKey, db.Settings.Format, number);
    for (TSalesItems& l : lines) l.SalesId = id;
    for (TSalesPayment& p : payments) p.SalesId = id, p.DocNo = sale.DocNo;
    TdmShare::InsertSalesItems(lines);
    TdmShare::InsertSalesPayments(payments);
    connection.Commit();
  }
  state.counters["sales_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Builds the text for IsqlSales sales, each a counter update and three inserts closed by its own
// COMMIT. The counter is advanced only to cost the same work; the stored numbers are ISQL-1,
// ISQL-2 and so on.
std::string IsqlScript(std::int64_t dtlKey) {
  std::string s = "SET AUTODDL OFF;\n";
  for (int n = 1; n <= IsqlSales; ++n) {
    const std::string docNo = "'ISQL-" + std::to_string(n) + "'";
    s += "UPDATE POS_DOCNO_DTL SET NEXTNUMBER = NEXTNUMBER + 1, ROWVER = COALESCE(ROWVER, 0) + 1 WHERE AUTOKEY = " +
         std::to_string(dtlKey) + ";\n";
    s += "INSERT INTO SALES (DOCNO, DOCDATETIME, \"TYPE\", RECORDBYID, CUSTID, CTRLOGID, PROMOTER, PRICETAG, AMOUNT, "
         "DISC, DISCAMT, TAXAMT, ROUNDING, TENDER, REMARK, REASON, REFDOC) VALUES (" + docNo +
         ", CURRENT_TIMESTAMP, 'SL', 0, 'CASH', 0, '', NULL, 512.80, NULL, 0, 29.00, 0, 512.80, NULL, NULL, NULL);\n";
    // A script has no variable for the new key, so the lines pick up AUTOKEY by joining to the
    // sale just inserted, found by its DOCNO.
    s += "INSERT INTO SALES_ITEMS (SALESID, ITEMCODE, UOM, UOMRATE, UNITPRICE, ORIGINALPRICE, BATCHNO, SERIALNUMBER, "
         "SEQ, ITEMDESC, \"GROUP\", REMARK2, QTY, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, DISC, DISCAMT, TAXID, "
         "TARIFF, TAXEXEMPTIONREASON, IRBM_CLASSIFICATION, TAXRATE, TAXAMT, EXEMPTED_TAXRATE, EXEMPTED_TAXAMT, "
         "TAXINCLUSIVE, DISCOUNTEDPRICE, FINALPRICE) SELECT S.AUTOKEY, V.* FROM SALES S CROSS JOIN (";
    for (int i = 0; i < LinesPerSale; ++i) {
      if (i) s += " UNION ALL ";
      // RDB$DATABASE has exactly one row, so each SELECT yields one line; i = 0 gives ITEM0 with
      // SEQ 1.
      s += "SELECT 'ITEM" + std::to_string(i) + "', 'PCS', 1, 12.3456, 12.3456, NULL, NULL, " + std::to_string(i + 1) +
           ", 'Item number " + std::to_string(i) + "', NULL, NULL, 2, FALSE, FALSE, FALSE, NULL, 0.50, 'SST', NULL, "
           "NULL, NULL, '6%', 1.45, NULL, 0, FALSE, 24.19, 25.64 FROM RDB$DATABASE";
    }
    s += ") V (";
    // Names the derived table's columns C1 to C28. The count must equal the values in each SELECT
    // above and the insert's columns after SALESID, so a new column means changing all three.
    for (int c = 1; c <= 28; ++c) s += (c > 1 ? ", C" : "C") + std::to_string(c);
    s += ") WHERE S.DOCNO = " + docNo + ";\n";
    // The casts give the NULL columns a type wide enough for the card row's texts in the second
    // half of the union.
    s += "INSERT INTO SALES_PAYMENT (DOCNO, PMCODE, PROVIDER, SALESID, AMOUNT, RECEIVEDAMOUNT, KNOCKOFF, RATE, REFNO, "
         "\"DATETIME\") SELECT S.DOCNO, V.* , CURRENT_TIMESTAMP FROM SALES S CROSS JOIN (SELECT 'CASH' PMCODE, "
         "CAST(NULL AS VARCHAR(20)) PROVIDER, 0 SALESID, 300 AMOUNT, 0 RECEIVEDAMOUNT, 0 KNOCKOFF, 0 RATE, "
         "CAST(NULL AS VARCHAR(50)) REFNO FROM RDB$DATABASE UNION ALL SELECT 'CARD', 'FIUU', 0, 212.80, 0, 0, 0, "
         "'REF123' FROM RDB$DATABASE) V WHERE S.DOCNO = " + docNo + ";\n";
    s += "COMMIT;\n";
  }
  return s;
}

// The script runs in a separate isql-fb process; embedded access needs the file closed here.
void BM_IsqlScript(benchmark::State& state) {
  TBenchDb& db = Db();
  const std::string script = (db.Folder / "sales.sql").string();
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before isql-fb opens it.
  std::ofstream(script) << IsqlScript(db.Settings.DocNoDtlAutoKey);
  // With -bail the run stops at the first error, and 2>&1 sends error text into the pipe, so any
  // output at all is treated as failure below.
  const std::string command = "isql-fb -q -bail -ch UTF8 -user SYSDBA -i '" + script + "' '" + db.Path + "' 2>&1";
  for (auto _ : state) {
    state.PauseTiming();
    DisconnectDatabase();
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    std::string output;
    // Reading to the end of the pipe and then pclose wait for the process to finish. If popen
    // fails, output stays empty and the row count below catches it.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
      ::pclose(pipe);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(seconds);
    state.PauseTiming();
    ConnectDatabase(db.Path, ctEmbedded);
    TDbQuery count(GetConnection());
    count.SetSQL("SELECT COUNT(*) FROM SALES_ITEMS I JOIN SALES S ON S.AUTOKEY = I.SALESID WHERE S.DOCNO STARTING WITH 'ISQL-'");
    count.Open();
    // A full run stores 300 x 20 = 6000 lines.
    if (!output.empty() || count.Fields(0).AsInt64() != std::int64_t(IsqlSales) * LinesPerSale) {
      state.SkipWithError(output.empty() ? "the script stored fewer lines" : output.c_str());
      // SkipWithError does not leave the loop by itself.
      break;
    }
    // Lines go first because their subquery needs the SALES rows. Clearing everything lets the
    // next pass reuse the same numbers and expect the same count.
    GetConnection().ExecSQL("DELETE FROM SALES_ITEMS WHERE SALESID IN (SELECT AUTOKEY FROM SALES WHERE DOCNO STARTING WITH 'ISQL-')");
    GetConnection().ExecSQL("DELETE FROM SALES_PAYMENT WHERE DOCNO STARTING WITH 'ISQL-'");
    GetConnection().ExecSQL("DELETE FROM SALES WHERE DOCNO STARTING WITH 'ISQL-'");
    state.ResumeTiming();
  }
  state.counters["sales_per_s"] =
      benchmark::Counter(double(state.iterations()) * IsqlSales, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SaveSale)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
// Manual time makes the reported figure the one given to SetIterationTime, without the
// reconnecting, counting and deleting.
BENCHMARK(BM_IsqlScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK_MAIN();

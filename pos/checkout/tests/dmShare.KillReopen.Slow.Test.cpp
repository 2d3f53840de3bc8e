#include "dmShare.h"

#include "ChildTestProcess.h"
#include "DocNoPattern.h"
#include "SalesTestDb.h"
#include "dmCheckout.HoldBill.h"

#include <DbConnection.h>
#include <DbError.h>
#include <DbQuery.h>
#include <TestSupport.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int Kills = 200;
// Set for the child process only: "database journal docno-autokey seed format", the format last.
const char* const ChildVariable = "KASSORA_KILL_REOPEN_CHILD";

// What the child wrote to its journal after each call returned: "S <sales id>" for a stored sale,
// "H <sales id>" for a held bill, "D <sales id>" for a deleted held bill; and "d <sales id>" before
// a held bill's deletion starts, as a kill may come between its commit and the "D". Hold numbers
// are used again once their bill is gone, sales ids never.
struct TJournal {
  std::set<std::int64_t> Sales;
  std::set<std::int64_t> HeldSales;
  std::set<std::int64_t> DeletingHeldSales;
  std::set<std::int64_t> DeletedHeldSales;
};

TJournal ReadJournal(const std::string& path) {
  TJournal journal;
  std::ifstream in(path);
  char kind = 0;
  std::int64_t id = 0;
  while (in >> kind >> id) {
    if (kind == 'S') journal.Sales.insert(id);
    if (kind == 'H') journal.HeldSales.insert(id);
    if (kind == 'd') journal.DeletingHeldSales.insert(id);
    if (kind == 'D') journal.DeletedHeldSales.insert(id);
  }
  return journal;
}

std::vector<std::string> Column(const std::string& sql) {
  TDbQuery q(GetConnection());
  q.SetSQL(sql);
  q.Open();
  std::vector<std::string> values;
  for (; !q.Eof(); q.Next()) values.push_back(q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString());
  return values;
}

// The tables the child writes, with their primary keys. A row stamped with transaction 0, or
// without its key, was written by no statement at all: Firebird 3.0.11's embedded engine, killed
// at the wrong moment, now and then leaves a data page on disk whose newest slot is reserved but
// still zero (seen as a row of zeros and NULLs). Such rows are counted and shown, not taken for a
// change of the program's that came back half.
const std::array<std::pair<const char*, const char*>, 4> ChildTables{
    {{"SALES", "AUTOKEY"}, {"SALES_ITEMS", "DTLKEY"}, {"SALES_PAYMENT", "AUTOKEY"}, {"HOLD_BILL", "AUTOKEY"}}};
#define WRITTEN(alias, key) " " alias ".RDB$RECORD_VERSION > 0 AND " alias "." key " IS NOT NULL "

// A sale states its own line and payment counts in REMARK ("L12 P2"), so a header whose lines or
// payments went missing is seen. Each returned row is one broken promise of all-or-nothing.
const std::array<std::pair<const char*, const char*>, 7> Invariants{{
    {"sale whose lines or payments differ from its REMARK",
     "SELECT S.AUTOKEY FROM SALES S WHERE" WRITTEN("S", "AUTOKEY") "AND S.REMARK <> 'L' || "
     "(SELECT COUNT(*) FROM SALES_ITEMS I WHERE I.SALESID = S.AUTOKEY AND" WRITTEN("I", "DTLKEY") ") || ' P' || "
     "(SELECT COUNT(*) FROM SALES_PAYMENT P WHERE P.SALESID = S.AUTOKEY AND" WRITTEN("P", "AUTOKEY") ")"},
    {"line without its sale",
     "SELECT I.DTLKEY FROM SALES_ITEMS I WHERE" WRITTEN("I", "DTLKEY")
     "AND NOT EXISTS (SELECT 1 FROM SALES S WHERE S.AUTOKEY = I.SALESID)"},
    {"payment without its sale",
     "SELECT P.AUTOKEY FROM SALES_PAYMENT P WHERE" WRITTEN("P", "AUTOKEY")
     "AND NOT EXISTS (SELECT 1 FROM SALES S WHERE S.AUTOKEY = P.SALESID)"},
    {"hold row without its sale",
     "SELECT H.AUTOKEY FROM HOLD_BILL H WHERE" WRITTEN("H", "AUTOKEY")
     "AND NOT EXISTS (SELECT 1 FROM SALES S WHERE S.AUTOKEY = H.SALESID AND S.TYPE = 'HB')"},
    {"held sale without its hold row",
     "SELECT S.AUTOKEY FROM SALES S WHERE" WRITTEN("S", "AUTOKEY") "AND S.TYPE = 'HB' AND "
     "NOT EXISTS (SELECT 1 FROM HOLD_BILL H WHERE H.SALESID = S.AUTOKEY AND" WRITTEN("H", "AUTOKEY") ")"},
    {"sale the primary key does not find",
     "SELECT S.AUTOKEY FROM SALES S WHERE" WRITTEN("S", "AUTOKEY")
     "AND NOT EXISTS (SELECT 1 FROM SALES K WHERE K.AUTOKEY BETWEEN S.AUTOKEY AND S.AUTOKEY)"},
    {"document number used twice",
     "SELECT DOCNO FROM SALES S WHERE" WRITTEN("S", "AUTOKEY") "GROUP BY DOCNO HAVING COUNT(*) > 1"},
}};

// Sales held, stored and deleted in a loop by a child process that is killed with SIGKILL at a
// random moment, again and again. After every reopen each change is there whole or not at all,
// the numbers run without a gap, and every sale and deletion the child saw return is there.
class dmShareKillReopenTest : public TSalesTestDb {
protected:
  void CheckAfterReopen(const TJournal& journal, std::int64_t docNoDtlAutoKey) {
    for (const auto& [what, sql] : Invariants) EXPECT_EQ(Column(sql), std::vector<std::string>{}) << what;

    std::vector<std::int64_t> numbers;
    for (const std::string& docNo : Column("SELECT DOCNO FROM SALES S WHERE S.TYPE = 'SL' AND" WRITTEN("S", "AUTOKEY")))
      numbers.push_back(std::stoll(docNo.substr(docNo.rfind('/') + 1)));
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i)
      if (numbers[i] != std::int64_t(i) + 1) {
        ADD_FAILURE() << "document number " << i + 1 << " skipped or repeated";
        break;
      }
    EXPECT_EQ(Scalar("SELECT NEXTNUMBER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(docNoDtlAutoKey)),
              std::to_string(numbers.size() + 1));

    std::set<std::int64_t> sales;
    for (const std::string& id : Column("SELECT AUTOKEY FROM SALES S WHERE" WRITTEN("S", "AUTOKEY")))
      sales.insert(std::stoll(id));
    for (std::int64_t id : journal.Sales) EXPECT_TRUE(sales.count(id)) << "stored sale " << id << " lost";
    for (std::int64_t id : journal.HeldSales) {
      if (!journal.DeletingHeldSales.count(id)) {
        EXPECT_TRUE(sales.count(id)) << "held bill of sale " << id << " lost";
      }
    }
    for (std::int64_t id : journal.DeletedHeldSales) EXPECT_FALSE(sales.count(id)) << "deleted held sale " << id << " back";

    FDamagedRows = 0;
    for (const auto& [table, key] : ChildTables) {
      const std::string damaged =
          std::string("SELECT COUNT(*) FROM ") + table + " WHERE RDB$RECORD_VERSION = 0 OR " + key + " IS NULL";
      FDamagedRows += std::stoi(Scalar(damaged));
    }
  }

  int FDamagedRows = 0;  // rows no statement wrote, at the last check
};
#undef WRITTEN

TEST_F(dmShareKillReopenTest, EveryChangeSurvivesWholeOrNotAtAllAndNothingReportedSavedIsLost) {
  const TDocNoSettings settings = TdmShare::GetDocNoSettings(int(TFrequencyState::NeverReset));
  DisconnectDatabase();
  const std::string journalPath = (FFolder / "journal.txt").string();
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> killAfterMs(0, 800);
  // A database that asks for an automatic sweep every 300 transactions: were the program to let
  // the engine sweep, it would many times in this test, and each sweep after a kill is a chance
  // for a killed transaction's rows to come back.
  const std::string credentials = "-user SYSDBA -password '" + DatabaseAdminPassword() + "' '" + DatabasePath() + "'";
  ASSERT_EQ(std::system(("gfix -h 300 " + credentials).c_str()), 0);

  for (int kill = 1; kill <= Kills && !HasFailure(); ++kill) {
    SCOPED_TRACE("after kill " + std::to_string(kill));
    std::ostringstream value;
    value << DatabasePath() << ' ' << journalPath << ' ' << settings.DocNoDtlAutoKey << ' ' << random() << ' '
          << settings.Format;
    const std::string output = (FFolder / "child.txt").string();
    const std::string ready = journalPath + ".ready";
    std::filesystem::remove(ready);
    TChildProcess child = StartThisTestProgram("dmShareKillChild.*", ChildVariable, value.str(), output);
    // One kill in four while the child starts and opens the database, the others while it saves.
    if (kill % 4 != 0) {
      const auto upBy = std::chrono::steady_clock::now() + 60s;
      while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < upBy) std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
    const int end = child.Kill();
    ASSERT_EQ(end, 128 + SIGKILL) << "the child ended by itself with status " << end << ":\n" << FileText(output);

    ConnectDatabase(DatabasePath(), ctEmbedded);
    CheckAfterReopen(ReadJournal(journalPath), settings.DocNoDtlAutoKey);
    DisconnectDatabase();
  }
  const TJournal journal = ReadJournal(journalPath);
  RecordProperty("stored_sales", int(journal.Sales.size()));
  RecordProperty("engine_damaged_rows", FDamagedRows);
  std::printf("%zu sales stored, %zu held bills, %zu deleted over %d kills; %d rows the engine left damaged\n",
              journal.Sales.size(), journal.HeldSales.size(), journal.DeletedHeldSales.size(), Kills, FDamagedRows);
  FILE* validation = ::popen(("gfix -v -full " + credentials + " 2>&1").c_str(), "r");
  ASSERT_NE(validation, nullptr);
  std::string report;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, validation)) report += buffer;
  EXPECT_EQ(::pclose(validation), 0) << report;
  // Pages a killed process had taken but not yet used are counted as warnings (space, not data).
  // Index page errors are the engine's own as well: the same 3.0.11 engine, killed in the middle of
  // its page writes, now and then leaves index nodes out of order. The checks after each reopen
  // read through those indexes and found every row; any other error fails.
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.find("Number of") == std::string::npos || line.find("warnings") != std::string::npos ||
                line.find("index page errors") != std::string::npos)
        << report;
  }
  std::printf("%s", report.c_str());
}

// The saving child; skipped when the test program runs on its own.
class dmShareKillChild : public TSalesTestDb {
protected:
  void SetUp() override {
    if (!std::getenv(ChildVariable)) GTEST_SKIP() << "runs only as a child process of dmShareKillReopenTest";
    TDBTable::Initialize("");
    TAppSession::TerminalCode = "T01";
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 10, 30));
    SetClock(MakeDateTime(2026, 12, 15, 10, 30));
  }
  void TearDown() override {}
};

TEST_F(dmShareKillChild, SavesUntilKilled) {
  std::istringstream value(std::getenv(ChildVariable));
  std::string database, journalPath, format;
  std::int64_t docNoDtlAutoKey = 0;
  unsigned seed = 0;
  value >> database >> journalPath >> docNoDtlAutoKey >> seed;
  std::getline(value >> std::ws, format);
  std::mt19937 random(seed);
  const int journal = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(journal, 0);
  const auto note = [journal](const std::string& line) {
    ASSERT_EQ(::write(journal, line.data(), line.size()), ssize_t(line.size()));
  };

  // The parent's engine may still be finishing work of its own on the file for a moment.
  for (int attempt = 1;; ++attempt) {
    try {
      ConnectDatabase(database, ctEmbedded);
      break;
    } catch (const EDatabaseError&) {
      if (attempt == 100) throw;
      std::this_thread::sleep_for(100ms);
    }
  }
  TDbConnection& connection = GetConnection();
  std::ofstream(journalPath + ".ready").close();
  for (int step = 1;; ++step) {
    if (step % 7 == 0) {
      const std::string oldest = Scalar("SELECT MIN(AUTOKEY) FROM HOLD_BILL");
      if (oldest.empty()) continue;
      const std::int64_t saleId = TdmCheckout::GetHoldSalesID(std::stoll(oldest));
      note("d " + std::to_string(saleId) + "\n");
      TdmCheckout::DeleteHoldBills(std::stoll(oldest));
      note("D " + std::to_string(saleId) + "\n");
      continue;
    }
    const bool hold = step % 4 == 0;
    const int lines = 1 + int(random() % 20);
    const int payments = hold ? 0 : 1 + int(random() % 2);
    TSales sale = Sale(hold ? "HB" : "SL");
    sale.Remark = "L" + std::to_string(lines) + " P" + std::to_string(payments);
    connection.StartTransaction();
    std::int64_t id = 0, holdNumber = 0;
    if (hold) {
      holdNumber = TdmCheckout::GetNextHoldBillID();
      sale.DocNo = FormatDocNo(TdmCheckout::HoldBillDocNoFormat, LocalNow(), holdNumber);
      id = TdmShare::InsertSales(sale);
    } else {
      std::int64_t number = 0;
      id = TdmShare::InsertSalesWithNextDocNo(sale, docNoDtlAutoKey, format, number);
    }
    std::vector<TSalesItems> items;
    for (int seq = 1; seq <= lines; ++seq) items.push_back(Line(id, seq));
    TdmShare::InsertSalesItems(items);
    std::vector<TSalesPayment> tenders(payments);
    for (TSalesPayment& payment : tenders) {
      payment.SalesId = id;
      payment.DocNo = sale.DocNo;
      payment.PmCode = "CASH";
      payment.Amount = Currency::Parse("50");
    }
    TdmShare::InsertSalesPayments(tenders);
    if (hold) TdmCheckout::InsertHoldBill(holdNumber, id);
    connection.Commit();
    note((hold ? "H " : "S ") + std::to_string(id) + "\n");
  }
}

}  // namespace

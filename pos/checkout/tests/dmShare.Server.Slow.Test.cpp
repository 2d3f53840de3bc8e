#include "dmShare.h"

#include "ChildTestProcess.h"
#include "SalesTestDb.h"

#include <DbConnection.h>
#include <FirebirdServer.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr int SalesPerProcess = 500;
// Set for the child processes only: "index port password database docno-autokey format", the
// format last as it may hold blanks.
const char* const ChildVariable = "KASSORA_DOCNO_SERVER_CHILD";

// Two terminals' worth of sales racing for one number series from two processes through one
// Firebird server: each process has its own attachment, and every sale is one transaction as the
// checkout saves it. The rows are counted by isql-fb through the same server.
class dmShareServerTest : public TSalesTestDb {};

TEST_F(dmShareServerTest, TwoProcessesSaveEverySaleUnderItsOwnNumberThroughOneServer) {
  const TDocNoSettings settings = TdmShare::GetDocNoSettings(int(TFrequencyState::NeverReset));
  DisconnectDatabase();  // the file goes to the server, which must be the only one to open it

  TFirebirdServer server;
  std::filesystem::copy_file(DatabasePath(), server.DataFile("sales.fdb"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  std::vector<TChildProcess> children;
  for (int index = 0; index < 2; ++index) {
    std::ostringstream value;
    value << index << ' ' << server.Port() << ' ' << server.Password() << ' ' << server.DataFile("sales.fdb") << ' '
          << settings.DocNoDtlAutoKey << ' ' << settings.Format;
    children.push_back(StartThisTestProgram("dmShareServerChild.*", ChildVariable, value.str(),
                                            FFolder.string() + "/child" + std::to_string(index) + ".txt"));
  }
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE("process " + std::to_string(index));
    EXPECT_EQ(children[index].Wait(deadline), 0)
        << FileText(FFolder.string() + "/child" + std::to_string(index) + ".txt");
  }

  const std::string counts = server.Isql(
      "sales.fdb",
      "SELECT 'sales=' || COUNT(*) || ' numbers=' || COUNT(DISTINCT DOCNO) FROM SALES;\n"
      "SELECT 'process0=' || COUNT(*) FROM SALES WHERE REMARK = 'process 0';\n"
      "SELECT 'items=' || COUNT(*) FROM SALES_ITEMS I JOIN SALES S ON S.AUTOKEY = I.SALESID;\n"
      "SELECT 'payments=' || COUNT(*) FROM SALES_PAYMENT P JOIN SALES S ON S.AUTOKEY = P.SALESID "
      "AND S.DOCNO = P.DOCNO;\n"
      "SELECT 'range=' || MIN(DOCNO) || '..' || MAX(DOCNO) FROM SALES;\n"
      "SELECT 'next=' || NEXTNUMBER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(settings.DocNoDtlAutoKey) +
          ";\n");
  for (const char* want : {"sales=1000 numbers=1000", "process0=500", "items=2000", "payments=1000",
                           "range=T01-261215/00001..T01-261215/01000", "next=1001"})
    EXPECT_NE(counts.find(want), std::string::npos) << want << " not in:\n" << counts;
}

// One of the two processes above; skipped when the test program runs on its own.
class dmShareServerChild : public TSalesTestDb {
protected:
  void SetUp() override {
    if (!std::getenv(ChildVariable)) GTEST_SKIP() << "runs only as a child process of dmShareServerTest";
    TDBTable::Initialize("");
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 10, 30));
    SetClock(MakeDateTime(2026, 12, 15, 10, 30));
  }
  void TearDown() override { TdmShare::LocalClock = LocalNow; }
};

TEST_F(dmShareServerChild, SavesItsSalesThroughTheServer) {
  std::istringstream value(std::getenv(ChildVariable));
  int index = 0;
  TDbConnectionParams params;
  std::int64_t docNoDtlAutoKey = 0;
  std::string format;
  value >> index >> params.Port >> params.Password >> params.Database >> docNoDtlAutoKey;
  std::getline(value >> std::ws, format);
  params.ConnectionType = ctServer;
  params.Host = "127.0.0.1";

  TDbConnection connection(params);
  connection.Connect();
  for (int n = 0; n < SalesPerProcess; ++n) {
    connection.StartTransaction();
    try {
      TSales sale = Sale();
      sale.Remark = "process " + std::to_string(index);
      std::int64_t number = 0;
      const std::int64_t id = TdmShare::InsertSalesWithNextDocNo(connection, sale, docNoDtlAutoKey, format, number);
      TdmShare::InsertSalesItems(connection, {Line(id, 1), Line(id, 2, "B200")});
      TSalesPayment payment;
      payment.SalesId = id;
      payment.DocNo = sale.DocNo;
      payment.PmCode = "CASH";
      payment.Amount = Currency::Parse("101");
      TdmShare::InsertSalesPayments(connection, {payment});
      connection.Commit();
    } catch (...) {
      connection.Rollback();
      throw;
    }
  }
  connection.Disconnect();
}

}  // namespace

/*
 * Two threads each save 500 sales, with lines and a payment, over connections of their own, then
 * row counts check that the shared number series repeated and skipped nothing. The threads share
 * read-only settings and connection parameters, and the checks start only once both have ended.
 */
#include "dmShare.h"

#include "SalesTestDb.h"

#include <DbConnection.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

class dmShareConcurrencyTest : public TSalesTestDb {};

// Two terminals' worth of sales racing for one number series: each thread has its own attachment
// to the same database file, and every sale is one transaction as the checkout saves it.
TEST_F(dmShareConcurrencyTest, TwoAttachmentsSaveEverySaleUnderItsOwnNumber) {
  constexpr int SalesPerThread = 500;
  const TDocNoSettings settings = TdmShare::GetDocNoSettings(int(TFrequencyState::NeverReset));
  const TDbConnectionParams params = GetConnection().Params();

  // One slot per thread, sized before the threads start, so neither needs a lock. An exception
  // that left a thread's function would end the whole test program, so its text is kept here
  // instead.
  std::vector<std::string> errors(2);
  auto worker = [&](int index) {
    try {
      TDbConnection connection(params);
      connection.Connect();
      for (int n = 0; n < SalesPerThread; ++n) {
        connection.StartTransaction();
        try {
          TSales sale = Sale();
          sale.Remark = "thread " + std::to_string(index);
          std::int64_t number = 0;
          const std::int64_t id =
              TdmShare::InsertSalesWithNextDocNo(connection, sale, settings.DocNoDtlAutoKey, settings.Format, number);
          TdmShare::InsertSalesItems(connection, {Line(id, 1), Line(id, 2, "B200")});
          TSalesPayment payment;
          payment.SalesId = id;
          payment.DocNo = sale.DocNo;
          payment.PmCode = "CASH";
          payment.Amount = Currency::Parse("101");
          TdmShare::InsertSalesPayments(connection, {payment});
          connection.Commit();
        } catch (...) {
          // Undoes the header, lines and payment of this sale together; the rethrow then ends this
          // thread's loop at its first failure.
          connection.Rollback();
          throw;
        }
      }
      connection.Disconnect();
    } catch (const std::exception& e) {
      errors[index] = e.what();
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(errors[0], "");
  EXPECT_EQ(errors[1], "");

  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES"), "1000");
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT DOCNO) FROM SALES"), "1000");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES WHERE REMARK = 'thread 0'"), "500");
  // Two lines for each of the 1000 sales.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES_ITEMS"), "2000");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES_PAYMENT P JOIN SALES S ON S.AUTOKEY = P.SALESID AND S.DOCNO = P.DOCNO"),
            "1000");
  // Without clashes the series is gap-free: 1 to 1000, and the counter stands at 1001.
  EXPECT_EQ(Scalar("SELECT MIN(DOCNO) || ' ' || MAX(DOCNO) FROM SALES"), "T01-261215/00001 T01-261215/01000");
  EXPECT_EQ(Scalar("SELECT NEXTNUMBER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(settings.DocNoDtlAutoKey)),
            "1001");
}

}  // namespace

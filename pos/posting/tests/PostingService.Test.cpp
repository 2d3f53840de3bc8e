/*
 * Posts closed counter sessions to a fake back office and checks what arrives there and what is
 * recorded in the database. A session's sales are grouped into invoice batches, the result of each
 * batch is kept as one digit of a status text, and payments follow once all the batches are in.
 * Most tests post the same session twice, because the rule they protect is that a rerun adds what
 * is missing and never a second copy.
 */
#include "FakeBackOffice.h"
#include "PostingDbFixture.h"

#include <PostingService.h>
#include <dmPosting.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using testing::HasSubstr;

// Given to both the client and the fake back office, whose credentials have to agree.
const std::string Secret = "s3cret-Key/+=";

class PostingServiceTest : public TPostingDbFixture {
protected:
  // Builds a new service on each call. Two calls of Post therefore share no memory, and a rerun
  // can rely only on the database and the back office to know what was already done.
  TPostingService Service() const {
    TApiClientOptions options;
    options.Credentials.Host = FBackOffice.Host();
    options.Credentials.Region = "ap-southeast-5";
    options.Credentials.Service = "vendraaccount";
    options.Credentials.SetKeys("acct.example.test/bind01", Secret);
    options.CaFile = FBackOffice.CaFile();
    options.TimeoutMs = 10000;
    return TPostingService(TApiClient(options));
  }

  // A closed session with one paid sale per promoter given ("" for none).
  std::int64_t SessionWithSales(const std::string& counterNo, const std::vector<std::string>& promoters,
                                const std::string& payment = "CASH") {
    // The opening hours include the fixed sale time of the base fixture, 10:30 on the same day.
    const std::int64_t session = AddSession(counterNo, MakeDateTime(2026, 12, 15, 8), MakeDateTime(2026, 12, 15, 20));
    for (const std::string& promoter : promoters) {
      // Sales are added in the order of the list, so in a new test the first promoter owns S-1.
      const std::int64_t sale = AddSale(session, {.Promoter = promoter, .Amount = "10"});
      AddLine(sale);
      AddPayment(sale, payment, "1", "10", "10");
    }
    return session;
  }

  // The time passed is the close time that SessionWithSales gives its sessions.
  TPostingResult Post(const std::string& counterNo) {
    TPostingResult result;
    Service().PostCounter(counterNo, TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 20)), GetConnection(), result);
    return result;
  }

  // One digit per batch, in batch order: "101" means that the second of three is not posted. Empty
  // text means that no status was recorded.
  std::string PostStatus(const std::string& counterNo) { return TdmPosting::GetCounterPostStatus(GetConnection(), counterNo); }
  // Scalar gives empty text for NULL, so a session without a posting time reads as not posted.
  bool Posted(const std::string& counterNo) {
    return !Scalar("SELECT POSTEDAT FROM CTR_LOG WHERE COUNTERNO = '" + counterNo + "'").empty();
  }

  // Mutable because the const method Service asks it for its address and certificate file.
  mutable TFakeBackOffice FBackOffice{"acct.example.test/bind01", Secret};
};

// The stored text is matched to batches by position. Short text is filled with zeros on the right,
// so "11" for three batches reads 1, 1, 0 and the third is still to be posted. A character that is
// not a digit reads as 0, and extra digits are kept.
TEST(PostingBatchStatus, DigitsStayWithTheirBatches) {
  struct TCase { const char* Name; const char* Stored; int Count; std::vector<int> Want; };
  const TCase cases[] = {
      {"shorter text pads on the right", "11", 3, {1, 1, 0}},
      {"never posted", "", 2, {0, 0}},
      {"no digit reads 0", "1x1", 3, {1, 0, 1}},
      {"longer text stays whole", "1011", 2, {1, 0, 1, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TPostingService::DecodeBatchStatus(c.Stored, c.Count), c.Want);
  }
  // The first batch keeps its initial status. It and the failed one are both written as 0, so the
  // text says whether a batch still has to be posted but not why.
  std::vector<TInvoiceBatch> batches(3);
  batches[1].Status = TBatchStatus::bsSuccess;
  batches[2].Status = TBatchStatus::bsFailed;
  EXPECT_EQ(TPostingService::EncodeBatchStatus(batches), "010");
}

// A batch ends at 100 sales or when the promoter changes. 250 sales of one promoter give 100, 100
// and 50; 30 of A and 120 of B give 30, 100 and 20, as B does not fill up A's batch. The invoice
// numbers run on across promoters.
TEST_F(PostingServiceTest, BatchesHoldAHundredSalesOfOnePromoter) {
  SessionWithSales("T01-1", std::vector<std::string>(250, "P"));
  SessionWithSales("T01-2", [] {
    std::vector<std::string> promoters(30, "A");
    promoters.insert(promoters.end(), 120, "B");
    return promoters;
  }());
  struct TCase { const char* Counter; std::vector<std::string> Want; };
  const TCase cases[] = {
      {"T01-1", {"T01-1-1 P 100", "T01-1-2 P 100", "T01-1-3 P 50"}},
      {"T01-2", {"T01-2-1 A 30", "T01-2-2 B 100", "T01-2-3 B 20"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Counter);
    std::vector<std::string> got;
    for (const TInvoiceBatch& batch : TPostingService::BuildInvoiceBatches(GetConnection(), c.Counter))
      got.push_back(batch.InvoiceNo + " " + batch.PromoterCode + " " + std::to_string(batch.SaleKeys.size()));
    EXPECT_EQ(got, c.Want);
  }
}

TEST_F(PostingServiceTest, ASessionIsPostedWholeAndARepostAddsNothing) {
  SessionWithSales("T01-3", {"A", "B"});
  const TPostingResult first = Post("T01-3");
  // Success counts sessions, not batches: this session has two batches, one per promoter.
  EXPECT_EQ(first.Success, 1);
  EXPECT_EQ(first.Failed, 0);
  EXPECT_EQ(PostStatus("T01-3"), "11");
  EXPECT_TRUE(Posted("T01-3"));
  EXPECT_EQ(FBackOffice.Documents("salesinvoice").size(), 2u);
  // Both sales were paid in cash, so they share one payment document, named after the counter
  // session and the payment method.
  ASSERT_EQ(FBackOffice.Documents("customerpayment").size(), 1u);
  EXPECT_THAT(FBackOffice.Documents("customerpayment")[0], HasSubstr("\"docno\":\"T01-3/CASH\""));
  EXPECT_THAT(FBackOffice.Documents("salesinvoice")[0], HasSubstr("blob://S-1.xml"));

  const TPostingResult again = Post("T01-3");
  // A repeated post is reported as a success although it creates no document; the counts below
  // stay as they were.
  EXPECT_EQ(again.Success, 1);
  EXPECT_EQ(FBackOffice.Documents("salesinvoice").size(), 2u);
  EXPECT_EQ(FBackOffice.Documents("customerpayment").size(), 1u);
}

TEST_F(PostingServiceTest, ARerunCompletesWhatAFailedBatchLeftOut) {
  SessionWithSales("T01-4", {"A", "B", "C"});
  // The second invoice post fails. The third still has to be tried, which gives "101" and not
  // "100".
  FBackOffice.Fault("POST", "/salesinvoice", 2, 500, "{\"error\":{\"message\":\"down\"}}");
  const TPostingResult first = Post("T01-4");
  EXPECT_EQ(first.Success, 0);
  EXPECT_EQ(first.Failed, 1);
  ASSERT_EQ(first.Errors.size(), 1u);
  EXPECT_THAT(first.Errors[0], HasSubstr("Counter T01-4 batch T01-4-2: API Error posting Sales (POST): 500"));
  EXPECT_EQ(PostStatus("T01-4"), "101");
  EXPECT_FALSE(Posted("T01-4"));
  // Payments wait until all the invoices are in, and the session is not marked as posted before
  // that.
  EXPECT_TRUE(FBackOffice.Documents("customerpayment").empty());

  // The fault no longer applies, so this run adds the one missing invoice and then the payment.
  // Three invoices in the end show that batches 1 and 3 were not sent again.
  const TPostingResult second = Post("T01-4");
  EXPECT_EQ(second.Success, 1);
  EXPECT_EQ(PostStatus("T01-4"), "111");
  EXPECT_TRUE(Posted("T01-4"));
  EXPECT_EQ(FBackOffice.Documents("salesinvoice").size(), 3u);
  EXPECT_EQ(FBackOffice.Documents("customerpayment").size(), 1u);
}

TEST_F(PostingServiceTest, FailedPaymentsAreCompletedByTheNextRun) {
  const std::int64_t session = SessionWithSales("T01-5", {"A"});
  // The card sale has no promoter, so it forms a batch of its own beside A's; that is why the
  // status is "11".
  const std::int64_t card = AddSale(session, {.Amount = "5"});
  AddLine(card, {.UnitPrice = "5", .Discounted = "5"});
  AddPayment(card, "CARD", "1", "5", "5");
  // The second payment post fails, after the first one has been accepted.
  FBackOffice.Fault("POST", "/customerpayment", 2, 500, "{\"error\":{\"message\":\"busy\"}}");
  const TPostingResult first = Post("T01-5");
  EXPECT_EQ(first.Failed, 1);
  ASSERT_EQ(first.Errors.size(), 1u);
  EXPECT_THAT(first.Errors[0], HasSubstr("Counter T01-5 payment: API Error Posting Payment (POST): 500"));
  // All the batches are in, yet the session stays unposted, because the digits cover invoices and
  // not payments. POSTEDAT is what shows that payments are complete too.
  EXPECT_EQ(PostStatus("T01-5"), "11");
  EXPECT_FALSE(Posted("T01-5"));
  EXPECT_EQ(FBackOffice.Documents("customerpayment").size(), 1u);

  const TPostingResult second = Post("T01-5");
  EXPECT_EQ(second.Success, 1);
  EXPECT_TRUE(Posted("T01-5"));
  const std::vector<std::string> payments = FBackOffice.Documents("customerpayment");
  // Two documents, not three: the payment accepted in the first run is not repeated.
  ASSERT_EQ(payments.size(), 2u);
  EXPECT_THAT(payments[0], HasSubstr("T01-5/CARD"));
  EXPECT_THAT(payments[1], HasSubstr("T01-5/CASH"));
}

TEST_F(PostingServiceTest, SessionsWithoutValidSalesOrAnotherModePostNothing) {
  const std::int64_t session = AddSession("T01-6", MakeDateTime(2026, 12, 15, 8), MakeDateTime(2026, 12, 15, 20));
  // The only sale is voided, so the session has nothing to post. It counts neither as a success
  // nor as a failure, and no status is written.
  AddSale(session, {.Voided = true});
  EXPECT_EQ(Post("T01-6").Success + Post("T01-6").Failed, 0);
  EXPECT_EQ(PostStatus("T01-6"), "");

  SessionWithSales("T01-7", {"A"});
  auto query = TdmPosting::CreateManualPostingQuery(TPostMode::CounterClose);
  // The range takes in all of December, so the session closed on the 15th is found.
  TdmPosting::UpdatePostingQuery(*query, DateOf(MakeDateTime(2026, 12, 1)), DateOf(MakeDateTime(2026, 12, 31)));
  int progressCalls = 0;
  TPostingResult result;
  // The mode passed here differs from the configured one, CounterClose, so the call ends before
  // the first session and reports no progress. The empty request list below also covers the two
  // posts of T01-6.
  Service().PostCounters(*query, GetConnection(), false, result, TPostMode::PerBill,
                         [&](int, int) { ++progressCalls; });
  EXPECT_EQ(progressCalls, 0);
  EXPECT_TRUE(FBackOffice.Requests().empty());

  std::vector<std::pair<int, int>> progress;
  Service().PostCounters(*query, GetConnection(), false, result, TPostMode::CounterClose,
                         [&](int done, int total) { progress.emplace_back(done, total); });
  EXPECT_EQ(result.Success, 1);
  // The total is 1: T01-7 is the one session reported, and T01-6, with its voided sale, is not
  // part of the count.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// Two threads post one session at once, each on its own connection: the second waits for the
// first and then finds everything in the back office, so nothing is refused as a duplicate.
TEST_F(PostingServiceTest, OnePostingPerCounterAtATime) {
  SessionWithSales("T01-8", {"A", "B"});
  const TPostingService service = Service();
  const TDbConnectionParams params = GetConnection().Params();
  // Each thread writes to its own element, so the results need no lock; they are read after both
  // joins.
  TPostingResult results[2];
  std::string failures[2];
  const auto post = [&](int n) {
    // An exception that left a thread function would end the whole test process, so it is caught
    // and kept as text for the checks below.
    try {
      // The connection is made inside the thread, from parameters copied beforehand, so the two
      // threads share the service but no database connection.
      TDbConnection connection(params);
      connection.Connect();
      service.PostCounter("T01-8", TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 20)), connection, results[n]);
    } catch (const std::exception& e) {
      failures[n] = e.what();
    }
  };
  std::thread first(post, 0), second(post, 1);
  first.join();
  second.join();
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(failures[n], "");
    // Both runs report success, the later one as a repost that finds nothing left to add. The
    // totals below are those of a single posting: two invoices and one payment.
    EXPECT_EQ(results[n].Success, 1);
    EXPECT_TRUE(results[n].Errors.empty());
  }
  EXPECT_EQ(FBackOffice.Documents("salesinvoice").size(), 2u);
  EXPECT_EQ(FBackOffice.Documents("customerpayment").size(), 1u);
}

}  // namespace

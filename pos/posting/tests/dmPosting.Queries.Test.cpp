/*
 * Checks the posting queries against a database that the fixture fills: which sessions the manual
 * posting window lists, how its grid rows are built, how sales are grouped and summed, and how a
 * session's posting columns and dates are read. Each test first adds sessions, then sales under
 * the key that AddSession returns, and calls the static methods of TdmPosting on that data. A
 * listing takes two steps, creating an empty query and then updating it for a range of days; the
 * grid test adds a third, which turns the query's rows into display rows in a memory dataset.
 */
#include "PostingDbFixture.h"

#include <PostingService.h>
#include <dmPosting.h>

#include <MemDataSet.h>

#include <gtest/gtest.h>

namespace {

class PostingQueriesTest : public TPostingDbFixture {
protected:
  // COUNTERNO of each row of the window's query for the days given.
  static std::vector<std::string> Listed(TDate from, TDate to) {
    auto query = TdmPosting::CreateManualPostingQuery(TPostMode::CounterClose);
    EXPECT_EQ(query->RecordCount(), 0u) << "the query starts empty";
    TdmPosting::UpdatePostingQuery(*query, from, to);
    std::vector<std::string> numbers;
    // Numbers are collected in the order the query gives them, so comparing the vector checks the
    // sort order as well as the choice of rows.
    for (; !query->Eof(); query->Next()) numbers.push_back(query->FieldByName("COUNTERNO").AsString());
    return numbers;
  }
};

constexpr TDate Dec(unsigned day) { return TDate{std::chrono::year(2026), std::chrono::month(12), std::chrono::day(day)}; }

TEST_F(PostingQueriesTest, WindowListsClosedSessionsOfTheRangeWithValidSales) {
  // Open and close fall on the same day, so closeDay alone decides whether a session lies in the
  // range.
  const auto add = [this](const char* no, unsigned closeDay, TSaleRow sale, int method = 0) {
    const std::int64_t session = AddSession(no, MakeDateTime(2026, 12, closeDay, 8), MakeDateTime(2026, 12, closeDay, 23, 59), method);
    AddSale(session, sale);
  };
  add("C-LAST", 10, {});                // closed late on the last day of the range
  add("C-AFTER", 11, {});               // a day later
  add("C-FIRST", 1, {});                // first day
  add("C-VOID", 5, {.Voided = true});   // only voided sales
  add("C-HELD", 5, {.Type = "HB"});     // only a held bill
  add("C-METHOD", 5, {}, 1);            // another posting method
  // This session has a valid sale and an opening day inside the range, so only its missing close
  // time can keep it off the list.
  AddSale(AddSession("C-OPEN", MakeDateTime(2026, 12, 5, 8), std::nullopt));
  // C-LAST closes at 23:59 on the 10th, so the end date has to cover its whole day; a bound at
  // midnight on the 10th would lose it. It was added before C-FIRST, so the expected order is not
  // the order of insertion.
  EXPECT_EQ(Listed(Dec(1), Dec(10)), (std::vector<std::string>{"C-FIRST", "C-LAST"}));
}

TEST_F(PostingQueriesTest, GridRowsShowAmountsCashierAndBatchMarks) {
  const std::int64_t posted = AddSession("T01-1", MakeDateTime(2026, 12, 3, 8), MakeDateTime(2026, 12, 3, 20));
  AddSale(posted, {.Amount = "100", .DiscAmt = "5", .TaxAmt = "6", .Rounding = "-0.02"});
  AddSale(posted, {.Promoter = "P1", .Amount = "10"});
  const std::int64_t fresh = AddSession("T01-2", MakeDateTime(2026, 12, 4, 8), MakeDateTime(2026, 12, 4, 20));
  AddSale(fresh, {.Amount = "20"});
  // The first session has a sale without promoter and one for P1, which makes two batches.
  // POSTSTATUS holds one character for each batch, so '11' marks both of them.
  Db.Exec("UPDATE " + TDBTable::CTR_LOG + " SET POSTSTATUS = '11', POSTEDAT = CURRENT_TIMESTAMP WHERE AUTOKEY = " +
          std::to_string(posted));

  auto query = TdmPosting::CreateManualPostingQuery(TPostMode::CounterClose);
  TdmPosting::UpdatePostingQuery(*query, Dec(1), Dec(31));
  TMemDataSet grid;
  TdmPosting::CreatePostingRowQuery(*query, grid, GetConnection());
  ASSERT_EQ(grid.RecordCount(), 2);
  grid.First();
  EXPECT_EQ(grid.FieldByName("COUNTERNO").AsString(), "T01-1");
  EXPECT_EQ(grid.FieldByName("DOCNO").AsString(), "T01-1-1 ✔ , T01-1-2 ✔");
  EXPECT_EQ(grid.FieldByName("POSTED").AsString(), "Yes");
  EXPECT_EQ(grid.FieldByName("CASHIER").AsString(), "Aina");
  // First sale 100 - 5 + 6 - 0.02 = 100.98, plus 10 from the second, gives 110.98. Tax is part of
  // this figure, unlike the amount of GetBatchSummary.
  EXPECT_EQ(grid.FieldByName("AMOUNT").AsCurrency(), Currency::Parse("110.98"));
  EXPECT_EQ(grid.FieldByName("OPENAT").AsDateTime(), MakeDateTime(2026, 12, 3, 8));
  EXPECT_FALSE(grid.FieldByName("CLOSEATSTR").AsString().empty());
  grid.Next();
  // POSTSTATUS was not written for this session, yet its single batch is still listed, with the
  // mark for not posted.
  EXPECT_EQ(grid.FieldByName("DOCNO").AsString(), "T01-2-1 ✖");
  EXPECT_EQ(grid.FieldByName("POSTED").AsString(), "No");
}

TEST_F(PostingQueriesTest, SalesAreGroupedByPromoterInKeyOrder) {
  const std::int64_t session = AddSession("T01-9", MakeDateTime(2026, 12, 3, 8), MakeDateTime(2026, 12, 3, 20));
  const std::int64_t b1 = AddSale(session, {.Promoter = "B"});
  const std::int64_t none = AddSale(session, {});
  const std::int64_t a = AddSale(session, {.Promoter = "A"});
  const std::int64_t b2 = AddSale(session, {.Promoter = "B"});
  AddSale(session, {.Promoter = "A", .Voided = true});
  // A document number of spaces only counts as none, so this sale and the voided one before it
  // must be missing from group A.
  AddSale(session, {.Promoter = "A", .DocNo = "  "});
  const std::vector<TSalesGroup> groups = TdmPosting::GetSalesGroupKeys(GetConnection(), "T01-9");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].PromoterCode, "");
  EXPECT_EQ(groups[0].Keys, (std::vector<std::int64_t>{none}));
  EXPECT_EQ(groups[1].PromoterCode, "A");
  EXPECT_EQ(groups[1].Keys, (std::vector<std::int64_t>{a}));
  EXPECT_EQ(groups[2].PromoterCode, "B");
  // The two B sales were added with others between them and must still end up in one group, with
  // their keys in the order they were added.
  EXPECT_EQ(groups[2].Keys, (std::vector<std::int64_t>{b1, b2}));
}

TEST_F(PostingQueriesTest, BatchSummaryAddsRoundingAndTakesOffDiscountWithoutTax) {
  const std::int64_t session = AddSession("T01-3", MakeDateTime(2026, 12, 3, 8), MakeDateTime(2026, 12, 3, 20));
  const std::int64_t one = AddSale(session, {.Amount = "100", .DiscAmt = "5", .TaxAmt = "6", .Rounding = "-0.02"});
  const std::int64_t two = AddSale(session, {.Amount = "50", .Rounding = "0.01"});
  const std::int64_t voided = AddSale(session, {.Amount = "70", .Voided = true});
  Currency discount, rounding, amount;
  EXPECT_TRUE(TdmPosting::GetBatchSummary(GetConnection(), {one, two, voided}, discount, rounding, amount));
  EXPECT_EQ(discount, Currency::Parse("5"));
  EXPECT_EQ(rounding, Currency::Parse("-0.01"));
  // 100 - 5 - 0.02 + 50 + 0.01 = 144.99. The tax of 6 is left out and the voided 70 adds nothing.
  EXPECT_EQ(amount, Currency::Parse("144.99"));
  EXPECT_FALSE(TdmPosting::GetBatchSummary(GetConnection(), {voided}, discount, rounding, amount));
  // With no valid sale the result is false and the amount goes back to zero instead of keeping the
  // 144.99 of the call before.
  EXPECT_EQ(amount, Currency());
  EXPECT_FALSE(TdmPosting::GetBatchSummary(GetConnection(), {}, discount, rounding, amount));
  // SQL does not accept an empty IN list, so no keys become the single value 0.
  EXPECT_EQ(TdmPosting::BuildINClause({}), "0");
  EXPECT_EQ(TdmPosting::BuildINClause({3, 1, 20}), "3,1,20");
}

TEST_F(PostingQueriesTest, PostingColumnsAndDateRangeOfASession) {
  const std::int64_t session = AddSession("T01-4", MakeDateTime(2026, 12, 3, 23, 30), MakeDateTime(2026, 12, 4, 0, 30));
  EXPECT_EQ(TdmPosting::GetCounterPostStatus(GetConnection(), "T01-4"), "");
  // An unknown session reads the same as one without a status: both give an empty string.
  EXPECT_EQ(TdmPosting::GetCounterPostStatus(GetConnection(), "NONE"), "");
  TdmPosting::UpdateCounterPostStatus(GetConnection(), "T01-4", "101");
  EXPECT_EQ(TdmPosting::GetCounterPostStatus(GetConnection(), "T01-4"), "101");
  // A busy day: 2,500 sales of one promoter are 25 batches.
  TdmPosting::UpdateCounterPostStatus(GetConnection(), "T01-4", std::string(25, '1'));
  EXPECT_EQ(TdmPosting::GetCounterPostStatus(GetConnection(), "T01-4"), std::string(25, '1'));
  TPostingService::MarkCounterPosted(GetConnection(), "T01-4");
  EXPECT_FALSE(Scalar("SELECT POSTEDAT FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(session)).empty());

  TDate from = Dec(20), to = Dec(21);
  // A key without a session must leave both dates as the caller set them, which is why they start
  // at the 20th and 21st.
  TdmPosting::GetCounterDateRange(session + 100, from, to);
  EXPECT_EQ(from, Dec(20));
  EXPECT_EQ(to, Dec(21));
  // The session runs from 23:30 to 00:30, so its range spans two days although it lasts one hour.
  TdmPosting::GetCounterDateRange(session, from, to);
  EXPECT_EQ(from, Dec(3));
  EXPECT_EQ(to, Dec(4));
}

}  // namespace

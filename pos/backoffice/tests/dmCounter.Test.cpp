/*
 * Runs the counter data module against a test database through a session's life: opening, cash
 * movements, closing, undoing the close, and the lists and summaries made from it. The current
 * session and clock live in the static TAppSession, which opening a counter updates and which
 * tests set to move the date. A full close has a fixed order: read the closing summary, enter the
 * counted amount, then in one transaction store the payment rows and update the session with
 * totals read from the database. The last test covers the parsing of typed cash amounts and needs
 * no database.
 */
#include "dmCounter.h"

#include "CounterService.h"
#include "CounterTestDb.h"

#include <MemDataSet.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace {

// Fixture for the database tests. Its helpers shorten opening a session, adding a signed cash
// movement and reading the closing summary.
class CounterDataTest : public TCounterTestDb {
protected:
  // OpenCounter hands the new key back through TAppSession::CounterID. The next Open overwrites
  // that value, so a test with several sessions must keep the returned id.
  std::int64_t Open(const char* amount = "100.00", const std::string& note = "") {
    TdmCounter::OpenCounter(Currency::Parse(amount), note);
    return TAppSession::CounterID;
  }
  // Inserts the entry directly, without BuildCashFlowEntry, so nothing turns the sign here: the
  // caller must pass a cash-out amount as negative.
  static void CashFlow(std::int64_t counterID, const char* type, const char* amount) {
    TCashFlowEntry e;
    e.UserID = 7;
    e.CounterID = counterID;
    e.DocDateTime = TAppSession::Current;
    e.TypeCode = type;
    e.Amount = Currency::Parse(amount);
    TdmCounter::InsertCashFlowRecord(e);
  }
  // Expected and knock-off per "code/currency" of the closing summary.
  static std::map<std::string, std::pair<std::string, std::string>> Summary(std::int64_t counterID) {
    // The first argument names the payment method that counts as cash; its expected amount also
    // carries the opening float and the cash movements.
    auto s = TdmCounter::GetClosingSummary("CASH", counterID);
    std::map<std::string, std::pair<std::string, std::string>> rows;
    // The rate is not part of the key, so two rates of one currency would overwrite each other in
    // this map. Use it only where a currency has a single rate. Base-currency rows have an empty
    // currency, as in "CASH/".
    for (s->First(); !s->Eof(); s->Next())
      rows[s->FieldByName("pm_code").AsString() + "/" + s->FieldByName("CURRENCY_CODE").AsString()] = {
          s->FieldByName("Expected").AsCurrency().ToString(2), s->FieldByName("SALES_AMOUNT").AsCurrency().ToString(2)};
    return rows;
  }
};

TEST(CounterNoSuffix, LettersGoOnAfterZ) {
  struct TCase { std::int64_t Before; const char* Want; };
  // The input is the number of sessions the terminal already has that day. The first session gets
  // no letter, the 27th earlier one leads to AA, and 28 = 26 + 2 gives AB.
  const TCase cases[] = {{0, ""}, {1, "A"}, {2, "B"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"},
                         {702, "ZZ"}, {703, "AAA"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Before);
    EXPECT_EQ(TdmCounter::CounterNoSuffix(c.Before), c.Want);
  }
}

TEST_F(CounterDataTest, SessionsOfADayAreNumberedInTurnAndTheNoteKept) {
  const std::int64_t first = Open("12.50", "");
  EXPECT_TRUE(TAppSession::IsCounterOpen);
  // In SQL, joining with || gives NULL as soon as one operand is NULL, so this comparison also
  // proves that the four columns are filled. The empty note is stored as "-".
  EXPECT_EQ(Scalar("SELECT COUNTERNO || '|' || NOTE || '|' || OPENBAL || '|' || OPENBYID FROM CTR_LOG WHERE AUTOKEY = " +
                   std::to_string(first)),
            "T01-20261215|-|12.50|7");
  // A note of blanks is not treated as empty: it is stored unchanged, unlike the "-" above.
  const std::int64_t second = Open("0", "   ");
  EXPECT_EQ(Scalar("SELECT COUNTERNO || '|' || NOTE || '|' FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(second)),
            "T01-20261215A|   |");
  EXPECT_EQ(TdmCounter::GetCounterNo(Open()), "T01-20261215B");
  // Another terminal's sessions and other days do not count.
  Exec("INSERT INTO CTR_LOG (TERMINALID, DOCDATE) VALUES (2, '2026-12-15')");
  Exec("INSERT INTO CTR_LOG (TERMINALID, DOCDATE) VALUES (1, '2026-12-14')");
  // Three sessions were opened above, so these 24 make 27 for the terminal and day, and the next
  // one gets AA. The rows carry no COUNTERNO, so the suffix must come from counting sessions, not
  // from the last number.
  for (int i = 0; i < 24; ++i) Exec("INSERT INTO CTR_LOG (TERMINALID, DOCDATE) VALUES (1, '2026-12-15')");
  EXPECT_EQ(TdmCounter::GetCounterNo(Open()), "T01-20261215AA");
  // A new local day starts again without a suffix, although the day before reached AA.
  TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 16, 8, 0));
  EXPECT_EQ(TdmCounter::GetCounterNo(Open()), "T01-20261216");
}

TEST_F(CounterDataTest, WithoutSalesEveryActiveMethodIsListedAndCashHoldsFloatAndCashFlow) {
  const std::int64_t id = Open("100.00");
  CashFlow(id, "CI", "20.00");
  CashFlow(id, "CO", "-5.50");
  // Cash is expected at 100.00 + 20.00 - 5.50 = 114.50, while its knock-off stays 0.00 because
  // float and cash movements are not sales.
  const std::map<std::string, std::pair<std::string, std::string>> want = {
      {"CARD/", {"0.00", "0.00"}}, {"CASH/", {"114.50", "0.00"}}, {"USD/USD", {"0.00", "0.00"}}};
  EXPECT_EQ(Summary(id), want);
  auto s = TdmCounter::GetClosingSummary("CASH", id);
  EXPECT_EQ(s->FieldByName("Payment Method").AsString(), "Card");  // ordered by name
  // NULL means not counted yet, which must stay distinct from a counted amount of zero.
  EXPECT_TRUE(s->FieldByName("ACTUAL_AMT").IsNull());
}

TEST_F(CounterDataTest, ForeignLinesAreConvertedPerLineAndRefundsLowerTheKnockOff) {
  const std::int64_t id = Open("0");
  // 10.00 at 4.6667 is 46.667, which becomes 46.67 in the base currency.
  AddPayment(AddSale(id, "SL", "46.67"), "USD", "10.00", "46.67", "4.6667");
  AddPayment(AddSale(id, "SL", "30.00"), "CARD", "30.00", "30.00");
  AddPayment(AddSale(id, "SL", "-40.00"), "CARD", "-40.00", "-40.00");  // a sale below 0
  AddPayment(AddSale(id, "SL", "99.00", "0", "0", true), "CARD", "99.00", "99.00");  // voided
  AddPayment(AddSale(id, "SL", "12.00"), "OLD", "12.00", "12.00");  // inactive, but has sales
  // CARD is 30.00 - 40.00 = -10.00; the voided 99.00 is left out. OLD appears despite being
  // inactive, since its 12.00 would otherwise be missing from the close.
  const std::map<std::string, std::pair<std::string, std::string>> want = {
      {"CARD/", {"-10.00", "-10.00"}}, {"CASH/", {"0.00", "0.00"}}, {"OLD/", {"12.00", "12.00"}},
      {"USD/USD", {"46.67", "46.67"}}};
  EXPECT_EQ(Summary(id), want);
}

TEST_F(CounterDataTest, CloseTotalsCountEachDocumentOnceAndUndoReopens) {
  const std::int64_t id = Open("50.00");
  // One document with two payments: if its totals were summed over the payment rows, the discount
  // of 5.00 and tax of 6.00 would be counted twice.
  const std::int64_t twoTenders = AddSale(id, "SL", "100.00", "5.00", "6.00");
  AddPayment(twoTenders, "CASH", "60.00", "60.00");
  AddPayment(twoTenders, "CARD", "40.00", "40.00");
  AddPayment(AddSale(id, "SL", "20.00", "1.00", "1.20", true), "CASH", "20.00", "20.00");
  AddPayment(AddSale(id, "RF", "-15.00"), "CASH", "-15.00", "0");
  CashFlow(id, "CI", "10.00");

  auto summary = TdmCounter::GetClosingSummary("CASH", id);
  ASSERT_TRUE(summary->Locate("pm_code", {std::string("CASH")}));
  summary->Edit();
  // Expected cash is 50.00 + 60.00 - 15.00 + 10.00 = 105.00. Counting 104.00 makes the two differ,
  // so the check on CASHBAL below can tell which one was stored.
  summary->FieldByName("ACTUAL_AMT").SetAsCurrency(Currency::Parse("104.00"));
  summary->Post();
  // The payment rows and the session's closing columns belong together; the transaction keeps a
  // failure between the two writes from leaving half a close.
  GetConnection().StartTransaction();
  TdmCounter::InsertCtrPayment(*summary, id);
  const TCtrLogSummary totals = TdmCounter::GetCounterLogSummary(id);
  TdmCounter::UpdateCtrLog(totals, summary.get(), "CASH");
  GetConnection().Commit();
  // The voided sale is absent from COUNTBILL but still adds to tax and discount: 6.00 + 1.20 =
  // 7.20 and 5.00 + 1.00 = 6.00. CASHBAL holds the counted 104.00, not the expected amount.
  EXPECT_EQ(Scalar("SELECT CASHINOUT || '|' || CASHBAL || '|' || VOIDAMT || '|' || TAXAMT || '|' || DISCAMT || '|' || "
                   "SALESRETURNAMT || '|' || COUNTBILL || '|' || COUNTVOID || '|' || COUNTCN || '|' || CLOSEBYID "
                   "FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(id)),
            "10.00|104.00|20.00|7.20|6.00|-15.00|1|1|1|7");
  // One row per listed method, CARD, CASH and USD, even though USD took no payment.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CTR_LOG_PAYMENT WHERE CTRLOGID = " + std::to_string(id)), "3");

  TdmCounter::UpdateUndoCtrLog(id);
  // The session is loaded again from the database, so finding the same id shows that the undo made
  // it the open one.
  TAppSession::LoadCounterSession();
  EXPECT_EQ(TAppSession::CounterID, id);
  EXPECT_EQ(Scalar("SELECT IIF(CLOSEAT IS NULL AND CLOSEBYID IS NULL AND COUNTBILL IS NULL, 'open', 'closed') FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(id)),
            "open");
  // The counted amount comes back into the next close's summary, and a second close overwrites.
  summary = TdmCounter::GetClosingSummary("CASH", id);
  ASSERT_TRUE(summary->Locate("pm_code", {std::string("CASH")}));
  // Undo clears the closing columns of the session but keeps its payment rows, which is where this
  // amount comes from.
  EXPECT_EQ(summary->FieldByName("ACTUAL_AMT").AsCurrency(), Currency::Parse("104.00"));
  GetConnection().StartTransaction();
  TdmCounter::InsertCtrPayment(*summary, id);
  TdmCounter::UpdateCtrLog(TdmCounter::GetCounterLogSummary(id), summary.get(), "CASH");
  GetConnection().Commit();
  // Still three rows, not six: storing the payments again replaces those of the first close.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CTR_LOG_PAYMENT WHERE CTRLOGID = " + std::to_string(id)), "3");
  EXPECT_EQ(Scalar("SELECT COUNTBILL FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(id)), "1");
}

TEST_F(CounterDataTest, CashSummaryAndPostedState) {
  const std::int64_t id = Open("100.00");
  AddPayment(AddSale(id, "SL", "30.00"), "CASH", "30.00", "30.00");
  AddPayment(AddSale(id, "SL", "8.00", "0", "0", true), "CASH", "8.00", "8.00");
  CashFlow(id, "CI", "20.00");
  CashFlow(id, "CO", "-12.50");
  // The counted amount is put in directly, so the cash summary can be checked without going
  // through a close.
  Exec("INSERT INTO CTR_LOG_PAYMENT (CTRLOGID, PMMETHODCODE, CURRENCYCODE, RATE, ACTUALAMT) VALUES (" +
       std::to_string(id) + ", 'CASH', '', 1, 140)");
  const TCashSummary s = TdmCounter::GetCashSummary(id, "CASH");
  EXPECT_EQ(s.CashSales.ToString(2), "30.00");
  EXPECT_EQ(s.OpeningCash.ToString(2), "100.00");
  EXPECT_EQ(s.CashIn.ToString(2), "20.00");
  EXPECT_EQ(s.CashOut.ToString(2), "-12.50");
  // 100.00 + 30.00 + 20.00 - 12.50 = 137.50. Cash out already carries its minus sign and is added;
  // the voided 8.00 does not count.
  EXPECT_EQ(s.ExpectedTotal.ToString(2), "137.50");
  EXPECT_EQ(s.ActualCash.ToString(2), "140.00");
  // Variance is counted minus expected, 140.00 - 137.50, so a surplus is positive and a shortage
  // negative.
  EXPECT_EQ(s.Variance.ToString(2), "2.50");

  // Despite its name, the method answers yes or no: true for an existing session that is not
  // posted yet, false for an unknown one and, once POSTEDAT is set, false for this one too.
  EXPECT_TRUE(TdmCounter::GetCounterLogPostedAt(id));
  EXPECT_FALSE(TdmCounter::GetCounterLogPostedAt(id + 1000));
  Exec("UPDATE CTR_LOG SET POSTEDAT = CURRENT_TIMESTAMP WHERE AUTOKEY = " + std::to_string(id));
  EXPECT_FALSE(TdmCounter::GetCounterLogPostedAt(id));
  EXPECT_EQ(TdmCounter::GetCounterNo(id + 1000), "");
}

TEST_F(CounterDataTest, ACashMovementWithABlankReasonStoresNull) {
  const std::int64_t id = Open();
  TCashFlowEntry e;
  std::string error;
  // The caption decides type and sign: "20" typed under "Cash Out" becomes CO with -20.00. The
  // assertion is fatal because the insert needs a filled entry.
  ASSERT_TRUE(TCounterService().BuildCashFlowEntry("Cash Out", "20", "  ", 7, id, TAppSession::Current, e, error));
  TdmCounter::InsertCashFlowRecord(e);
  // COALESCE is needed because a NULL description would turn the whole joined text into NULL; the
  // word "null" shows that the blanks were not stored as they are.
  EXPECT_EQ(Scalar("SELECT \"TYPE\" || '|' || AMOUNT || '|' || COALESCE(DESCRIPTION, 'null') FROM CASH_FLOW"),
            "CO|-20.00|null");
}

// A session opened late on one day and closed early on the next is listed on both local days,
// also where the closing is still the first day in UTC.
TEST_F(CounterDataTest, TheCounterListFindsASessionOnBothLocalDaysItSpans) {
  const char* oldTz = std::getenv("TZ");
  // The value is copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "Asia/Kuala_Lumpur", 1);
  tzset();
  // The zone has to be set before this conversion. At UTC+8, 23:30 on the 15th is 15:30 UTC, and
  // the closing at 07:30 on the 16th is 23:30 UTC, still the 15th. A filter on UTC dates would
  // miss the session on the 16th.
  TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 23, 30));
  const std::int64_t id = Open();
  TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 16, 7, 30));
  GetConnection().StartTransaction();
  // A close without a payment summary is allowed; the session is then closed from its totals
  // alone.
  TdmCounter::UpdateCtrLog(TdmCounter::GetCounterLogSummary(id), nullptr, "CASH");
  GetConnection().Commit();
  auto listed = [](unsigned day) {
    auto q = TdmCounter::GetCounterLogFiltered({std::chrono::year(2026) / 12 / day, true});
    q->Open();
    std::string ids;
    // Keys are joined without a separator: an empty text means no session, and an extra one would
    // make the text differ from the single id wanted.
    for (; !q->Eof(); q->Next()) ids += q->FieldByName("AUTOKEY").AsString();
    return ids;
  };
  const std::string want = std::to_string(id);
  EXPECT_EQ(listed(14), "");
  EXPECT_EQ(listed(15), want);
  EXPECT_EQ(listed(16), want);
  EXPECT_EQ(listed(17), "");
  // An empty filter sets no date limit, so the session is listed whatever its day.
  auto all = TdmCounter::GetCounterLogFiltered({});
  all->Open();
  EXPECT_EQ(all->FieldByName("OPENBYNAME").AsString(), "Alice");
  EXPECT_EQ(all->FieldByName("CODE").AsString(), "");
  // The zone belongs to the whole process, so it must go back to its former value, or to being
  // unset, before other tests run.
  if (oldTz) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// The document counts are INTEGER: a session of more than 32 767 bills closes.
TEST_F(CounterDataTest, ASessionOfMoreThanShortRangeBillsCloses) {
  const std::int64_t id = Open();
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K BIGINT; BEGIN WHILE (I < 32800) DO BEGIN "
       "INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, VOIDAT) VALUES (IIF(:I < 32770, 'SL', 'RF'), " + std::to_string(id) +
       ", 1, NULL) RETURNING AUTOKEY INTO :K; INSERT INTO SALES_PAYMENT (SALESID, PMCODE, AMOUNT, KNOCKOFF) VALUES "
       "(:K, 'CASH', 1, 1); I = I + 1; END END");
  GetConnection().StartTransaction();
  TdmCounter::UpdateCtrLog(TdmCounter::GetCounterLogSummary(id), nullptr, "CASH");
  GetConnection().Commit();
  EXPECT_EQ(Scalar("SELECT COUNTBILL || '|' || COUNTCN FROM CTR_LOG WHERE AUTOKEY = " + std::to_string(id)), "32770|30");
}

// The rows of a management summary as "a|b|c" texts (NULL as "null").
std::vector<std::string> Rows(TDbQuery& q, std::initializer_list<const char*> fields) {
  q.Open();
  std::vector<std::string> rows;
  for (; !q.Eof(); q.Next()) {
    std::string row;
    for (const char* f : fields) {
      const TDbField& field = q.FieldByName(f);
      row += (row.empty() ? "" : "|") + (field.IsNull() ? std::string("null") : field.AsString());
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(CounterDataTest, ManagementSummariesOfAnOpenAndThenAClosedSession) {
  const std::int64_t id = Open("100.00");
  const std::int64_t twoTenders = AddSale(id, "SL", "70.00", "2.00", "3.00");
  AddPayment(twoTenders, "CASH", "50.00", "50.00");
  AddPayment(twoTenders, "CARD", "20.00", "20.00");
  AddPayment(AddSale(id, "SL", "46.67"), "USD", "10.00", "46.67", "4.6667");
  AddPayment(AddSale(id, "SL", "23.34"), "USD", "5.00", "23.34", "4.6667");
  // The same currency at a second rate must form a row of its own in the summaries, not be merged
  // into the 4.6667 row.
  AddPayment(AddSale(id, "SL", "4.00"), "USD", "1.00", "4.00", "4.0000");  // another rate
  AddPayment(AddSale(id, "SL", "99.00", "9.00", "9.00", true), "CASH", "99.00", "99.00");  // voided
  AddPayment(AddSale(id, "RF", "-15.00", "1.00", "1.00"), "CASH", "-15.00", "0");
  Exec("INSERT INTO SALES_ITEMS (SALESID, DISCAMT, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, TAXINCLUSIVE) VALUES (" +
       std::to_string(twoTenders) + ", 1.50, FALSE, FALSE, FALSE, FALSE)");
  CashFlow(id, "CI", "20.00");
  CashFlow(id, "CO", "-5.50");
  // Another session's document stays out of every summary.
  AddPayment(AddSale(id + 1000, "SL", "7.00"), "CASH", "7.00", "7.00");

  // The first use takes the six fields; the check after closing leaves out the method name at
  // index 1.
  const char* sales[] = {"PM_CODE", "Payment Method", "CURRENCY_CODE", "CURRENCY_RATE", "AMOUNT", "SALES_COUNT"};
  auto live = TdmCounter::GetLiveSalesSummary(id);
  // The query is handed over unopened, so the caller decides when it runs.
  EXPECT_FALSE(live->Active());
  // USD at 4.6667 is 15.00 * 4.6667 = 70.0005, shown as 70.00; adding the rounded 46.67 and 23.34
  // would give 70.01. Cash is 50.00 - 15.00 = 35.00 with a count of 1, because the return lowers
  // the amount without counting as a sale.
  EXPECT_EQ(Rows(*live, {sales[0], sales[1], sales[2], sales[3], sales[4], sales[5]}),
            (std::vector<std::string>{"CARD|Card||1|20.00|1", "CASH|Cash||1|35.00|1", "USD|US Dollar|USD|4|4.00|1",
                                      "USD|US Dollar|USD|4.6667|70.00|2"}));
  auto deductions = TdmCounter::GetDeductionSummary(id);
  // The return is shown as a positive 15.00. Its own discount and tax of 1.00 stay out, as do the
  // 9.00 of the voided sale, unlike the totals stored at closing, which include voided documents.
  EXPECT_EQ(Rows(*deductions, {"Type", "Amount"}),
            (std::vector<std::string>{"Return|15.00", "Bill Discount|2.00", "Item Discount|1.50", "Tax Amount|3.00"}));
  auto flow = TdmCounter::GetCashFlowLog(id);
  EXPECT_EQ(Rows(*flow, {"NAME", "AMOUNT", "TYPE", "REASON"}),
            (std::vector<std::string>{"Alice|-5.50|CO|-", "Alice|20.00|CI|-"}));

  auto summary = TdmCounter::GetClosingSummary("CASH", id);
  ASSERT_TRUE(summary->Locate("pm_code", {std::string("CASH")}));
  summary->Edit();
  // Half a unit below the expected 100.00 + 50.00 - 15.00 + 20.00 - 5.50 = 149.50, so expected and
  // counted cash can be told apart further down.
  summary->FieldByName("ACTUAL_AMT").SetAsCurrency(Currency::Parse("149.00"));
  summary->Post();
  GetConnection().StartTransaction();
  TdmCounter::InsertCtrPayment(*summary, id);
  TdmCounter::UpdateCtrLog(TdmCounter::GetCounterLogSummary(id), summary.get(), "CASH");
  GetConnection().Commit();

  // Closed: the stored expected amounts, cash without the float and the net cash in and out; the
  // count of a rate holds its own sales only.
  auto closed = TdmCounter::GetSalesSummary(id, "CASH");
  // Cash goes back from the stored 149.50 to 149.50 - 100.00 - 14.50 = 35.00, the same figure the
  // live summary gave before the close.
  EXPECT_EQ(Rows(*closed, {sales[0], sales[2], sales[3], sales[4], sales[5]}),
            (std::vector<std::string>{"CARD||1|20.00|1", "CASH||1|35.00|1", "USD|USD|4|4.00|1", "USD|USD|4.6667|70.00|2"}));
  auto payments = TdmCounter::GetPaymentSummary(id);
  // Methods nobody counted are stored with an actual amount of 0.00, not NULL.
  EXPECT_EQ(Rows(*payments, {"PM_CODE", "EXPECTED", "ACTUALAMT"}),
            (std::vector<std::string>{"CARD|20.00|0.00", "CASH|149.50|149.00", "USD|4.00|0.00", "USD|70.00|0.00"}));

  // A counted amount edited on the screen reaches its row by code, currency and rate.
  payments->First();
  // Steps over CARD and CASH at rate 1 and USD at rate 4, stopping at the USD row with 4.6667.
  for (; !payments->Eof() && payments->FieldByName("CURRENCY_RATE").AsDouble() < 4.5; payments->Next()) {}
  // The rate is passed exactly as it was read from the row, since it is part of what identifies
  // the row to update.
  TdmCounter::UpdatePaymentActual(id, "USD", "USD", payments->FieldByName("CURRENCY_RATE").AsDouble(),
                                  Currency::Parse("70.00"));
  // The subquery sorts by rate, so the text reads rate 4 first: its 0.00 is untouched and just the
  // 4.6667 row received 70.00.
  EXPECT_EQ(Scalar("SELECT LIST(ACTUALAMT, ',') FROM (SELECT ACTUALAMT FROM CTR_LOG_PAYMENT WHERE PMMETHODCODE = 'USD' "
                   "ORDER BY RATE)"),
            "0.00,70.00");
  // A rate that matches no row (changed since the grid read it) is an error, not a silent no-op.
  EXPECT_THROW(TdmCounter::UpdatePaymentActual(id, "USD", "USD", 4.25, Currency::Parse("1.00")), std::runtime_error);
}

TEST_F(CounterDataTest, HeldAndVoidedBillsWithTheirRemarks) {
  const std::int64_t id = Open();
  // A second user makes the lists prove that the name comes from the user who recorded the bill,
  // not from the one who opened the session.
  Exec("INSERT INTO SY_USER (AUTOKEY, CODE, NAME, ISPIC) VALUES (8, 'BOB', 'Bob', FALSE)");
  Exec("INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, RECORDBYID, REMARK, DOCDATETIME) VALUES ('HB', " +
       std::to_string(id) + ", 12.00, 8, NULL, '2026-12-15 03:00:00')");
  Exec("INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, RECORDBYID, REMARK, DOCDATETIME) VALUES ('HB', " +
       std::to_string(id) + ", 8.00, 7, 'table 4', '2026-12-15 04:00:00')");
  Exec("INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, RECORDBYID, DOCDATETIME) VALUES ('HB', " +
       std::to_string(id + 1000) + ", 5.00, 7, '2026-12-15 04:00:00')");
  // The other session's held bill gets its HOLD_BILL row as well, so it can be left out of the
  // list below only by its session.
  Exec("INSERT INTO HOLD_BILL (SALESID) SELECT AUTOKEY FROM SALES WHERE \"TYPE\" = 'HB' ORDER BY AUTOKEY");
  Exec("INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, RECORDBYID, VOIDAT, VOIDDESC) VALUES ('SL', " +
       std::to_string(id) + ", 9.00, 8, '2026-12-15 05:00:00', NULL)");
  Exec("INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, RECORDBYID, VOIDAT, VOIDDESC) VALUES ('SL', " +
       std::to_string(id) + ", 3.00, 7, '2026-12-15 05:00:00', 'wrong item')");
  // A normal sale, neither held nor voided, that must not turn up in either list.
  AddSale(id, "SL", "4.00");

  auto held = TdmCounter::GetHoldBills(id);
  // A missing remark is shown as "-", as is a missing void reason below.
  EXPECT_EQ(Rows(*held, {"NAME", "AMOUNT", "REMARK"}), (std::vector<std::string>{"Bob|12.00|-", "Alice|8.00|table 4"}));
  auto voided = TdmCounter::GetVoidBills(id);
  EXPECT_EQ(Rows(*voided, {"NAME", "AMOUNT", "VOIDDESC"}), (std::vector<std::string>{"Bob|9.00|-", "Alice|3.00|wrong item"}));
  // Re-bound to a session without documents, the same query gives no rows.
  voided->ParamByName("counter_id").SetInt64(id + 5);
  EXPECT_TRUE(Rows(*voided, {"NAME"}).empty());
}

TEST(CounterService, BuildCashFlowEntry) {
  struct TCase {
    const char* Name;
    const char* Caption;
    const char* Text;
    bool Ok;
    const char* Want;  // amount, or the error
    const char* Type;
  };
  // One leading "RM " in capitals is removed; a second one is left over and fails to parse. "1e3"
  // and "NaN" are refused although a general number parser would take them. "-5" does parse, so it
  // gets the message about the amount's size instead. An unknown caption is accepted with a
  // positive amount and an empty type.
  const TCase cases[] = {
      {"prefixed", "Cash In", "RM 50", true, "50", "CI"},
      {"cash out", "Cash Out", "12.5", true, "-12.5", "CO"},
      {"prefix twice", "Cash In", "RM RM 50", false, "Invalid amount", ""},
      {"lower-case prefix", "Cash In", "rm 50", false, "Invalid amount", ""},
      {"empty", "Cash In", "", false, "Invalid amount", ""},
      {"exponent", "Cash In", "1e3", false, "Invalid amount", ""},
      {"not a number", "Cash In", "NaN", false, "Invalid amount", ""},
      {"decimal comma", "Cash In", "12,5", false, "Invalid amount", ""},
      {"zero", "Cash Out", "0", false, "Amount must be greater than zero", ""},
      {"negative", "Cash In", "-5", false, "Amount must be greater than zero", ""},
      {"other caption", "Refund", "5", true, "5", ""},
  };
  const TDateTimeOffset at = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 9, 0));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCashFlowEntry e;
    // Entry and error start with old content, so the checks show that the method resets both:
    // success clears the error, and a failure clears the type.
    e.TypeCode = "stale";
    std::string error = "stale";
    TCounterService service;
    EXPECT_EQ(service.BuildCashFlowEntry(c.Caption, c.Text, "float", 7, 3, at, e, error), c.Ok);
    EXPECT_EQ(e.TypeCode, c.Type);
    if (c.Ok) {
      EXPECT_EQ(e.Amount.ToString(), c.Want);
      EXPECT_EQ(error, "");
      EXPECT_EQ(e.CounterID, 3);
      EXPECT_EQ(e.UserID, 7);
      EXPECT_EQ(e.Description, "float");
      EXPECT_EQ(e.DocDateTime, at);
    } else {
      EXPECT_EQ(error, c.Want);
      // After a refusal the amount is zero even for "-5", which had parsed, so a rejected value
      // does not stay in the entry.
      EXPECT_TRUE(e.Amount.IsZero());
    }
  }
}

}  // namespace

/*
 * Checks how TdmShare numbers and stores sales by calling it and then reading the tables back with
 * plain SQL. Most numbering tests follow one path: Settings yields a period row and a pattern,
 * StoreDocNo occupies some numbers, and Allocate or InsertSalesWithNextDocNo takes the next free
 * one inside a transaction. The clock and the session's terminal code and format are shared state
 * that feeds the expected texts, so a test has to change them before it asks for settings. Tests
 * that leave the clock alone expect 261215, the date the base fixture starts with. The later tests
 * cover stored columns, voiding and the reference lists.
 */
#include "dmShare.h"

#include "SalesTestDb.h"

#include <DbError.h>
#include <HelperFunction.h>

#include <gtest/gtest.h>

namespace {

class dmShareTest : public TSalesTestDb {
protected:
  // Today's settings of the daily series, as the checkout loads them.
  static TDocNoSettings Settings(TFrequencyState frequency = TFrequencyState::NeverReset) {
    // The frequency travels as a plain int, which lets RefusedSettingsWriteNothing bypass this
    // helper and pass values outside the enum.
    return TdmShare::GetDocNoSettings(int(frequency));
  }

  // Occupies a number without touching the counter in POS_DOCNO_DTL. This is how the tests create
  // a clash between the counter and the rows already in SALES.
  static void StoreDocNo(const std::string& docNo) {
    TSales s = Sale();
    s.DocNo = docNo;
    TdmShare::InsertSales(s);
  }

  // One allocation in its own transaction, committed.
  static std::string Allocate(const TDocNoSettings& settings, std::int64_t& next) {
    GetConnection().StartTransaction();
    TSales s = Sale();
    // The call writes the allocated text into s.DocNo and the running number into next, so both
    // can be checked after the commit.
    TdmShare::InsertSalesWithNextDocNo(s, settings.DocNoDtlAutoKey, settings.Format, next);
    GetConnection().Commit();
    return s.DocNo;
  }

  // Joins both ends of the period into one text. A null date has to become '-' first, because
  // joining a null in SQL makes the whole result null; an undated row therefore reads "-..-".
  static std::string Period(const TDocNoSettings& s) {
    return Scalar("SELECT COALESCE(CAST(DATEFROM AS VARCHAR(10)), '-') || '..' || COALESCE(CAST(DATETO AS VARCHAR(10)), '-') "
                  "FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(s.DocNoDtlAutoKey));
  }
};

TEST_F(dmShareTest, PeriodRowsFollowTheFrequencyAndTheInjectedDate) {
  struct TCase { const char* Name; TFrequencyState Frequency; TDateTime At; const char* Want; };
  // December checks that the month end stays within the year, and 2028 is a leap year, so February
  // has to end on the 29th. The times of day must not shift the period.
  const TCase cases[] = {
      {"monthly in December", TFrequencyState::ResetMonthly, MakeDateTime(2026, 12, 15, 10, 30), "2026-12-01..2026-12-31"},
      {"monthly in February", TFrequencyState::ResetMonthly, MakeDateTime(2028, 2, 29), "2028-02-01..2028-02-29"},
      {"yearly", TFrequencyState::ResetYearly, MakeDateTime(2026, 12, 15, 23, 59), "2026-01-01..2026-12-31"},
      {"never reset", TFrequencyState::NeverReset, MakeDateTime(2026, 12, 15), "-..-"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetClock(c.At);
    const TDocNoSettings s = Settings(c.Frequency);
    // The pattern is the same in all four cases: the frequency decides when counting restarts, not
    // what the number looks like.
    EXPECT_EQ(s.Format, "T01-{@yymmdd}/%.5d");
    EXPECT_EQ(s.NextNumber, 1);
    EXPECT_EQ(Period(s), c.Want);
  }
}

TEST_F(dmShareTest, NewMonthStartsAtOneAndOldPeriodsKeepTheirNumbers) {
  // The two clock readings are one second apart, on either side of both a month and a year
  // boundary.
  SetClock(MakeDateTime(2026, 12, 31, 23, 59, 59));
  const TDocNoSettings december = Settings(TFrequencyState::ResetMonthly);
  // 41 is an arbitrary mark on the December row. Reading it again after January's settings were
  // created shows that the new period got its own row and did not reset the old one.
  TdmShare::UpdateNextDocNo(december.DocNoDtlAutoKey, 41);

  SetClock(MakeDateTime(2027, 1, 1));
  const TDocNoSettings january = Settings(TFrequencyState::ResetMonthly);
  EXPECT_NE(january.DocNoDtlAutoKey, december.DocNoDtlAutoKey);
  EXPECT_EQ(january.NextNumber, 1);
  EXPECT_EQ(Period(january), "2027-01-01..2027-01-31");
  EXPECT_EQ(Scalar("SELECT NEXTNUMBER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(december.DocNoDtlAutoKey)), "41");

  // Never reset: one undated row, found on every date; a changed setting rewrites the pattern.
  const TDocNoSettings first = Settings();
  SetClock(MakeDateTime(2031, 6, 1));
  TAppSession::DocNoFormat = TDocNoFormat::DocNoSimple;
  TAppSession::TerminalCode = "T02";
  const TDocNoSettings later = Settings();
  // The same key after more than four years shows that the undated row is reused. The format
  // differs because it is rebuilt from the session's current terminal code and pattern, here
  // "T02-" plus "%.5d".
  EXPECT_EQ(later.DocNoDtlAutoKey, first.DocNoDtlAutoKey);
  EXPECT_EQ(later.Format, "T02-%.5d");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POS_DOCNO_DTL D JOIN POS_DOCNO P ON P.AUTOKEY = D.PARENTKEY "
                   "WHERE P.FREQUENCYSTATE = 0"), "1");
  // Three header rows exist although this test asked for two frequencies, so the count does not
  // follow the number of settings calls.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POS_DOCNO"), "3");
}

TEST_F(dmShareTest, RefusedSettingsWriteNothing) {
  struct TCase { const char* Name; int Frequency; const char* Terminal; const char* Message; };
  // A null message means that the exception is expected but its text is left open. The terminal
  // codes are refused because they would be read as part of the pattern they are put into.
  const TCase cases[] = {
      {"unknown frequency", 3, "T01", "Unsupported DocNo frequency: 3"},
      {"negative frequency", -1, "T01", "Unsupported DocNo frequency: -1"},
      {"terminal code with a number field", 0, "T%d", nullptr},
      {"terminal code with a date token", 1, "{@yy}", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TAppSession::TerminalCode = c.Terminal;
    try {
      TdmShare::GetDocNoSettings(c.Frequency);
      // ADD_FAILURE records the failure without throwing, so the two table checks below still run
      // for this case.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      if (c.Message) {
        EXPECT_STREQ(e.what(), c.Message);
      }
    }
    // Counts only headers that hold a format, so a header row without one does not fail the test.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POS_DOCNO WHERE FORMAT IS NOT NULL"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM POS_DOCNO_DTL"), "0");
  }
}

TEST_F(dmShareTest, NextAvailableNumberProbesFromTheStart) {
  // Leaves 3 as the gap and 5 as the first number after the block, both for the current day.
  for (int n : {1, 2, 4}) StoreDocNo(FormatDocNo("T01-{@yymmdd}/%.5d", TdmShare::LocalClock(), n));
  StoreDocNo("T01-261214/00003");  // another day's number does not count
  // 3 is free today although the previous day used it. Starting at 4 gives 5, and starting at 1
  // passes over 1 and 2 to reach 3, so the probe returns the first gap and not the highest number
  // plus one.
  EXPECT_EQ(TdmShare::GetNextAvailableDocNo("T01-{@yymmdd}/%.5d", 3), 3);
  EXPECT_EQ(TdmShare::GetNextAvailableDocNo("T01-{@yymmdd}/%.5d", 4), 5);
  EXPECT_EQ(TdmShare::GetNextAvailableDocNo("T01-{@yymmdd}/%.5d", 1), 3);
  EXPECT_EQ(TdmShare::GetNextAvailableDocNo("", 7), 7);
}

TEST_F(dmShareTest, AllocationSkipsTakenNumbers) {
  const TDocNoSettings s = Settings(TFrequencyState::ResetMonthly);
  // Points the counter at a number that the next line occupies, so the first attempt has to clash.
  TdmShare::UpdateNextDocNo(s.DocNoDtlAutoKey, 5);
  StoreDocNo("T01-261215/00005");
  StoreDocNo("T01-261215/00006");

  std::int64_t next = 0;
  EXPECT_EQ(Allocate(s, next), "T01-261215/00007");
  // next reports the number actually used, not the 5 the counter held at the start.
  EXPECT_EQ(next, 7);
  const std::string row = "FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(s.DocNoDtlAutoKey);
  EXPECT_EQ(Scalar("SELECT NEXTNUMBER " + row), "8");
  // ROWVER counts the updates of the period row: taking 5 is the first, skipping to 7 the second
  // and taking 7 the third, which leaves NEXTNUMBER at 8.
  EXPECT_EQ(Scalar("SELECT ROWVER " + row), "3");  // take, skip, take
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES"), "3");

  EXPECT_EQ(Allocate(s, next), "T01-261215/00008");
}

TEST_F(dmShareTest, RetryJustAfterMidnightKeepsTheAllocationsDate) {
  // Settings must be read before the clock is replaced, so that the readings counted below belong
  // to the allocation alone.
  const TDocNoSettings s = Settings();
  StoreDocNo("T01-261215/00001");
  StoreDocNo("T01-261215/00002");
  // The first reading is the last moment of the day; every later one is the next day.
  int readings = 0;
  TdmShare::LocalClock = [&readings] {
    return ++readings == 1 ? MakeDateTime(2026, 12, 15, 23, 59, 59, 999) : MakeDateTime(2026, 12, 16);
  };
  std::int64_t next = 0;
  EXPECT_EQ(Allocate(s, next), "T01-261215/00003");
  // A single reading has to serve all attempts. If the retry read the clock again, it would format
  // with 261216, where the numbers occupied above do not clash.
  EXPECT_EQ(readings, 1);
  // One clash, one skip straight to the free number, one take.
  EXPECT_EQ(Scalar("SELECT NEXTNUMBER || '/' || ROWVER FROM POS_DOCNO_DTL WHERE AUTOKEY = " +
                   std::to_string(s.DocNoDtlAutoKey)),
            "4/3");
}

TEST_F(dmShareTest, RolledBackNumberIsHandedOutAgain) {
  // The period row is created before the transaction starts, so the rollback undoes the taken
  // number but leaves the row for the second allocation.
  const TDocNoSettings s = Settings();
  std::int64_t next = 0;
  GetConnection().StartTransaction();
  TSales sale = Sale();
  TdmShare::InsertSalesWithNextDocNo(sale, s.DocNoDtlAutoKey, s.Format, next);
  EXPECT_EQ(sale.DocNo, "T01-261215/00001");
  GetConnection().Rollback();

  // The counter and the sale change in the same transaction, so undoing one undoes the other and
  // the series gets no gap.
  EXPECT_EQ(Allocate(s, next), "T01-261215/00001");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES"), "1");
}

TEST_F(dmShareTest, AllocationFailuresLeaveNothingBehind) {
  const TDocNoSettings s = Settings();
  std::int64_t next = 0;
  TSales sale = Sale();
  try {
    // No transaction is open here. The call has to refuse before it moves the counter, which the
    // NEXTNUMBER check after the catch confirms.
    TdmShare::InsertSalesWithNextDocNo(sale, s.DocNoDtlAutoKey, s.Format, next);
    ADD_FAILURE() << "allocated outside a transaction";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Document numbers must be allocated inside a transaction.");
  }
  EXPECT_EQ(Scalar("SELECT NEXTNUMBER FROM POS_DOCNO_DTL"), "1");

  // A period row that is gone: the update matches nothing (and Firebird 3 still returns a row).
  GetConnection().StartTransaction();
  try {
    // Adding 1000 gives a key that no period row has, since this test created a single row.
    TdmShare::InsertSalesWithNextDocNo(sale, s.DocNoDtlAutoKey + 1000, s.Format, next);
    ADD_FAILURE() << "allocated without settings";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Document-number settings were not found.");
  }
  GetConnection().Rollback();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES"), "0");
}

TEST_F(dmShareTest, EndlessClashesGiveUpAfterAHundredAttempts) {
  // Every insert is turned into the number of an existing row, so each attempt breaks the unique
  // index although the probe finds the formatted number free.
  StoreDocNo("CLASH");
  // The trigger replaces the number after it was formatted, so neither the probe nor the counter
  // can find a way round the clash.
  Exec("CREATE TRIGGER SALES_CLASH FOR SALES BEFORE INSERT AS BEGIN NEW.DOCNO = 'CLASH'; END");
  const TDocNoSettings s = Settings();
  std::int64_t next = 0;
  GetConnection().StartTransaction();
  TSales sale = Sale();
  try {
    TdmShare::InsertSalesWithNextDocNo(sale, s.DocNoDtlAutoKey, s.Format, next);
    ADD_FAILURE() << "allocated a clashing number";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Could not allocate a unique document number after 100 attempts.");
  }
  // Each of the 100 attempts updates the row twice, once to take a number and once to skip ahead,
  // which makes 200. It must be read before the rollback, which discards those updates.
  EXPECT_EQ(Scalar("SELECT ROWVER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(s.DocNoDtlAutoKey)), "200");
  GetConnection().Rollback();
  EXPECT_EQ(Scalar("SELECT NEXTNUMBER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(s.DocNoDtlAutoKey)), "1");
}

TEST_F(dmShareTest, OtherEngineErrorsAreNotRetried) {
  Exec("CREATE EXCEPTION E_NO_SALES 'Sales are closed'");
  Exec("CREATE TRIGGER SALES_CLOSED FOR SALES BEFORE INSERT AS BEGIN EXCEPTION E_NO_SALES; END");
  const TDocNoSettings s = Settings();
  std::int64_t next = 0;
  GetConnection().StartTransaction();
  TSales sale = Sale();
  // An error raised by the trigger is not a clash, so it reaches the caller unchanged. ROWVER 1
  // then proves that one number was taken and no second attempt followed.
  EXPECT_THROW(TdmShare::InsertSalesWithNextDocNo(sale, s.DocNoDtlAutoKey, s.Format, next), EDatabaseError);
  EXPECT_EQ(Scalar("SELECT ROWVER FROM POS_DOCNO_DTL WHERE AUTOKEY = " + std::to_string(s.DocNoDtlAutoKey)), "1");
  GetConnection().Rollback();
}

TEST_F(dmShareTest, StoresTheSaleLinesAndPayments) {
  TSales sale = Sale();
  sale.DocNo = "T01-261215/00001";
  sale.DocDateTime = MakeDateTime(1999, 1, 1);  // not used: the application clock dates the row
  // The next lines mix blank, empty and padded texts to show which columns turn into null and
  // which are stored as given.
  sale.PriceTag = "  ";
  sale.Remark = "";
  sale.CustId = "";
  sale.Disc = "10%";
  sale.Reason = " why ";
  const std::int64_t id = TdmShare::InsertSales(sale);

  const std::string where = " FROM SALES WHERE AUTOKEY = " + std::to_string(id);
  // CUSTID, DISC and REASON stand without COALESCE on purpose: a null in one of them would make
  // the whole text null and fail the comparison. REASON keeps its outer spaces.
  EXPECT_EQ(Scalar("SELECT COALESCE(PRICETAG, 'null') || COALESCE(REMARK, 'null') || '[' || CUSTID || ']' || "
                   "DISC || REASON || COALESCE(REFDOC, 'null')" + where),
            "nullnull[]10% why null");
  // Adds up the money columns in SQL, so one wrong or null part changes the result.
  EXPECT_EQ(Scalar("SELECT AMOUNT - DISCAMT + TAXAMT + ROUNDING" + where), "100.98");
  TDbQuery q(GetConnection());
  q.SetSQL("SELECT DOCDATETIME" + where);
  q.Open();
  EXPECT_EQ(q.FieldByName("DOCDATETIME").AsDateTimeOffset().Utc, TAppSession::Current.Utc);

  TSalesItems plain = Line(id, 1);
  // The plain line keeps the helper's defaults and the full line sets the optional fields, so both
  // forms pass through one call.
  TSalesItems full = Line(id, 2, "B200");
  full.BatchNo = "B1";
  full.SerialNumber = "SN9";
  full.Group = "G";
  full.IsCustomPrice = full.IsWeightBarcode = full.IsTemplate = full.TaxInclusive = true;
  full.UnitPrice = Currency::Parse("1.2345");
  full.Exempted_TaxAmt = Currency::Parse("0.50");
  plain.ItemDesc = "   ";
  TdmShare::InsertSalesItems({plain, full});
  // An empty list has to be accepted and add nothing; the query below still finds two lines.
  TdmShare::InsertSalesItems({});
  // The inner ORDER BY gives LIST a fixed sequence. GROUP is a reserved word in SQL and needs the
  // quotes. The price 1.2345 comes back as 1.23450000, so no decimal is rounded away.
  EXPECT_EQ(Scalar("SELECT LIST(ITEMCODE || ':' || COALESCE(ITEMDESC, 'null') || ':' || COALESCE(SERIALNUMBER, 'null') || "
                   "':' || UNITPRICE || ':' || ISTEMPLATE || ':' || COALESCE(\"GROUP\", 'null'), ' ') "
                   "FROM (SELECT * FROM SALES_ITEMS ORDER BY SEQ)"),
            "A100:null:null:12.50000000:FALSE:null B200:null:SN9:1.23450000:TRUE:G");

  TSalesPayment cash;
  cash.SalesId = id;
  cash.DocNo = sale.DocNo;
  cash.PmCode = "CASH";
  cash.Amount = Currency::Parse("50");
  cash.Rate = Currency::Parse("1");
  cash.DateTime = MakeDateTime(1999, 1, 1);
  // Copies the sale, document number, amount and the 1999 date, so the rows differ only in the
  // fields set below.
  TSalesPayment card = cash;
  card.PmCode = "CARD";
  card.Provider = "FIUU";
  card.RefNo = "R1";
  TdmShare::InsertSalesPayments({cash, card});
  EXPECT_EQ(Scalar("SELECT LIST(PMCODE || ':' || COALESCE(PROVIDER, 'null') || ':' || COALESCE(REFNO, 'null'), ' ') "
                   "FROM (SELECT * FROM SALES_PAYMENT ORDER BY AUTOKEY)"),
            "CASH:null:null CARD:FIUU:R1");
  q.SetSQL("SELECT \"DATETIME\" FROM SALES_PAYMENT");
  // Both payments must carry the session's current instant; the 1999 date given by the caller is
  // ignored.
  for (q.Open(); !q.Eof(); q.Next()) EXPECT_EQ(q.Fields(0).AsDateTimeOffset().Utc, TAppSession::Current.Utc);
}

TEST_F(dmShareTest, VoidKeepsABlankRemarkAndNullsAnEmptyOne) {
  TSales sale = Sale();
  // DocNo is changed between the inserts because the unique index refuses a second sale with the
  // same number.
  sale.DocNo = "A";
  const std::int64_t a = TdmShare::InsertSales(sale);
  sale.DocNo = "B";
  const std::int64_t b = TdmShare::InsertSales(sale);
  TdmShare::UpdateVoidSales(a, 7, "");
  TdmShare::UpdateVoidSales(b, 8, "  ");
  // Unlike the blank price tag of a sale, a remark of two spaces is kept as it is; only the empty
  // one becomes null.
  EXPECT_EQ(Scalar("SELECT LIST(DOCNO || VOIDBYID || '[' || COALESCE(VOIDDESC, 'null') || ']', ' ') FROM "
                   "(SELECT * FROM SALES WHERE VOIDAT IS NOT NULL ORDER BY DOCNO)"),
            "A7[null] B8[  ]");
}

TEST_F(dmShareTest, ReferenceListsAndUserCheck) {
  EXPECT_TRUE(TdmShare::GetCustomer().empty());
  // Rows go in against the expected order, and P0 is inactive, so sorting and filtering both show
  // in the result.
  Exec("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES ('P2', 'Pat', TRUE)");
  Exec("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES ('P1', 'Lee', TRUE)");
  Exec("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES ('P0', 'Gone', FALSE)");
  Exec("INSERT INTO AR_CUSTOMER VALUES ('C1', 'Zeta Sdn Bhd', 'VIP')");
  Exec("INSERT INTO AR_CUSTOMER VALUES ('C2', 'Alpha', NULL)");
  Exec("INSERT INTO ST_PRICETAG VALUES ('VIP', 'Members')");
  Exec("INSERT INTO SY_USER (AUTOKEY, CODE, NAME, ISPIC) VALUES (5, 'ANN', 'Ann', FALSE)");

  const auto promoters = TdmShare::GetPromoter();
  // ASSERT stops the test here when the size is wrong, because the lines below index into the
  // list.
  ASSERT_EQ(promoters.size(), 2u);
  EXPECT_EQ(promoters[0].Code, "P1");
  EXPECT_EQ(promoters[1].Description, "Pat");
  const auto customers = TdmShare::GetCustomer();
  ASSERT_EQ(customers.size(), 2u);
  // C2 comes before C1, so customers are ordered by company name and not by code.
  EXPECT_EQ(customers[0].CompanyName, "Alpha");
  EXPECT_EQ(customers[1].PriceTag, "VIP");
  ASSERT_EQ(TdmShare::GetPriceTag().size(), 1u);

  EXPECT_TRUE(TdmShare::CheckUserIsExist(5, "ANN"));
  // The code is compared with its case, and the id and code have to belong to the same user.
  EXPECT_FALSE(TdmShare::CheckUserIsExist(5, "ann"));
  EXPECT_FALSE(TdmShare::CheckUserIsExist(6, "ANN"));
  // The id is 4294967301, whose low 32 bits are 5. It would match the user if the id were cut to
  // 32 bits on the way to the query.
  EXPECT_FALSE(TdmShare::CheckUserIsExist(5 + (std::int64_t(1) << 32), "ANN"));
}

}  // namespace

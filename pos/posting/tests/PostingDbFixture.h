/*
 * Gives posting tests a database they fill row by row: a session first, then its sales, then the
 * lines and payments of each sale. AddSession and AddSale return the generated key, which the next
 * call takes as its link. The amounts are stored as given and nothing is totalled or checked, so a
 * test has to keep a sale, its lines and its payments in agreement itself. SetUp also writes
 * static application settings, so a derived fixture that overrides it has to call this one.
 */
#pragma once

// A synchronised terminal's database with counter sessions, sales, lines and tenders made by the
// test, folders of its own (the invoice copies land there) and the posting settings set.
#include <CheckoutFixture.h>

#include <AppSession.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <dmFirebird.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

// Amounts are text and go through Currency::Parse, so no binary fraction gets into the test data.
// The defaults agree with those of TLineRow: one sale of 10 with one line of 10.
struct TSaleRow {
  // An empty promoter is stored as NULL, as is an empty EivUuid.
  std::string Promoter{};
  const char* Amount = "10";
  const char* DiscAmt = "0";
  const char* TaxAmt = "0";
  const char* Rounding = "0";
  const char* Type = "SL";
  bool Voided = false;
  std::string DocNo{};  // "" numbers it "S-<n>"
  std::string EivUuid{};
};

// Nothing is calculated from these fields. A test that changes the price also has to set
// Discounted: for an item at 5, both UnitPrice and Discounted are "5".
struct TLineRow {
  std::string ItemCode = "A100";
  std::string Uom = "PCS";
  const char* UomRate = "1";
  const char* Qty = "1";
  const char* UnitPrice = "10";
  const char* DiscAmt = "0";
  const char* Discounted = "10";
  std::string BatchNo{};
  std::string SerialNumber{};
  std::string TaxId{};
  const char* TaxAmt = "0";
  std::string Description = "Kopi O";
};

class TPostingDbFixture : public testing::Test {
protected:
  void SetUp() override {
    // These settings are static and shared by the whole process, so they are set again before each
    // test and a change made by one test does not reach the next.
    TAppSession::DefaultCustomerCode = "300-C001";
    TAppSession::CashSaleDescription = "Cash Sales";
    TAppSession::RoundingItem = {"RND", "UNIT"};
    TAppSession::DiscountItem = {"DISC", "UNIT"};
    TAppSession::Location = "HQ";
    TAppSession::PostingDate = TPostDate::TransDate;
    TAppSession::PostingMethod = TPostMode::CounterClose;
    // The session clock stands two days after the sales and also serves as the time of a void.
    TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 17, 11, 0));
    Db.Exec("INSERT INTO " + TDBTable::SY_PROFILE +
            " (COMPANYNAME, TIN, SUPPLIERIDNO, ADDRESS1, POSTCODE, CITY, STATECODE, CA3, PHONE1) VALUES "
            "('Kedai Runcit', 'C1234567890', 'BRN:202001012345', 'Jalan 1', '50480', 'Kuala Lumpur', '14', 'MYS', "
            "'0312345678')");
    Db.Exec("INSERT INTO " + TDBTable::SY_USER + " (CODE, NAME) VALUES ('U1', 'Aina')");
    // The codes that tests pass to AddPayment; another code would need a row of its own here.
    for (const char* values : {"('CASH', 'Cash')", "('CARD', 'Card')"})
      Db.Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, SPMMETHOD) VALUES " + values);
  }

  // A closed session (or an open one without `closeAt`); returns its key.
  std::int64_t AddSession(const std::string& counterNo, TDateTime openAt, std::optional<TDateTime> closeAt,
                          int postingMethod = 0) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO " + TDBTable::CTR_LOG +
             " (COUNTERNO, OPENBYID, POSTINGMETHOD, OPENAT, CLOSEAT) VALUES (:NO, 1, :PM, :OPENAT, :CLOSEAT) "
             "RETURNING AUTOKEY");
    q.ParamByName("NO").SetString(counterNo);
    q.ParamByName("PM").SetInt64(postingMethod);
    q.ParamByName("OPENAT").SetDateTimeOffset(TDateTimeOffset::FromLocal(openAt));
    // A missing close time is stored as NULL, which marks the session as still open.
    if (closeAt) q.ParamByName("CLOSEAT").SetDateTimeOffset(TDateTimeOffset::FromLocal(*closeAt));
    else q.ParamByName("CLOSEAT").Clear();
    q.ExecSQL();
    // The key comes from the RETURNING clause, so it is read from the same query after it has run.
    return q.FieldByName("AUTOKEY").AsInt64();
  }

  std::int64_t AddSale(std::int64_t session, const TSaleRow& row = {}) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO " + TDBTable::SALES +
             " (DOCNO, DOCDATETIME, \"TYPE\", CTRLOGID, PROMOTER, AMOUNT, DISCAMT, TAXAMT, ROUNDING, VOIDAT, "
             "EIVREQUEST_UUID) VALUES (:DOCNO, :AT, :T, :CTR, :PROMOTER, :AMOUNT, :DISC, :TAX, :RND, :VOIDAT, :UUID) "
             "RETURNING AUTOKEY");
    // The counter moves on only for sales without a number of their own, and it is not reset per
    // session. The first such sale of a test is S-1, the next S-2, even in another session.
    q.ParamByName("DOCNO").SetString(row.DocNo.empty() ? "S-" + std::to_string(++FSales) : row.DocNo);
    // All sales carry the same local time, so a session that is meant to look real has to be open
    // at 10:30 on 15 December.
    q.ParamByName("AT").SetDateTimeOffset(TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 10, 30)));
    q.ParamByName("T").SetString(row.Type);
    q.ParamByName("CTR").SetInt64(session);
    if (row.Promoter.empty()) q.ParamByName("PROMOTER").Clear(); else q.ParamByName("PROMOTER").SetString(row.Promoter);
    q.ParamByName("AMOUNT").SetCurrency(Currency::Parse(row.Amount));
    q.ParamByName("DISC").SetCurrency(Currency::Parse(row.DiscAmt));
    q.ParamByName("TAX").SetCurrency(Currency::Parse(row.TaxAmt));
    q.ParamByName("RND").SetCurrency(Currency::Parse(row.Rounding));
    // A void is a time, not a flag: a sale with NULL here is valid.
    if (row.Voided) q.ParamByName("VOIDAT").SetDateTimeOffset(TAppSession::Current);
    else q.ParamByName("VOIDAT").Clear();
    if (row.EivUuid.empty()) q.ParamByName("UUID").Clear(); else q.ParamByName("UUID").SetString(row.EivUuid);
    q.ExecSQL();
    return q.FieldByName("AUTOKEY").AsInt64();
  }

  // Adds one line to the sale with the given key. It does not change the totals of the sale, so
  // lines can be added that deliberately differ from them.
  void AddLine(std::int64_t sale, const TLineRow& row = {}) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO " + TDBTable::SALES_ITEMS +
             " (SALESID, ITEMCODE, ITEMDESC, UOM, UOMRATE, QTY, UNITPRICE, DISCAMT, DISCOUNTEDPRICE, BATCHNO, "
             "SERIALNUMBER, TAXID, TAXAMT, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, TAXINCLUSIVE) VALUES (:S, :CODE, "
             ":DESC, :UOM, :RATE, :QTY, :PRICE, :DISC, :NET, :BATCH, :SN, :TAXID, :TAX, FALSE, FALSE, FALSE, FALSE)");
    q.ParamByName("S").SetInt64(sale);
    q.ParamByName("CODE").SetString(row.ItemCode);
    q.ParamByName("DESC").SetString(row.Description);
    q.ParamByName("UOM").SetString(row.Uom);
    q.ParamByName("RATE").SetCurrency(Currency::Parse(row.UomRate));
    q.ParamByName("QTY").SetCurrency(Currency::Parse(row.Qty));
    q.ParamByName("PRICE").SetCurrency(Currency::Parse(row.UnitPrice));
    q.ParamByName("DISC").SetCurrency(Currency::Parse(row.DiscAmt));
    q.ParamByName("NET").SetCurrency(Currency::Parse(row.Discounted));
    // Unlike the promoter of a sale, empty batch, serial and tax values are passed as empty text
    // and not cleared to NULL.
    q.ParamByName("BATCH").SetString(row.BatchNo);
    q.ParamByName("SN").SetString(row.SerialNumber);
    q.ParamByName("TAXID").SetString(row.TaxId);
    q.ParamByName("TAX").SetCurrency(Currency::Parse(row.TaxAmt));
    q.ExecSQL();
  }

  // Rate, amount and knockoff are decimal text like the other amounts. A cash payment of 10 at
  // rate 1 is given as "1", "10", "10".
  void AddPayment(std::int64_t sale, const std::string& code, const char* rate, const char* amount,
                  const char* knockoff) {
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::SALES_PAYMENT +
                               " (SALESID, PMCODE, RATE, AMOUNT, KNOCKOFF) VALUES (:P1, :P2, :P3, :P4, :P5)",
                           {sale, code, TDbDecimal::FromCurrency(Currency::Parse(rate)),
                            TDbDecimal::FromCurrency(Currency::Parse(amount)),
                            TDbDecimal::FromCurrency(Currency::Parse(knockoff))});
  }

  // Returns the first column of the first row. No row and a NULL value both give an empty string,
  // so a caller that has to tell them apart needs its own query.
  static std::string Scalar(const std::string& sql) {
    TDbQuery q(GetConnection());
    q.SetSQL(sql);
    q.Open();
    return q.Eof() || q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
  }

  // Declared before the database, so the folders are made first and removed last, after the
  // database fixture has been destroyed.
  TIsolatedFolders Folders{"kassora-posting"};
  TCheckoutFixture Db;
  int FSales = 0;
};

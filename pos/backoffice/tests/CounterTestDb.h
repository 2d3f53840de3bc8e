/*
 * Builds a fresh sales database for a counter test and sets the static session values to match its
 * rows. The base set-up comes first because SY_USER, filled here, is not created here; tear-down
 * undoes the session state before the base closes down. A test then adds a document with AddSale
 * and hangs payments on the key it returns.
 */
#pragma once

#include <SalesTestDb.h>
#include <UserAccessRight.h>

#include <cstdint>
#include <string>

// A program database with the payment methods and currencies the counter reads: CASH (the default
// cash method), CARD, USD at 4.6667 and an inactive OLD method. The session is terminal 1 ("T01"),
// user 7 "Alice" holding every right, on 15 December 2026 10:30.
class TCounterTestDb : public TSalesTestDb {
protected:
  void SetUp() override {
    TSalesTestDb::SetUp();
    Exec("CREATE TABLE POS_PMMETHOD (CODE VARCHAR(20), DESCRIPTION VARCHAR(100), ISACTIVE BOOLEAN, "
         "CURRENCYCODE VARCHAR(10))");
    Exec("CREATE TABLE CURRENCY (CODE VARCHAR(10), SELLINGRATE NUMERIC(18,8))");
    Exec("INSERT INTO POS_PMMETHOD VALUES ('CASH', 'Cash', TRUE, NULL)");
    // An empty currency beside the NULL of CASH, so the data holds both forms of a method without
    // a currency.
    Exec("INSERT INTO POS_PMMETHOD VALUES ('CARD', 'Card', TRUE, '')");
    Exec("INSERT INTO POS_PMMETHOD VALUES ('USD', 'US Dollar', TRUE, 'USD')");
    Exec("INSERT INTO POS_PMMETHOD VALUES ('OLD', 'Old voucher', FALSE, NULL)");
    Exec("INSERT INTO CURRENCY VALUES ('USD', 4.6667)");
    Exec("INSERT INTO SY_USER (AUTOKEY, CODE, NAME, ISPIC) VALUES (7, 'ALICE', 'Alice', FALSE)");
    TAppSession::TerminalID = 1;
    TAppSession::UserID = 7;
    TAppSession::UserName = "Alice";
    TAppSession::CashPaymentCode = "CASH";
    TAppSession::UndoClosedCounterSeconds = 300;
    // Session state is static and outlives a fixture, so the counter is put back to closed both
    // here and in TearDown.
    TAppSession::SetCounterClosed();
    TAccessRight::FillRights(TAccessRight::LoginUserRights(), {});
  }
  void TearDown() override {
    TAccessRight::ClearLoginUserRights();
    TAppSession::SetCounterClosed();
    TSalesTestDb::TearDown();
  }

  // A document of the session: its key.
  static std::int64_t AddSale(std::int64_t counterID, const char* type, const char* amount, const char* disc = "0",
                              const char* tax = "0", bool voided = false) {
    TDbQuery q(GetConnection());
    // RETURNING hands back the new key as a result row, so it is read from this same query after
    // ExecSQL.
    q.SetSQL("INSERT INTO SALES (\"TYPE\", CTRLOGID, AMOUNT, DISCAMT, TAXAMT, VOIDAT) VALUES (:T, :C, :A, :D, :X, "
             ":V) RETURNING AUTOKEY");
    q.ParamByName("T").SetString(type);
    q.ParamByName("C").SetInt64(counterID);
    // Amounts go in as decimal text and so pass through no floating-point value on the way.
    q.ParamByName("A").SetString(amount);
    q.ParamByName("D").SetString(disc);
    q.ParamByName("X").SetString(tax);
    if (voided) q.ParamByName("V").SetDateTime(MakeDateTime(2026, 12, 15, 11, 0));
    else q.ParamByName("V").Clear();
    q.ExecSQL();
    return q.FieldByName("AUTOKEY").AsInt64();
  }
  // The salesID is a key from AddSale. Without a rate the parameter is cleared, which differs from
  // a rate of zero.
  static void AddPayment(std::int64_t salesID, const char* code, const char* amount, const char* knockOff,
                         const char* rate = nullptr) {
    TDbQuery q(GetConnection());
    q.SetSQL("INSERT INTO SALES_PAYMENT (SALESID, PMCODE, AMOUNT, KNOCKOFF, RATE) VALUES (:S, :P, :A, :K, :R)");
    q.ParamByName("S").SetInt64(salesID);
    q.ParamByName("P").SetString(code);
    q.ParamByName("A").SetString(amount);
    q.ParamByName("K").SetString(knockOff);
    if (rate) q.ParamByName("R").SetString(rate);
    else q.ParamByName("R").Clear();
    q.ExecSQL();
  }
};

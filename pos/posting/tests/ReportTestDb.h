/*
 * Builds the shared data set that the report tests print from, by running plain inserts when the
 * object is constructed. The rows are tied together by fixed ids and their amounts agree with one
 * another, so changing one figure usually means changing the totals that depend on it. The static
 * helpers add further lines, payments and settings, and need a living fixture since they write to
 * its database. A separate guard switches the process time zone and restores it.
 */
#pragma once

// A fixture database for the report tests: one closed counter session (7) with sales, payments,
// counted amounts and cash movements, a second closed session (9), and the master rows receipts
// read. Stored moments are UTC; the zone is Asia/Kuala_Lumpur (UTC+8) while the fixture lives.
#include <AppSession.h>
#include <CheckoutFixture.h>
#include <DBTable.h>
#include <DbValue.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

// Sets TZ for the life of the object and puts the old value back.
class TZoneScope {
public:
  // The old value is copied into a string before setenv, because the pointer getenv returns may
  // become invalid once the environment changes. tzset makes the C library take up the new zone at
  // once. The setting is process-wide, so overlapping guards must be nested.
  explicit TZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    FHad = std::getenv("TZ") != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TZoneScope() {
    // An unset TZ and an empty one mean different things to the C library, so the flag decides
    // between restoring and removing.
    if (FHad) setenv("TZ", FOld.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  bool FHad = false;
  std::string FOld;
};

class TReportTestDb {
public:
  TReportTestDb() {
    using T = TDBTable;
    auto exec = [](const std::string& sql) { TCheckoutFixture::Exec(sql); };
    // The code of four dashes is the home currency here: cash, card and voucher refer to it, and
    // their payments use rate 1.
    exec("INSERT INTO " + T::CURRENCY + " (CODE, ISOCODE, SYMBOL, DESCRIPTION) VALUES ('----', 'MYR', 'RM', 'Ringgit')");
    exec("INSERT INTO " + T::CURRENCY + " (CODE, ISOCODE, SYMBOL, DESCRIPTION) VALUES ('USD', 'USD', '$', 'US Dollar')");
    SetSyRegistry("DF_AccountingValue", "#,0.00");
    SetSyRegistry("MergeSameItemCode", "True");
    exec("INSERT INTO " + T::SY_PROFILE + " (COMPANYNAME, ADDRESS1, PHONE1) VALUES ('Kedai Test', 'Jalan Satu 1', '03-1234')");
    exec("INSERT INTO " + T::ST_LOCATION + " (CODE, DESCRIPTION) VALUES ('HQ', 'Head Office')");
    exec("INSERT INTO " + T::SY_USER + " (AUTOKEY, CODE, NAME) VALUES (1, 'ALI', 'Ali')");
    exec("INSERT INTO " + T::SY_USER + " (AUTOKEY, CODE, NAME) VALUES (2, 'SUPER', 'Supervisor')");
    exec("INSERT INTO " + T::POS_TERMINAL + " (AUTOKEY, CODE) VALUES (1, 'T01')");
    // The four methods cover the cases for receipt copies: cash 2 with the drawer, card 1, US
    // dollars null, voucher 0. The dollar method also has an empty description.
    exec("INSERT INTO " + T::POS_PMMETHOD +
         " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, PRINTPCS, KICKDRAWER) VALUES ('CASH', 'Cash', '----', TRUE, 2, TRUE)");
    exec("INSERT INTO " + T::POS_PMMETHOD +
         " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, PRINTPCS, KICKDRAWER) VALUES ('CARD', 'Card', '----', FALSE, 1, FALSE)");
    exec("INSERT INTO " + T::POS_PMMETHOD +
         " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, PRINTPCS, KICKDRAWER) VALUES ('USD', '', 'USD', FALSE, NULL, FALSE)");
    exec("INSERT INTO " + T::POS_PMMETHOD +
         " (CODE, DESCRIPTION, CURRENCYCODE, ISDEFAULT, PRINTPCS, KICKDRAWER) VALUES ('VOUCHER', 'Voucher', '----', FALSE, 0, FALSE)");
    // Session 7: 15 Dec 2026 09:00 to 18:00 local; session 9 on the 16th; session 11 still open.
    exec("INSERT INTO CTR_LOG (AUTOKEY, COUNTERNO, DOCDATE, TERMINALID, OPENBYID, OPENAT, OPENBAL, CLOSEBYID, CLOSEAT, "
         "CASHINOUT, CASHBAL, VOIDAMT, TAXAMT, DISCAMT, SALESRETURNAMT, COUNTBILL, COUNTVOID, COUNTCN) VALUES "
         "(7, 'CTR-7', '2026-12-15', 1, 1, '2026-12-15 01:00:00', 100, 2, '2026-12-15 10:00:00', 15, 245, 30, 6, 5, 0, 2, 1, 0)");
    // A session without sales: the expected and counted cash both equal the opening 50.
    exec("INSERT INTO CTR_LOG (AUTOKEY, COUNTERNO, DOCDATE, TERMINALID, OPENBYID, OPENAT, OPENBAL, CLOSEBYID, CLOSEAT, "
         "CASHINOUT, CASHBAL, VOIDAMT, TAXAMT, DISCAMT, SALESRETURNAMT, COUNTBILL, COUNTVOID, COUNTCN) VALUES "
         "(9, 'CTR-9', '2026-12-16', 1, 1, '2026-12-16 01:00:00', 50, 2, '2026-12-16 10:00:00', 0, 50, 0, 0, 0, 0, 0, 0, 0)");
    // The closing columns are left out and stay null, which is what marks this session as open.
    exec("INSERT INTO CTR_LOG (AUTOKEY, COUNTERNO, DOCDATE, TERMINALID, OPENBYID, OPENAT, OPENBAL) VALUES "
         "(11, 'CTR-11', '2026-12-17', 1, 1, '2026-12-17 01:00:00', 10)");
    // SL-1: cash 50 (45 kept) and 10 US dollars at 4.5; SL-2: card; SL-3 voided; RF-1 a refund.
    exec("INSERT INTO SALES (AUTOKEY, DOCNO, DOCDATETIME, \"TYPE\", RECORDBYID, CUSTID, CTRLOGID, AMOUNT, DISC, DISCAMT, "
         "TAXAMT, ROUNDING, TENDER, EIVREQUEST_UUID) VALUES (1, 'SL-1', '2026-12-15 02:30:00', 'SL', 1, 'CASH SALES', 7, "
         "90, '5%', 5, 6, 0.02, 95, 'abc-uuid')");
    exec("INSERT INTO SALES (AUTOKEY, DOCNO, DOCDATETIME, \"TYPE\", RECORDBYID, CTRLOGID, AMOUNT, DISCAMT, TAXAMT, ROUNDING, "
         "TENDER) VALUES (2, 'SL-2', '2026-12-15 03:00:00', 'SL', 1, 7, 20, 0, 0, 0, 20)");
    // The voided sale keeps its amount, line and payment. It is told apart by VOIDAT and VOIDBYID,
    // and its 30 is the VOIDAMT of session 7.
    exec("INSERT INTO SALES (AUTOKEY, DOCNO, DOCDATETIME, \"TYPE\", RECORDBYID, CTRLOGID, AMOUNT, DISCAMT, TAXAMT, ROUNDING, "
         "TENDER, VOIDAT, VOIDBYID) VALUES (3, 'SL-3', '2026-12-15 04:00:00', 'SL', 1, 7, 30, 0, 0, 0, 30, "
         "'2026-12-15 04:05:00', 2)");
    exec("INSERT INTO SALES (AUTOKEY, DOCNO, DOCDATETIME, \"TYPE\", RECORDBYID, CTRLOGID, AMOUNT, DISCAMT, TAXAMT, ROUNDING, "
         "TENDER) VALUES (4, 'RF-1', '2026-12-15 05:00:00', 'RF', 1, 7, 8, 0, 0, 0, 0)");
    // The first argument is the sale's key, the second a line key that is unique across sales.
    // Here 2 at 3.50 make 7.00, and less the discount of 0.50 that is 6.50.
    Line(1, 1, "A100", "Kopi O", "2", "3.50", "7.00", "0.50", "6.50");
    Line(1, 2, "B200", "Roti Canai", "3", "28.00", "84.00", "0", "84.00");
    Line(2, 3, "C300", "Teh Tarik", "4", "5.00", "20.00", "0", "20.00");
    Line(3, 4, "A100", "Kopi O", "1", "30.00", "30.00", "0", "30.00");
    Line(4, 5, "A100", "Kopi O", "1", "8.00", "8.00", "0", "8.00");
    Payment(1, "SL-1", "CASH", "50", "1", "45");
    // Ten dollars at 4.5 are worth 45. With the 45 kept from cash this settles the 90 of SL-1,
    // while the tender is 50 + 45 = 95, so 5 went back as change.
    Payment(1, "SL-1", "USD", "10", "4.5", "45");
    Payment(2, "SL-2", "CARD", "20", "1", "20");
    Payment(3, "SL-3", "CASH", "30", "1", "30");
    // Expected cash is the opening 100, plus 45 kept from SL-1, plus 15 net cash movement, which
    // gives 160. The counted 158 leaves the drawer 2 short. The voided cash sale does not count.
    exec("INSERT INTO CTR_LOG_PAYMENT (CTRLOGID, PMMETHODCODE, CURRENCYCODE, RATE, EXPECTEDAMT, ACTUALAMT) VALUES "
         "(7, 'CASH', '----', 1, 160, 158)");
    // A method with nothing expected but 20 counted, to cover a difference in the other direction.
    exec("INSERT INTO CTR_LOG_PAYMENT (CTRLOGID, PMMETHODCODE, CURRENCYCODE, RATE, EXPECTEDAMT, ACTUALAMT) VALUES "
         "(7, 'VOUCHER', '----', 1, 0, 20)");
    exec("INSERT INTO CTR_LOG_PAYMENT (CTRLOGID, PMMETHODCODE, CURRENCYCODE, RATE, EXPECTEDAMT, ACTUALAMT) VALUES "
         "(9, 'CASH', '----', 1, 50, 50)");
    // Amounts are stored as positive numbers and the type gives the direction: 20 in and 5 out
    // make the session's CASHINOUT of 15.
    exec("INSERT INTO CASH_FLOW (USERID, CTRLOGID, DOCDATETIME, \"TYPE\", DESCRIPTION, AMOUNT) VALUES "
         "(1, 7, '2026-12-15 06:00:00', 'CI', 'Float', 20)");
    exec("INSERT INTO CASH_FLOW (USERID, CTRLOGID, DOCDATETIME, \"TYPE\", DESCRIPTION, AMOUNT) VALUES "
         "(1, 7, '2026-12-15 07:00:00', 'CO', 'Ice', 5)");
    // These are static session values, set here because no login or terminal setup runs in the
    // tests.
    TAppSession::CashPaymentCode = "CASH";
    TAppSession::TerminalCode = "T01";
  }
  ~TReportTestDb() { TAppSession::CashPaymentCode.clear(); }

  // A value of the synchronised registry (the back office's settings), replacing an older one.
  static void SetSyRegistry(const std::string& key, const char* value) {
    // Deleting first means a key has one row however often it is set. A null value stops after the
    // deletion, which lets a test try the case of a missing setting.
    TCheckoutFixture::Exec("DELETE FROM " + TDBTable::SY_REGISTRY + " WHERE RNAME = :P1", {key});
    if (value) TCheckoutFixture::Exec("INSERT INTO " + TDBTable::SY_REGISTRY + " (RNAME, RVALUE) VALUES (:P1, :P2)", {key, std::string(value)});
  }

  // Numbers come as text and go into the statement unquoted, so they must be valid SQL numbers
  // with a decimal point. Code and description stand between single quotes and must not contain
  // one. The net amount fills DISCOUNTEDPRICE and the gross amount FINALPRICE.
  static void Line(int salesId, int key, const char* code, const char* desc, const char* qty, const char* price,
                   const char* gross, const char* disc, const char* net) {
    TCheckoutFixture::Exec(
        "INSERT INTO SALES_ITEMS (DTLKEY, SALESID, ITEMCODE, ITEMDESC, UOM, UOMRATE, UNITPRICE, QTY, DISC, DISCAMT, "
        "DISCOUNTEDPRICE, FINALPRICE, TAXRATE, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE, TAXINCLUSIVE) VALUES (" +
        std::to_string(key) + ", " + std::to_string(salesId) + ", '" + code + "', '" + desc + "', 'PCS', 1, " + price +
        ", " + qty + ", NULL, " + disc + ", " + net + ", " + gross + ", '6%', FALSE, FALSE, FALSE, FALSE)");
  }
  // The amount is in the payment's own currency and fills both AMOUNT and RECEIVEDAMOUNT, while
  // knockOff is the part that settles the sale, in home currency. Each payment gets the same
  // moment, 02:31 UTC or 10:31 local.
  static void Payment(int salesId, const char* docNo, const char* method, const char* amount, const char* rate,
                      const char* knockOff) {
    TCheckoutFixture::Exec(std::string("INSERT INTO SALES_PAYMENT (SALESID, DOCNO, PMCODE, AMOUNT, RECEIVEDAMOUNT, KNOCKOFF, RATE, ") +
                           "\"DATETIME\") VALUES (" + std::to_string(salesId) + ", '" + docNo + "', '" + method + "', " +
                           amount + ", " + amount + ", " + knockOff + ", " + rate + ", '2026-12-15 02:31:00')");
  }

private:
  // Declared before the checkout fixture so that the zone is in force while the database is set
  // up. Destruction runs the other way round: the fixture goes first, then the old zone returns.
  TZoneScope FZone{"Asia/Kuala_Lumpur"};
  TCheckoutFixture FFixture;
};

/*
 * Exercises the life of a held bill against a SQL database: holding, listing, recalling, holding
 * again, deleting and searching. Hold stores a sale of type HB together with a hold row, while
 * StoreSale stores a sale without one, so the tests can check that list, delete and search keep
 * the two kinds apart. Results are read back through TdmCheckout, or with plain SQL where the
 * stored rows themselves matter. The hold number leads to the sales key, and header changes and
 * line changes go by that sales key.
 */
#include "dmCheckout.HoldBill.h"

#include "SalesTestDb.h"

#include <DbError.h>

#include <gtest/gtest.h>

namespace {

class HoldBillTest : public TSalesTestDb {
protected:
  void SetUp() override {
    TSalesTestDb::SetUp();
    Exec("INSERT INTO AR_CUSTOMER VALUES ('C1', 'Alpha Trading', 'VIP')");
    Exec("INSERT INTO AR_CUSTOMER VALUES ('C2', 'Beta', NULL)");
    // A100 has an item row, so a recalled line can pick up its second description and remark; B200
    // is used as a code without one.
    Exec("INSERT INTO ST_ITEM VALUES ('A100', 'Blue chair', 'Fragile')");
  }

  // Holds a bill the way the checkout does: sale, lines and hold row in one transaction.
  static std::int64_t Hold(const char* customer, std::vector<const char*> items) {
    // Read first because both the document number and the hold row are built from it. Hold 1 gives
    // HB-00001.
    const std::int64_t holdId = TdmCheckout::GetNextHoldBillID();
    GetConnection().StartTransaction();
    TSales sale = Sale("HB");
    sale.CustId = customer;
    sale.DocNo = FormatDocNo(TdmCheckout::HoldBillDocNoFormat, LocalNow(), holdId);
    // Price tag and discount are set on the header only, which lets the recall test tell the
    // bill's discount of 5 from a line's empty one.
    sale.PriceTag = "VIP";
    sale.Disc = "5";
    const std::int64_t salesId = TdmShare::InsertSales(sale);
    std::vector<TSalesItems> lines;
    // The size is taken before the line is added, so the first line gets sequence 1 and the second
    // gets 2. An empty item list leaves a header and a hold row without lines.
    for (const char* code : items) lines.push_back(Line(salesId, int(lines.size()) + 1, code));
    TdmShare::InsertSalesItems(lines);
    TdmCheckout::InsertHoldBill(holdId, salesId);
    GetConnection().Commit();
    return holdId;
  }

  // Stores a sale with one line and no hold row, the counterpart of Hold. The type can be changed
  // to store a refund, as the search test does with RF.
  static std::int64_t StoreSale(const std::string& docNo, const char* customer, const char* type = "SL") {
    TSales sale = Sale(type);
    sale.DocNo = docNo;
    sale.CustId = customer;
    const std::int64_t id = TdmShare::InsertSales(sale);
    TdmShare::InsertSalesItems({Line(id, 1)});
    return id;
  }

  // Joins the numbers in cursor order with single spaces, so one string comparison checks both the
  // rows found and their order. No match gives an empty string.
  static std::string SearchDocNos(const std::string& text) {
    auto q = TdmCheckout::GetSearchSales(text);
    std::string out;
    for (; !q->Eof(); q->Next()) out += (out.empty() ? "" : " ") + q->FieldByName("DOCNO").AsString();
    return out;
  }
};

TEST_F(HoldBillTest, HoldListRecallReholdAndDelete) {
  EXPECT_TRUE(TdmCheckout::GetHoldBills().empty());
  EXPECT_EQ(TdmCheckout::GetHoldBillCount(), 0);

  const std::int64_t first = Hold("C1", {"B200", "A100"});
  EXPECT_EQ(first, 1);
  // Gives the second bill a known moment, which the check on its date below compares with.
  TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 11, 0));
  const std::int64_t second = Hold("C2", {"A100"});
  EXPECT_EQ(second, 2);

  const auto bills = TdmCheckout::GetHoldBills();
  ASSERT_EQ(bills.size(), 2u);
  EXPECT_EQ(bills[0].Id, second);  // newest first
  EXPECT_EQ(bills[1].SalesNo, "HB-00001");
  EXPECT_EQ(bills[1].Name, "Alpha Trading");
  EXPECT_EQ(bills[1].Amount, Currency::Parse("100"));
  EXPECT_EQ(bills[0].Date.Utc, TAppSession::Current.Utc);
  EXPECT_EQ(bills[1].SalesId, TdmCheckout::GetHoldSalesID(first));

  const THoldBillData recalled = TdmCheckout::GetHoldBillItem(first);
  EXPECT_EQ(recalled.CustCode, "C1");
  EXPECT_EQ(recalled.PriceTag, "VIP");
  EXPECT_EQ(recalled.Disc, "5");
  ASSERT_EQ(recalled.Items.size(), 2u);
  EXPECT_EQ(recalled.Items[0].ItemCode, "B200");
  EXPECT_EQ(recalled.Items[0].Description2, "");  // no longer an item
  EXPECT_EQ(recalled.Items[1].Description2, "Blue chair");
  EXPECT_EQ(recalled.Items[1].ItemRemark1, "Fragile");
  EXPECT_EQ(recalled.Items[1].Disc, "");  // the line's, not the bill's
  EXPECT_EQ(recalled.Items[1].UnitPrice, Currency::Parse("12.5"));

  // Re-hold: new header and lines under the same hold and document number.
  const std::int64_t salesId = TdmCheckout::GetHoldSalesID(first);
  // Header update, removal of the old lines and insertion of the new one share a transaction, so
  // that a failure between them cannot leave a half-changed bill.
  GetConnection().StartTransaction();
  TSales changed = Sale("SL");
  changed.CustId = "C2";
  changed.Amount = Currency::Parse("12.5");
  // An empty price tag and a discount of one space must both be stored as NULL.
  changed.PriceTag = "";
  changed.Disc = " ";
  TdmCheckout::UpdateHoldSales(salesId, changed);
  // Must come before the insert: it removes lines by sales key and would take the new one as well.
  TdmCheckout::DeleteSalesItems(salesId);
  TdmShare::InsertSalesItems({Line(salesId, 1, "C300")});
  GetConnection().Commit();
  // COALESCE is needed because joining a NULL makes the whole string NULL. The expected text reads
  // HB-00001, HB, C2, null, null: the customer changes, but the document number stays and the type
  // SL passed in is not taken over.
  EXPECT_EQ(Scalar("SELECT DOCNO || \"TYPE\" || CUSTID || COALESCE(PRICETAG, 'null') || COALESCE(DISC, 'null') "
                   "FROM SALES WHERE AUTOKEY = " + std::to_string(salesId)),
            "HB-00001HBC2nullnull");
  const THoldBillData reheld = TdmCheckout::GetHoldBillItem(first);
  ASSERT_EQ(reheld.Items.size(), 1u);
  EXPECT_EQ(reheld.Items[0].ItemCode, "C300");

  TdmCheckout::DeleteHoldBills(first);
  EXPECT_EQ(TdmCheckout::GetHoldBillCount(), 1);
  // A hold number that no longer exists gives sales key 0 and, below, a record without items.
  EXPECT_EQ(TdmCheckout::GetHoldSalesID(first), 0);
  EXPECT_TRUE(TdmCheckout::GetHoldBillItem(first).Items.empty());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES_ITEMS WHERE SALESID = " + std::to_string(salesId)), "0");
}

TEST_F(HoldBillTest, DeleteAllRemovesOnlyHeldBills) {
  const std::int64_t paid = StoreSale("T01-00001", "C1");
  Hold("C1", {"A100"});
  Hold("C2", {"A100", "B200"});
  Hold("GONE", {"A100"});  // its customer no longer exists: still listed, with no name
  const std::vector<THoldBillData> listed = TdmCheckout::GetHoldBills();
  ASSERT_EQ(listed.size(), 3u);
  // The bill for GONE was held last and so comes first in the list.
  EXPECT_EQ(listed[0].Name, "");
  EXPECT_EQ(TdmCheckout::GetHoldBillCount(), 3);
  EXPECT_EQ(TdmCheckout::GetNextHoldBillID(), 4);

  TdmCheckout::DeleteHoldBills(12345);  // unknown: nothing happens
  EXPECT_EQ(TdmCheckout::GetHoldBillCount(), 3);

  // -1 deletes every held bill; the paid sale and its single line must survive.
  TdmCheckout::DeleteHoldBills(-1);
  EXPECT_EQ(TdmCheckout::GetHoldBillCount(), 0);
  // LIST joins all keys into one string, so equality with the paid key proves that no other sale
  // is left.
  EXPECT_EQ(Scalar("SELECT LIST(AUTOKEY) FROM SALES"), std::to_string(paid));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SALES_ITEMS"), "1");
  // With no holds left, numbering starts again at 1 instead of going on to 4.
  EXPECT_EQ(TdmCheckout::GetNextHoldBillID(), 1);

  // A held sale without lines, and an unknown hold number, recall as the empty record.
  const std::int64_t empty = Hold("C1", {});
  EXPECT_EQ(TdmCheckout::GetHoldBillItem(empty).CustCode, "");
  EXPECT_EQ(TdmCheckout::GetHoldBillItem(99).CustCode, "");
  EXPECT_EQ(TdmCheckout::GetHoldSalesID(99), 0);
}

TEST_F(HoldBillTest, FailedDeleteKeepsEverything) {
  const std::int64_t id = Hold("C1", {"A100"});
  Exec("CREATE EXCEPTION E_KEEP 'Sales are kept'");
  // Makes the database refuse to delete a sale, so the delete fails partway through and has to be
  // undone.
  Exec("CREATE TRIGGER SALES_KEEP FOR SALES BEFORE DELETE AS BEGIN EXCEPTION E_KEEP; END");
  try {
    TdmCheckout::DeleteHoldBills(id);
    ADD_FAILURE() << "deleted";
  } catch (const std::runtime_error& e) {
    // rfind from position 0 returns 0 only if the message begins with this prefix; the database's
    // own text must follow somewhere in it.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to delete hold bill: ", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("Sales are kept"), std::string::npos) << e.what();
  }
  EXPECT_EQ(TdmCheckout::GetHoldBillCount(), 1);
  // The failed call has ended its own transaction, and the count above shows that the hold row is
  // still there.
  EXPECT_FALSE(GetConnection().InTransaction());

  // Called while the caller has a transaction open: refused, and that transaction is not touched.
  GetConnection().StartTransaction();
  EXPECT_THROW(TdmCheckout::DeleteHoldBills(id), std::runtime_error);
  EXPECT_TRUE(GetConnection().InTransaction());
  GetConnection().Rollback();
}

TEST_F(HoldBillTest, SearchMatchesLiterallyIgnoringCaseAndSkipsHeldBills) {
  StoreSale("T01-261215/00001", "C1");
  StoreSale("T01-261215/00002", "C2", "RF");
  StoreSale("T01-100%'X", "C1");
  // Would also be found by 100% if the percent sign acted as a wildcard. Likewise T01_ would match
  // the hyphen in T01- if the underscore did.
  StoreSale("T01-100AB", "C1");
  StoreSale("T01-261215/00003", "NOBODY");
  Hold("C1", {"A100"});
  // With both amounts NULL, the final amount must still be a number: 95.00 below, against 100.98
  // for the sale that keeps them.
  Exec("UPDATE SALES SET TAXAMT = NULL, ROUNDING = NULL WHERE DOCNO = 'T01-261215/00002'");

  struct TCase { const char* Text; const char* Want; };
  const TCase cases[] = {
      {"t01-2612", "T01-261215/00003 T01-261215/00002 T01-261215/00001"},
      {"%'x", "T01-100%'X"},
      {"100%", "T01-100%'X"},
      {"T01_", ""},
      {"HB-", ""},
      {"", "T01-261215/00003 T01-100AB T01-100%'X T01-261215/00002 T01-261215/00001"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Same moment for every row: newest first falls back to the latest stored.
    EXPECT_EQ(SearchDocNos(c.Text), c.Want);
  }

  auto q = TdmCheckout::GetSearchSales("/0000");
  ASSERT_EQ(q->RecordCount(), 3u);
  EXPECT_EQ(q->FieldByName("DOCNO").AsString(), "T01-261215/00003");
  EXPECT_EQ(q->FieldByName("COMPANYNAME").AsString(), "");  // its customer no longer exists
  q->Next();
  EXPECT_EQ(q->FieldByName("SALE_TYPE").AsString(), "RF");
  EXPECT_EQ(q->FieldByName("FINALAMT").AsCurrency(), Currency::Parse("95.00"));
  EXPECT_EQ(q->FieldByName("COMPANYNAME").AsString(), "Beta");
  q->Next();
  EXPECT_EQ(q->FieldByName("FINALAMT").AsCurrency(), Currency::Parse("100.98"));
  EXPECT_TRUE(q->FieldByName("VOIDAT").IsNull());
}

}  // namespace

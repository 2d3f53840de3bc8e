/*
 * Checks how the cart is rebuilt from lines that already exist: a stored sale copied in either
 * price mode, the open cart re-added after a synchronisation, and a sale copied by its database
 * key through the bill search. The tests set up a bill, change the catalogue or hand over stored
 * lines, and compare the resulting rows as joined text. Catalogue and session values are shared
 * beyond one cart, so a test that changes them puts them back.
 */
#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <HelperFunction.h>

#include <gmock/gmock.h>

namespace {

// The description, tax code and rate are stored values that differ from the catalogue's, as on an
// old sale. Both price fields get the same price.
TSalesItems Line(const char* code, const char* qty, const char* price) {
  TSalesItems l;
  l.ItemCode = code;
  l.ItemDesc = std::string("stored ") + code;
  l.Uom = "PCS";
  l.Qty = Currency::Parse(qty);
  l.OriginalPrice = Currency::Parse(price);
  l.UnitPrice = Currency::Parse(price);
  l.TaxId = "SV";
  l.TaxRate = "6%";
  return l;
}

class ReloadTest : public TCheckoutScreenTest {
protected:
  void SetUp() override {
    TCheckoutScreenTest::SetUp();
    Controller->FormCreate();
  }
  // A stored sale: the promotion header, an apple bought under a promotion, a template line and a
  // voucher item deleted since.
  std::vector<TSalesItems> StoredSale() {
    TSalesItems header = Line("PROMO", "1", "0");
    TSalesItems promoted = Line("A100", "3", "2.50");
    promoted.Group = "P-7";
    promoted.Disc = "0.5";
    promoted.Remark2 = "bundle";
    TSalesItems tpl = Line("B200", "1", "3.80");
    tpl.Group = "Lunch";
    tpl.IsTemplate = true;
    tpl.Disc = "10%";
    // Quantity 1.23456 must come back as 1.235, rounded to three decimals.
    TSalesItems gone = Line("GONE", "1.23456", "9.90");
    gone.Remark2 = "old";
    gone.Disc = "1";
    return {header, promoted, tpl, gone};
  }
  std::vector<std::string> Rows(std::initializer_list<const char*> fields) {
    std::vector<std::string> rows;
    for (int r = 1; r <= Cart().RecordCount(); ++r) {
      std::string text;
      // The separator is left out while the text is still empty, so the first field asked for
      // should be one that is never blank, such as CODE.
      for (const char* f : fields) text += (text.empty() ? "" : "|") + Field(r, f);
      rows.push_back(text);
    }
    return rows;
  }
};

TEST_F(ReloadTest, CopyModes) {
  struct TCase {
    const char* Name;
    TCopyPriceMode Mode;
    std::vector<std::string> Want;  // CODE|GROUP|DISCOUNT|DISC_REASON|QTY|REF_PRICE|IS_MISSING
  };
  // With stored prices A100 stays at 2.50 and the template line keeps its group and 10%. With
  // today's prices A100 costs 2 and B200 costs 4, without group or discount. GONE cannot be looked
  // up, so both modes keep its stored price, discount and reason and mark it missing.
  const TCase cases[] = {
      {"stored prices: promotion marks dropped, header left out",
       TCopyPriceMode::cpmOriginal,
       {"A100||||3|2.5|False", "B200|Lunch|10%||1|3.8|False", "GONE||1|old|1.235|9.9|True"}},
      {"today's prices: items added anew, the gone one as stored",
       TCopyPriceMode::cpmUpdated,
       {"A100||||3|2|False", "B200||||1|4|False", "GONE||1|old|1.235|9.9|True"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Scan("P01");  // replaced by the copy
    // Hold id, bill discount and customer are set beforehand so the checks can tell what a copy
    // clears, the first two, from what it keeps, the customer.
    Controller->State().SetCurrentHoldID(5);
    Controller->State().SetBillDisc("3");
    Controller->SM_SetCustomer("C10");
    Controller->SetCopyMode(c.Mode);
    Controller->SetArrayCopyItems(StoredSale());
    EXPECT_EQ(Rows({"CODE", "GROUP", "DISCOUNT", "DISC_REASON", "QTY", "REF_PRICE", "IS_MISSING"}), c.Want);
    EXPECT_EQ(Controller->State().CurrentCustomer().Code, "C10") << "the copy keeps the chosen customer";
    EXPECT_EQ(Controller->State().CurrentHoldID(), 0);
    EXPECT_EQ(Controller->State().BillDisc(), "");
    // The totals per key must be rebuilt with the rows. The pen scanned first is gone, and A100
    // counts its 3 under the plain key.
    EXPECT_EQ(KeyTotal("A100|PCS|0|0"), Currency(3));
    EXPECT_EQ(KeyTotal("GONE|PCS|0|0"), Currency::Parse("1.235"));
    // Puts the next case back where SetUp leaves a test.
    TScreensTestCatalogue::ResetBill();
    Controller->FormCreate();
  }
}

TEST_F(ReloadTest, SyncKeepsVanishedLinesAndTakesNewTax) {
  Scan("9551000000011");
  Scan("B200");
  Scan("P01");
  // The changed price moves the pen to the custom-price key, P01|PCS|1|0, which the re-adding must
  // preserve.
  Controller->ChangeLinePrice(Currency(3));
  // The synchronisation removes the pen from sale and gives every other item the new tax code.
  using F = TCheckoutFixture;
  F::Exec("UPDATE " + TDBTable::ST_ITEM + " SET ISACTIVE = FALSE WHERE CODE = 'P01'");
  TAppSession::DefaultTax = TSalesTax{"SR", "Service", "8%", 0, false};
  // The fresh data has to be loaded before the lines are added again, or they would be looked up
  // in the old catalogue.
  Controller->State().RefreshAllData();
  Controller->Cart_ReaddItemAfterSync();
  // Restored before the checks. The cart rows are already built, so the checks still see the
  // result of the synchronisation.
  F::Exec("UPDATE " + TDBTable::ST_ITEM + " SET ISACTIVE = TRUE WHERE CODE = 'P01'");
  TAppSession::DefaultTax = TSalesTax{};
  Controller->State().RefreshAllData();

  EXPECT_EQ(Rows({"CODE", "TAXID", "TAXEXEMPTIONREASON", "EXEMPTED_TAX", "REF_PRICE", "IS_MISSING"}),
            (std::vector<std::string>{"A100|SR|Service|8%|2.5|False", "B200|SR|Service|8%|4|False",
                                      "P01||||3|True"}));
  EXPECT_EQ(KeyTotal("P01|PCS|1|0"), Currency(1)) << "the custom-priced line keeps its own key";
}

TEST_F(ReloadTest, StoredSaleCopiesFromTheDatabase) {
  Scan("9551000000011");
  Scan("B200");
  // No tenders and zero amounts are enough here, since only the stored lines matter.
  Fakes.PaymentAnswers.push_back({{}, {}, {}, {}});
  Controller->ProceedToPayment(nullptr);
  ASSERT_TRUE(Fakes.ProceedErrors.empty()) << Fakes.ProceedErrors.front();
  auto q = NewQuery();
  q->SetSQL("SELECT AUTOKEY FROM " + TDBTable::SALES + " WHERE DOCNO = :D");
  q->ParamByName("D").SetString(TAppSession::LastDocNo);
  q->Open();
  const std::int64_t salesId = q->FieldByName("AUTOKEY").AsInt64();

  // Stands in for the search dialog: it picks the sale just stored and passes customer CV, an
  // empty price tag and promoter PR1. The lambda refers to the local salesId, so SearchBill must
  // run while that is in scope.
  Fakes.OnSearchBill = [&](const TCopySaleProc& copy) { copy(salesId, TCopyPriceMode::cpmOriginal, "CV", "", "PR1"); };
  Controller->SearchBill();
  EXPECT_EQ(Rows({"CODE", "QTY"}), (std::vector<std::string>{"A100|1", "B200|1"}));
  EXPECT_EQ(Controller->State().CurrentCustomer().Code, "CV");
  EXPECT_EQ(Controller->State().CurrentPriceTag().Code, "") << "the sale's empty price tag finds none";
  EXPECT_EQ(Controller->State().CurrentPromoter().Code, "PR1");
}

}  // namespace

// A long seeded run of the cashier's operations (holding, recalling, copying and re-adding after a
// synchronisation among them), checking after every step what must always hold: each key's total is
// the sum of its lines, no line is empty or negative, and the totals texts are the sums of the rows.

#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <GeneralHelpers.h>
#include <Promotion.TestRules.h>
#include <StringFormatter.h>
#include <dmCheckout.HoldBill.h>

#include <map>
#include <random>

namespace {

using RandomOpsTest = TCheckoutScreenTest;

// Owns the random engine and the serial counter of one run, and borrows the controller and fakes
// from the fixture. The caller alternates Step, which changes the bill and returns a short
// description, with Check, which only reads.
class TRun {
public:
  TRun(TBaseCheckoutScreenController& AController, TFakeCheckoutServices& AFakes, TFakeCheckoutView& AView,
       TMessageRecorder& AMessages, unsigned ASeed)
      : FController(AController), FFakes(AFakes), FView(AView), FMessages(AMessages), FRandom(ASeed) {
    // Serial numbers are used once per run and not returned. One step in 21 takes one to three of
    // them, so 1000 steps use about 95 and the 400 leave ample room.
    for (int i = 0; i < 400; ++i) FFakes.SerialItems["SN-" + std::to_string(i)] = {"S1"};
    FFakes.Batches = {{"A100", {"B1", "B2"}}, {"B200", {"B1"}}};
  }

  std::string Step() {
    TMemDataSet& cart = FController.Cart();
    // On about a third of the steps another line becomes current first, so line commands do not
    // only hit the latest one. Record numbers start at 1 and Pick at 0, hence the 1 +. The empty
    // check comes first because Pick(0) would ask for an invalid range.
    if (!cart.IsEmpty() && Pick(3) == 0) cart.SetRecNo(1 + Pick(cart.RecordCount()));
    // Pick(21) gives 0 to 20. Cases 0 to 19 are listed, so the default stands for 20 alone; a new
    // case needs a larger number here, or it is never reached.
    switch (Pick(21)) {
      case 0: return Scan(OneOf({"9551000000011", "9551000000028", "9552000000010", "9553000000019", "D1"}));
      case 1: return Scan(OneOf({"P01", "B200", "N1"}));
      case 2:
        // The answer must be queued before the scan, since typing A100 opens the unit dialog. Unit
        // and price are drawn separately, so a BOX at 2 is possible as well.
        FFakes.PriceUomAnswers.push_back({true, OneOf({"PCS", "BOX"}), Currency(Pick(2) ? 28 : 2), false});
        return Scan("A100");
      case 3: return Scan(OneOf({"*", "+", "-"}) + Qty());
      case 4: return Scan(Qty() + "*" + OneOf({"9551000000011", "9552000000010", "9551000000028"}));
      case 5: return Scan(Qty() + "*" + OneOf({"P01", "n1"}));
      // Gives 0 to 3, a jump to a line that may or may not exist.
      case 6: return Scan(std::to_string(Pick(4)));
      case 7: FController.DeleteCurrentLine(); return "delete";
      case 8: {
        const Currency price = Currency(1 + Pick(6));
        FController.ChangeLinePrice(price);
        return "price " + price.ToString();
      }
      case 9: return Scan(OneOf({"/10%", "/1", "/0.5"}));
      case 10: {
        const std::string serial = "SN-" + std::to_string(FSerial++);
        Scan(serial);
        std::vector<std::string> more;
        for (int i = Pick(3); i > 0; --i) more.push_back("SN-" + std::to_string(FSerial++));
        // The scanned serial goes first in the answer, so the line keeps it. With FSerial at 5 and
        // two extras, SN-5 is scanned, the answer is SN-5, SN-6, SN-7, and the step reads serial
        // split 3.
        more.insert(more.begin(), serial);
        FFakes.SerialAnswers.push_back(more);
        FController.ChooseSerialNumber();
        return "serial split " + std::to_string(more.size());
      }
      case 11:
        // The batch is not matched to the current line, so B2 can be offered for B200, which lists
        // only B1.
        FFakes.BatchAnswers.push_back(OneOf({"B1", "B2"}));
        FController.ChooseBatchNumber(true);
        return "batch";
      case 12: return Scan(OneOf({"2012345012349", "2012345007505"}));
      case 13:
        TAppSession::MergeScanItem = OneOf({TMergeMode::MergeLast, TMergeMode::MergeAlways, TMergeMode::NeverMerge});
        return "merge mode";
      case 14: {
        const std::string uom = OneOf({"PCS", "BOX"});
        // The price is either the unit's usual one, 28 for BOX and 2 for PCS, or 3 for both. The
        // last flag is drawn on its own.
        FFakes.PriceUomAnswers.push_back({true, uom, Currency(Pick(2) ? (uom == "BOX" ? 28 : 2) : 3), Pick(2) == 0});
        FController.ChangeItemPriceUOM();
        return "price and unit " + uom;
      }
      case 15: FController.SM_SetCustomer(OneOf({"CASH", "C10", "CV"})); return "customer";
      case 16:
        // A recalled bill is rewritten on Yes; a new one takes the remark.
        FMessages.Answers.push_back(Pick(2) ? mrYes : mrNo);
        FFakes.HoldRemarkAnswers.push_back(THoldBillChoice{"r", false});
        FController.HoldBill();
        // Holding may use only one of the two answers. One left over would reply to an unrelated
        // question in a later step.
        FMessages.Answers.clear();
        FFakes.HoldRemarkAnswers.clear();
        return "hold";
      case 17: {
        const std::vector<THoldBillData> held = TdmCheckout::GetHoldBills();
        // Without this return, Pick would be called with 0 when no bill is held.
        if (held.empty()) return "recall (none held)";
        FFakes.HoldListAnswers.push_back(held[std::size_t(Pick(int(held.size())))].Id);
        FController.ShowHoldBillList();
        return "recall";
      }
      case 18: {
        const std::vector<THoldBillData> held = TdmCheckout::GetHoldBills();
        if (held.empty()) return "copy (none held)";
        const TCopyPriceMode mode = Pick(2) ? TCopyPriceMode::cpmOriginal : TCopyPriceMode::cpmUpdated;
        FController.CopySale(held[std::size_t(Pick(int(held.size())))].SalesId, mode, OneOf({"CASH", "C10"}), "", "----");
        return mode == TCopyPriceMode::cpmOriginal ? "copy at stored prices" : "copy at today's prices";
      }
      case 19: FController.Cart_ReaddItemAfterSync(); return "re-add after sync";
      default: FController.MoveSelection(Pick(2) ? 1 : -1); return "move";
    }
  }

  // Empty when everything holds; otherwise what does not.
  std::string Check() const {
    const TMemDataSet& cart = FController.Cart();
    const ICheckoutService& service = *FController.State().CheckoutSvc();
    std::map<std::string, Currency> sums;
    Currency subtotal, tax, count;
    // Recomputes everything from the rows alone, so a total the controller updates step by step is
    // measured against an independent sum.
    for (int r = 0; r < cart.RecordCount(); ++r) {
      const TRecord row = cart.Row(r);
      subtotal += row.AsCurrency("NET_PRICE_EX_TAX");
      tax += row.AsCurrency("TAX_AMT");
      // Must stay below the two money sums: a promotion header counts towards subtotal and tax,
      // but has no part in the quantity check, the item count or the key totals.
      if (row.AsBoolean("IS_PROMOTION_HEADER")) continue;
      if (row.AsCurrency("QTY") <= Currency()) return "line " + std::to_string(r + 1) + " has quantity " + row.AsString("QTY");
      // A weighed line counts as one item whatever its weight, so 1.234 of it adds 1 to the item
      // count and 1.234 to its key's total.
      count += row.AsBoolean("IS_WEIGHT_BARCODE") ? Currency(1) : row.AsCurrency("QTY");
      sums[service.BuildCartItemKey(row.AsString("CODE"), row.AsString("UOM"), row.AsBoolean("IS_CUSTOM_PRICE"),
                                    row.AsBoolean("IS_EXCLUSIVE_GROUP"))] += row.AsCurrency("QTY");
    }
    std::map<std::string, Currency> totals(FController.State().QtyByItemKey().begin(),
                                           FController.State().QtyByItemKey().end());
    // Adds keys found only in the lines, with a total of zero, and leaves existing totals
    // untouched. The loop below then catches a key missing on either side; a leftover key is fine
    // if its total is zero.
    for (const auto& [key, sum] : sums) totals.try_emplace(key);
    for (const auto& [key, total] : totals) {
      const auto sum = sums.find(key);
      const Currency lines = sum == sums.end() ? Currency() : sum->second;
      if (lines != total) return "key " + key + " totals " + total.ToString() + " but its lines hold " + lines.ToString();
    }
    const TCheckoutTotalsTexts& texts = FView.Totals;
    if (texts.SubTotal != FormatCurrencyValue(subtotal)) return "subtotal text " + texts.SubTotal;
    if (texts.Tax != FormatCurrencyValue(tax)) return "tax text " + texts.Tax;
    if (texts.ItemQty != TBaseCheckoutScreenController::FormatItemQtyText(count)) return "item count text " + texts.ItemQty;
    // Subtotal and tax are added first and formatted afterwards, so this need not equal the sum of
    // the two texts shown.
    if (texts.Total != FormatCurrencyValue(subtotal + tax)) return "total text " + texts.Total;
    return "";
  }

private:
  // n must be at least 1. The standard leaves the distribution's algorithm to the library, so a
  // seed repeats the same steps only with the same standard library.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
  template <class T>
  T OneOf(std::initializer_list<T> values) {
    return *(values.begin() + Pick(int(values.size())));
  }
  // Preferred over the template for string literals. It returns std::string, which lets callers
  // join the result with +.
  std::string OneOf(std::initializer_list<const char*> values) { return *(values.begin() + Pick(int(values.size()))); }
  // Negative, zero and fractional quantities are included so that refused input and removed lines
  // come up as well.
  std::string Qty() { return OneOf({"-1", "0", "1", "2", "3", "0.5", "1.25"}); }
  std::string Scan(const std::string& text) {
    FController.ResolveSearchText(text);
    return "scan " + text;
  }

  TBaseCheckoutScreenController& FController;
  TFakeCheckoutServices& FFakes;
  TFakeCheckoutView& FView;
  TMessageRecorder& FMessages;
  std::mt19937 FRandom;
  int FSerial = 0;
};

TEST_F(RandomOpsTest, InvariantsHoldAfterEveryStep) {
  // Fixed seeds keep a failure repeatable. Each seed gets a new TRun, whose serials start again at
  // SN-0, so the bill has to be reset first.
  for (unsigned seed : {11u, 2027u, 90210u}) {
    SCOPED_TRACE(seed);
    TScreensTestCatalogue::ResetBill();
    Controller->State().SetPromotions({promotest::ItemRule(1, {promotest::Item("B200")}, "10"),
                                       promotest::BundleRule(2, {promotest::Item("P01")}, 3, "2.00")});
    Controller->RecalculateCart();
    TRun run(*Controller, Fakes, View, Messages, seed);
    std::vector<std::string> steps;
    for (int i = 0; i < 1000; ++i) {
      steps.push_back(run.Step());
      const std::string fault = run.Check();
      if (!fault.empty()) {
        std::string trail;
        // Lists at most the last eight steps: after 20 steps it starts at index 12. The size test
        // keeps the unsigned subtraction from wrapping round in a short run.
        for (std::size_t k = steps.size() > 8 ? steps.size() - 8 : 0; k < steps.size(); ++k) trail += "\n  " + steps[k];
        FAIL() << "after step " << i << ": " << fault << "; last steps:" << trail;
      }
    }
  }
}

}  // namespace

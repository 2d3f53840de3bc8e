// The checkout's own work around the promotion search: Apply of the cart adapter plus the pricing of
// every line on a 200-line cart, and one reload of the checkout state's reference data from a
// database holding 50 000 items.

#include <CartTestSupport.h>
#include <CheckoutFixture.h>
#include <Promotion.TestRules.h>

#include <AppSession.h>
#include <CheckoutDataSource.Db.h>
#include <CheckoutState.h>
#include <DBTable.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <Promotion.CartAdapter.h>
#include <Promotion.Engine.h>
#include <dmShare.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

std::string ItemCode(int i) {
  char code[16];
  std::snprintf(code, sizeof code, "I%05d", i);
  return code;
}

struct TCart200 {
  TCart200() {
    using namespace promotest;
    CreateCartDataset(Cart);
    std::vector<TPromotionRequirement> discounted;
    for (int i = 0; i < 200; ++i) {
      TItem item;
      item.Code = ItemCode(i);
      item.UOM = "PCS";
      item.Category = {"CAT" + std::to_string(i % 10)};
      Items[MakeItemUomKey(item.Code, item.UOM)] = item;
      carttest::AddRow(Cart, {item.Code, std::to_string(1 + i % 3), std::to_string(5 + i % 20) + ".50"});
      if (i < 20) discounted.push_back(Item(item.Code));
    }
    Rules = {ItemRule(1, discounted, "10"), BundleRule(2, {Cat("CAT1")}, 3, "20"),
             BuyGetRule(3, {Cat("CAT2", 1)}, {Cat("CAT2", 1)}, "50", true)};
  }

  TItemsByCode Items;
  TMemDataSet Cart;
  std::vector<TPromotion> Rules;
};

// 200 lines of one to three units over 200 items in ten categories, under an item discount on
// twenty items, a three-for-20.00 set on one category and buy one get one half off on another.
// The promotion search runs inside its 350 ms budget.
void ApplyAndRecalculate200Lines(benchmark::State& state) {
  TCart200 cart;
  const std::shared_ptr<ICheckoutService> service = NewCheckoutService();
  const TPromotionCartAdapter adapter;
  for (auto _ : state) {
    adapter.Apply(cart.Cart, cart.Items, cart.Rules, "");
    carttest::Recalculate(cart.Cart, *service);
  }
  state.counters["rows"] = cart.Cart.RecordCount();
  state.counters["total"] = carttest::CartTotal(cart.Cart).ToDouble();
}
BENCHMARK(ApplyAndRecalculate200Lines)->Unit(benchmark::kMillisecond);

// The same without the search: the engine's answer for a cart is computed once and then reused, so
// the figure is the adapter's own work plus the pricing of every line.
void ApplyAndRecalculate200LinesWithoutSearch(benchmark::State& state) {
  TCart200 cart;
  std::map<std::string, std::vector<TPromotionCandidate>> answers;
  const TPromotionCartAdapter adapter([&](const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units,
                                          const std::string& priceTag) {
    std::string key;
    for (const TPromotionCartUnit& unit : units) key += unit.UnitId + unit.ItemCode + ";";
    auto found = answers.find(key);
    if (found == answers.end()) found = answers.emplace(key, TPromotionEngine().ChooseBest(rules, units, priceTag)).first;
    return found->second;
  });
  const std::shared_ptr<ICheckoutService> service = NewCheckoutService();
  // Splitting rows renumbers the units, so the cart needs a few passes to settle.
  for (int i = 0; i < 10; ++i) adapter.Apply(cart.Cart, cart.Items, cart.Rules, "");
  const std::size_t settled = answers.size();
  for (auto _ : state) {
    adapter.Apply(cart.Cart, cart.Items, cart.Rules, "");
    carttest::Recalculate(cart.Cart, *service);
  }
  state.counters["rows"] = cart.Cart.RecordCount();
  state.counters["searches while timed"] = double(answers.size() - settled);
}
BENCHMARK(ApplyAndRecalculate200LinesWithoutSearch)->Unit(benchmark::kMillisecond);

constexpr int ItemCount = 50000;

// 50 000 items, each in one unit with a barcode and a category, every tenth with a customer price.
void ReloadReferenceData50000Items(benchmark::State& state) {
  TCheckoutFixture db;
  std::vector<std::vector<TDbValue>> items, uoms, barcodes, categories, prices;
  for (int i = 0; i < ItemCount; ++i) {
    const std::string code = ItemCode(i);
    items.push_back({std::int64_t(i + 1), code, "Item " + code});
    uoms.push_back({code, TDbDecimal::FromCurrency(Currency(1 + i % 50))});
    barcodes.push_back({code, "955" + code.substr(1)});
    categories.push_back({code, "CAT" + std::to_string(i % 40)});
    if (i % 10 == 0) prices.push_back({code, "C" + std::to_string(i % 7)});
  }
  TCheckoutFixture::ExecBatch("INSERT INTO " + TDBTable::ST_ITEM +
                                  " (DOCKEY, CODE, DESCRIPTION, ISACTIVE) VALUES (:P1, :P2, :P3, TRUE)",
                              items);
  TCheckoutFixture::ExecBatch("INSERT INTO " + TDBTable::ST_ITEM_UOM +
                                  " (CODE, UOM, RATE, ISBASE, REFPRICE) VALUES (:P1, 'PCS', 1, TRUE, :P2)",
                              uoms);
  TCheckoutFixture::ExecBatch("INSERT INTO " + TDBTable::ST_ITEM_BARCODE + " (CODE, UOM, BARCODE) VALUES (:P1, 'PCS', :P2)",
                              barcodes);
  TCheckoutFixture::ExecBatch("INSERT INTO " + TDBTable::ST_ITEM_CATEGORY + " (CODE, CATEGORY) VALUES (:P1, :P2)",
                              categories);
  TCheckoutFixture::ExecBatch("INSERT INTO " + TDBTable::ST_ITEM_PRICE +
                                  " (CODE, UOM, COMPANY, QTY, STOCKVALUE, SEQ, TAGTYPE) VALUES (:P1, 'PCS', :P2, 1, 3, 1, 'C')",
                              prices);

  TAppSession::TerminalCode = "T01";
  TAppSession::RunningNoDigits = 5;
  TAppSession::SetCounterOpen(1, TDateTimeOffset::FromLocal(LocalNow()));
  TAppSession::Current = TDateTimeOffset::FromLocal(LocalNow());
  TCheckoutState::SetDataSource(std::make_shared<TDbCheckoutDataSource>());
  TCheckoutState& checkout = TCheckoutState::Instance();
  for (auto _ : state) checkout.RefreshAllData();
  state.counters["items"] = double(checkout.ItemsByCode().size());
  state.counters["barcodes"] = double(checkout.ItemsByBarcode().size());
  TCheckoutState::ReleaseInstance();
  TCheckoutState::SetDataSource(nullptr);
}
BENCHMARK(ReloadReferenceData50000Items)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

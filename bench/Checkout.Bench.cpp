// The checkout's own work around the promotion search: Apply of the cart adapter plus the pricing of
// every line on a 200-line cart; the cashier's operations on a 200-line cart through the checkout
// controller (a merging scan, a quantity change); and one reload of the checkout state's reference
// data from a database holding 50 000 items.

#include <CartTestSupport.h>
#include <CheckoutFixture.h>
#include <CheckoutScreenFakes.h>
#include <Promotion.TestRules.h>

#include <AppSession.h>
#include <BaseCheckoutScreen.Controller.h>
#include <CheckoutDataSource.Db.h>
#include <CheckoutState.h>
#include <DBTable.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <Promotion.CartAdapter.h>
#include <Promotion.Engine.h>
#include <dmShare.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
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

std::string Barcode(int i) { return "955" + ItemCode(i).substr(1); }

// Items "I00000", ... in one unit PCS at price(i), each with the barcode Barcode(i) and one of
// `categories` categories.
void InsertItems(int count, int categories, const std::function<Currency(int)>& price) {
  std::vector<std::vector<TDbValue>> items, uoms, barcodes, itemCategories;
  for (int i = 0; i < count; ++i) {
    const std::string code = ItemCode(i);
    items.push_back({std::int64_t(i + 1), code, "Item " + code});
    uoms.push_back({code, TDbDecimal::FromCurrency(price(i))});
    barcodes.push_back({code, Barcode(i)});
    itemCategories.push_back({code, "CAT" + std::to_string(i % categories)});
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
                              itemCategories);
}

// A 200-line cart rung up through the checkout controller over a database of 200 items, with the
// promotion search either answering "no promotion" at once or being the real engine under the rules
// of TCart200. The time the real search takes is summed so that it can be told apart.
class TControllerCart200 {
public:
  explicit TControllerCart200(bool realEngine) {
    InsertItems(200, 10, [](int i) { return Currency::Parse(std::to_string(5 + i % 20) + ".50"); });
    TAppSession::TerminalCode = "T01";
    TAppSession::RunningNoDigits = 5;
    TAppSession::QtyDecimals = 2;
    TAppSession::MergeScanItem = TMergeMode::MergeAlways;
    TAppSession::SetCounterOpen(1, TDateTimeOffset::FromLocal(LocalNow()));
    TAppSession::Current = TDateTimeOffset::FromLocal(LocalNow());
    SetPosMessageHook([](const TPosMessage&) { return int(mrOk); });
    TCheckoutState::SetDataSource(std::make_shared<TDbCheckoutDataSource>());
    TCheckoutState::Instance().RefreshAllData();
    TCheckoutState::Instance().SetPromotions(realEngine ? TCart200().Rules : std::vector<TPromotion>{});
    TChooseBestFunc chooseBest = [this, realEngine](const std::vector<TPromotion>& rules,
                                                    const std::vector<TPromotionCartUnit>& units, const std::string& tag) {
      if (!realEngine) return std::vector<TPromotionCandidate>{};
      const auto start = std::chrono::steady_clock::now();
      std::vector<TPromotionCandidate> chosen = TPromotionEngine().ChooseBest(rules, units, tag);
      SolverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return chosen;
    };
    Controller = std::make_unique<TBaseCheckoutScreenController>(View, Fakes.Services(), chooseBest);
    for (int i = 0; i < 200; ++i) Controller->ResolveSearchText(std::to_string(1 + i % 3) + "*" + Barcode(i));
    if (Controller->Cart().IsEmpty()) throw std::runtime_error("The 200 lines were not added");
  }
  ~TControllerCart200() {
    TCheckoutState::ReleaseInstance();
    TCheckoutState::SetDataSource(nullptr);
    SetPosMessageHook(nullptr);
  }

  TCheckoutFixture Db;
  TScriptedRights Rights;  // the cashier holds every right
  TFakeCheckoutView View;
  TFakeCheckoutServices Fakes;
  std::unique_ptr<TBaseCheckoutScreenController> Controller;
  double SolverSeconds = 0;
};

// Per operation: wall time, the search's own share ("solver ms") and the recalculations it ran.
void ReportPerOperation(benchmark::State& state, TControllerCart200& cart, std::uint64_t recalculations, double solverBefore) {
  const double operations = double(state.iterations());
  state.counters["rows"] = cart.Controller->Cart().RecordCount();
  state.counters["recalculations/op"] = double(cart.Controller->RecalculationCount() - recalculations) / operations;
  state.counters["solver ms/op"] = (cart.SolverSeconds - solverBefore) * 1000 / operations;
}

// A scan that merges into one of the 200 lines: re-pricing of the key and the recalculations.
void MergingScanOn200Lines(benchmark::State& state) {
  TControllerCart200 cart(state.range(0) != 0);
  const std::uint64_t recalculations = cart.Controller->RecalculationCount();
  const double solver = cart.SolverSeconds;
  int i = 0;
  for (auto _ : state) cart.Controller->ResolveSearchText(Barcode(i++ % 200));
  ReportPerOperation(state, cart, recalculations, solver);
}
BENCHMARK(MergingScanOn200Lines)->ArgName("realEngine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A quantity change of one of the 200 lines.
void QuantityChangeOn200Lines(benchmark::State& state) {
  TControllerCart200 cart(state.range(0) != 0);
  const std::uint64_t recalculations = cart.Controller->RecalculationCount();
  const double solver = cart.SolverSeconds;
  int i = 0;
  for (auto _ : state) {
    cart.Controller->Cart().SetRecNo(1 + (i * 37) % cart.Controller->Cart().RecordCount());
    cart.Controller->SetLineQty(Currency(2 + i++ % 3));
  }
  ReportPerOperation(state, cart, recalculations, solver);
}
BENCHMARK(QuantityChangeOn200Lines)->ArgName("realEngine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int ItemCount = 50000;

// 50 000 items, each in one unit with a barcode and a category, every tenth with a customer price.
void ReloadReferenceData50000Items(benchmark::State& state) {
  TCheckoutFixture db;
  InsertItems(ItemCount, 40, [](int i) { return Currency(1 + i % 50); });
  std::vector<std::vector<TDbValue>> prices;
  for (int i = 0; i < ItemCount; i += 10) prices.push_back({ItemCode(i), "C" + std::to_string(i % 7)});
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

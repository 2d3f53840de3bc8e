// Promotion search on seeded carts of both families of Promotion.BenchCarts.h (the first at 10,
// 40, 100 and 400 units, the dense one at 10, 25, 40, 100 and 400; up to a hundred carts each): solve
// times (median, 95th percentile and longest; on a busy machine also the processor time the
// solver got, which tells a call past its budget from one that waited for the processor), the
// share of searches that finished inside the 350 ms budget, and the ratio of the saving found to
// the exact optimum (the integer program; at 10 units the brute force where it runs, which also
// checks the program). Where GLPK proves no optimum in its time, it is asked again whether
// anything saves more than the best allocation known, a long search's included; ip_unproven
// counts the carts where it cannot tell.
//
// For work on the solver, three settings in the environment: KASSORA_BENCH_PER_CART=1 prints a
// line per cart to the standard error (units, index, milliseconds, finished, saving, optimum, as
// raw amounts); KASSORA_BENCH_CART=<index> solves that cart of each size alone, without working
// out its optimum (the exactness figures then mean nothing); KASSORA_BENCH_SEED=<n> draws other
// carts of both families (n is added to every seed), to check a change on carts it was not tuned
// on.

#include "Promotion.BenchCarts.h"
#include "Promotion.BruteForce.h"
#include "Promotion.Engine.h"
#include "Promotion.IntegerProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>

namespace {

// KASSORA_BENCH_CART, when set.
std::optional<int> OnlyCart() {
  const char* only = std::getenv("KASSORA_BENCH_CART");
  if (!only || !*only) return std::nullopt;
  return std::atoi(only);
}

// KASSORA_BENCH_SEED, 0 when not set.
unsigned SeedOffset() {
  const char* offset = std::getenv("KASSORA_BENCH_SEED");
  return offset ? unsigned(std::strtoul(offset, nullptr, 10)) : 0u;
}

struct TCase {
  TBenchCart Cart;
  Currency Optimum;
  bool Proven = true;
  bool IntegerMatchesBruteForce = true;
};

// The saving of a result as the till sees it: line savings plus the bill discount on the rest.
Currency FinalSaving(const TPromotionEngine& engine, const TBenchCart& cart, const std::vector<TPromotionCandidate>& result) {
  Currency total, lines;
  for (const auto& u : cart.Units) total += u.UnitPrice;
  for (const auto& c : result) lines += c.DiscountAmount;
  TPromotion bill;
  Currency discount;
  engine.TryGetOrderDiscount(cart.Rules, total - lines, "", bill, discount);
  return lines + discount;
}

// Where GLPK cannot find and prove the optimum in its time, it is asked the easier question:
// whether any allocation saves more than the better of its own and the one a long search finds.
// The search's saving is only a floor here; the proof that nothing passes it is the program's.
TIntegerOptimum ProveFromTheSearch(const TBenchCart& cart, const std::function<Currency(Currency)>& orderDiscount,
                                   Currency found) {
  TPromotionEngine engine;
  engine.SetSearchBudgetMilliseconds(30000);
  found = std::max(found, FinalSaving(engine, cart, engine.ChooseBest(cart.Rules, cart.Units, "")));
  return IntegerProgramOptimum(cart.Rules, cart.Units, orderDiscount, 60000, found);
}

const std::vector<TCase>& CasesOf(int units, bool dense) {
  static std::map<std::pair<int, bool>, std::vector<TCase>> cache;
  auto& cases = cache[{units, dense}];
  if (!cases.empty()) return cases;
  std::mt19937 random((dense ? 5000 : 1000) + units + SeedOffset());
  // Fewer large dense carts: their integer programs take seconds each.
  const int count = units <= 40 ? (dense ? 100 : 50) : units <= 100 ? 30 : 20;
  const TPromotionEngine engine;
  for (int i = 0; i < count; ++i) {
    TCase c{dense ? MakeDenseBenchCart(random, units) : MakeBenchCart(random, units), {}};
    if (OnlyCart() && *OnlyCart() != i) continue;
    if (OnlyCart()) {
      cases.push_back(std::move(c));
      continue;
    }
    const auto orderDiscount = [&](Currency total) {
      TPromotion bill;
      Currency discount;
      engine.TryGetOrderDiscount(c.Cart.Rules, total, "", bill, discount);
      return discount;
    };
    // The dense carts' programs are much harder. Where even the second question finds no answer
    // in time, the best allocation known stands in for the optimum.
    TIntegerOptimum ip = IntegerProgramOptimum(c.Cart.Rules, c.Cart.Units, orderDiscount, dense ? 2000 : 60000);
    if (!ip.Proven) ip = ProveFromTheSearch(c.Cart, orderDiscount, ip.Saving);
    c.Optimum = ip.Saving;
    c.Proven = ip.Proven;
    // The brute force takes seconds on a dense cart: a quarter of them check the program.
    if (units <= 10 && (!dense || i % 4 == 0)) {
      std::vector<TPromotion> lineRules;
      for (const auto& r : c.Cart.Rules) if (r.Kind != TPromotionKind::pkOrderFixedOff) lineRules.push_back(r);
      c.Optimum = promotest::BruteForceBestSaving(lineRules, c.Cart.Units, orderDiscount);
      c.IntegerMatchesBruteForce = c.Optimum == ip.Saving;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// The machine running the benchmark is often busy: the solver's own processor time beside the
// wall time, which the budget is measured in.
double ThreadMillis() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
  return values[at];
}

void RunSearches(benchmark::State& state, bool dense) {
  const int units = int(state.range(0));
  const std::vector<TCase>& cases = CasesOf(units, dense);
  if (cases.empty()) {  // KASSORA_BENCH_CART past this size's carts
    state.SkipWithError("no such cart");
    return;
  }
  const bool perCart = std::getenv("KASSORA_BENCH_PER_CART") != nullptr;
  std::vector<double> millis, cpuMillis;
  int finished = 0, exact = 0, unproven = 0, mismatches = 0;
  double ratioSum = 0, worst = 1e9;
  for (auto _ : state) {
    millis.clear();
    cpuMillis.clear();
    finished = exact = unproven = mismatches = 0;
    ratioSum = 0;
    worst = 1e9;
    for (std::size_t index = 0; index < cases.size(); ++index) {
      const TCase& c = cases[index];
      TPromotionEngine engine;
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadMillis();
      const auto result = engine.ChooseBest(c.Cart.Rules, c.Cart.Units, "");
      cpuMillis.push_back(ThreadMillis() - cpuStart);
      millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      finished += engine.LastSearchOptimal();
      const Currency saving = FinalSaving(engine, c.Cart, result);
      const double ratio = c.Optimum.IsZero() ? 1.0 : saving.ToDouble() / c.Optimum.ToDouble();
      exact += saving == c.Optimum;
      if (perCart) {
        std::fprintf(stderr, "cart %d %d %.2f %d %lld %lld\n", units, OnlyCart().value_or(int(index)), millis.back(),
                     int(engine.LastSearchOptimal()), static_cast<long long>(saving.Raw()), static_cast<long long>(c.Optimum.Raw()));
      }
      ratioSum += ratio;
      worst = std::min(worst, ratio);
      unproven += !c.Proven;
      mismatches += !c.IntegerMatchesBruteForce;
    }
  }
  const double n = double(cases.size());
  state.counters["carts"] = n;
  state.counters["median_ms"] = Percentile(millis, 0.5);
  state.counters["p95_ms"] = Percentile(millis, 0.95);
  state.counters["max_ms"] = Percentile(millis, 1.0);
  state.counters["cpu_median_ms"] = Percentile(cpuMillis, 0.5);
  state.counters["cpu_p95_ms"] = Percentile(cpuMillis, 0.95);
  state.counters["cpu_max_ms"] = Percentile(cpuMillis, 1.0);
  state.counters["finished_pct"] = 100.0 * finished / n;
  state.counters["exact_pct"] = 100.0 * exact / n;
  state.counters["ratio_mean"] = ratioSum / n;
  state.counters["ratio_worst"] = worst;
  if (unproven) state.counters["ip_unproven"] = unproven;
  if (units <= 10) state.counters["ip_vs_brute_mismatch"] = mismatches;
}

void BM_PromotionSearch(benchmark::State& state) { RunSearches(state, false); }
void BM_PromotionSearchDense(benchmark::State& state) { RunSearches(state, true); }

}  // namespace

BENCHMARK(BM_PromotionSearch)->ArgName("units")->Arg(10)->Arg(40)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromotionSearchDense)->ArgName("units")->Arg(10)->Arg(25)->Arg(40)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

#include "Promotion.Solver.MixSplit.h"

#include <limits>
#include <utility>

namespace {

// What a split that cannot be made of the units is worth: less than any split.
constexpr std::int64_t NoSplit = std::numeric_limits<std::int64_t>::min() / 4;

// How often the split asks whether to stop, in sets weighed.
constexpr std::size_t StopEverySets = 256;

// The most counts remembered between calls, some tens of megabytes at most.
constexpr std::size_t MostRemembered = 200'000;

}  // namespace

TMixSplit::TMixSplit(std::vector<Currency> prices, int setSize, std::function<Currency(Currency total)> saves)
    : FPrices(std::move(prices)), FSetSize(setSize), FSaves(std::move(saves)) {}

std::size_t TMixSplit::THash::operator()(const std::vector<int>& counts) const {
  std::size_t hash = counts.size();
  for (const int count : counts) hash = hash * 1'000'003u ^ std::size_t(count);
  return hash;
}

std::optional<TMixSplit::TSplit> TMixSplit::Best(const std::vector<int>& counts, std::size_t mostSets,
                                                 const std::function<bool()>& stop) {
  if (FKnown.size() > MostRemembered) FKnown.clear();
  FSetsLeft = mostSets;
  FStop = &stop;
  std::vector<int> left = counts;
  const std::optional<std::int64_t> saves = BestOf(left);
  if (!saves || *saves == NoSplit) return std::nullopt;
  TSplit split{Currency::FromRaw(*saves), {}};
  for (;;) {
    const auto known = FKnown.find(left);
    if (known == FKnown.end()) break;  // nothing left to split
    split.Sets.push_back(known->second.FirstSet);
    for (std::size_t k = 0; k < left.size(); ++k) left[k] -= known->second.FirstSet[k];
  }
  return split;
}

std::optional<std::int64_t> TMixSplit::BestOf(std::vector<int>& counts) {
  std::size_t first = 0;
  while (first < counts.size() && counts[first] == 0) ++first;
  if (first == counts.size()) return 0;
  if (const auto known = FKnown.find(counts); known != FKnown.end()) return known->second.Saves;
  // The set that holds the first unit left, with every choice of the rest.
  TKnown best{NoSplit, {}};
  std::vector<int> set(counts.size(), 0);
  --counts[first];
  set[first] = 1;
  const bool within = EachSet(counts, set, first, FSetSize - 1, FPrices[first], [&](Currency total) {
    const std::optional<std::int64_t> rest = BestOf(counts);
    if (!rest) return false;
    if (*rest == NoSplit) return true;
    const std::int64_t saves = SavesOf(total) + *rest;
    if (saves > best.Saves) best = {saves, set};
    return true;
  });
  ++counts[first];
  if (!within) return std::nullopt;
  FKnown.emplace(counts, best);
  return best.Saves;
}

std::int64_t TMixSplit::SavesOf(Currency total) {
  const auto [known, added] = FSavesByTotal.emplace(total.Raw(), 0);
  if (added) known->second = FSaves(total).Raw();
  return known->second;
}

bool TMixSplit::EachSet(std::vector<int>& counts, std::vector<int>& set, std::size_t from, int left, Currency total,
                        const std::function<bool(Currency)>& visit) {
  if (left == 0) {
    if (FSetsLeft == 0 || (FSetsLeft % StopEverySets == 0 && (*FStop)())) return false;
    --FSetsLeft;
    return visit(total);
  }
  for (std::size_t k = from; k < counts.size(); ++k) {
    if (counts[k] == 0) continue;
    --counts[k];
    ++set[k];
    const bool within = EachSet(counts, set, k, left - 1, total + FPrices[k], visit);
    ++counts[k];
    --set[k];
    if (!within) return false;
  }
  return true;
}

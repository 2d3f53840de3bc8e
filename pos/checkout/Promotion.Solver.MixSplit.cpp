#include "Promotion.Solver.MixSplit.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

using TCounts = unsigned __int128;

// What a split that cannot be made of the units is worth: less than any split.
constexpr std::int64_t NoSplit = std::numeric_limits<std::int64_t>::min() / 4;

// How often the split asks whether to stop, in sets weighed.
constexpr std::size_t StopEverySets = 256;

// Counts are held a byte per price.
static_assert(TMixSplit::MostPrices == sizeof(TCounts));
constexpr int MostOfAPrice = 255;
constexpr TCounts Empty = ~TCounts(0);  // no counts: a price beyond the last has none

// The table of what is known: it starts at this many slots, doubles while at most half full, and
// is emptied once it reaches the most (some megabytes).
constexpr std::size_t FirstSlots = 1024;
constexpr std::size_t MostSlots = std::size_t(1) << 18;

int CountAt(TCounts counts, std::size_t k) { return int((counts >> (8 * k)) & 0xFF); }
TCounts One(std::size_t k) { return TCounts(1) << (8 * k); }

std::size_t HashOf(TCounts counts) {
  const std::uint64_t low = std::uint64_t(counts), high = std::uint64_t(counts >> 64);
  std::uint64_t hash = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  return std::size_t(hash ^ (hash >> 31));
}

}  // namespace

TMixSplit::TMixSplit(std::vector<Currency> prices, int setSize, std::function<Currency(Currency total)> saves,
                     std::vector<int> items)
    : FPrices(std::move(prices)), FItems(std::move(items)), FSetSize(setSize), FSaves(std::move(saves)) {}

std::optional<TMixSplit::TSplit> TMixSplit::Best(const std::vector<int>& counts, std::size_t mostSets,
                                                 const std::function<bool()>& stop) {
  if (counts.size() > MostPrices || FSetSize <= 0) return std::nullopt;
  TCounts packed = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    if (counts[k] < 0 || counts[k] > MostOfAPrice) return std::nullopt;
    packed += TCounts(counts[k]) * One(k);
  }
  FSetsLeft = mostSets;
  FStop = &stop;
  const std::optional<std::int64_t> saves = BestOf(packed);
  if (!saves || *saves == NoSplit) return std::nullopt;
  TSplit split{Currency::FromRaw(*saves), {}};
  while (packed != 0) {
    // What is known may have been emptied on the way: the rest is worked out again.
    if (Slot(packed).Counts != packed && !BestOf(packed)) return std::nullopt;
    const TKnown& known = Slot(packed);
    if (known.Counts != packed || known.Saves == NoSplit) return std::nullopt;
    const TCounts set = known.FirstSet;
    std::vector<int> units(counts.size());
    for (std::size_t k = 0; k < units.size(); ++k) units[k] = CountAt(set, k);
    split.Sets.push_back(std::move(units));
    packed -= set;
  }
  return split;
}

std::optional<std::int64_t> TMixSplit::BestOf(TCounts counts) {
  if (counts == 0) return 0;
  if (const TKnown& known = Slot(counts); known.Counts == counts) return known.Saves;
  std::size_t first = 0;
  while (CountAt(counts, first) == 0) ++first;
  // The set that holds the first unit left, with every choice of the rest.
  TKnown best{counts, NoSplit, 0};
  const auto visit = [&](TCounts rest, TCounts set, Currency total) {
    const std::optional<std::int64_t> after = BestOf(rest);
    if (!after) return false;
    if (*after == NoSplit) return true;
    const std::int64_t saves = SavesOf(total) + *after;
    if (saves > best.Saves) {
      best.Saves = saves;
      best.FirstSet = set;
    }
    return true;
  };
  if (!EachSet(counts - One(first), One(first), ItemOf(first), first, FSetSize - 1, FPrices[first], visit)) {
    return std::nullopt;
  }
  Remember(best);
  return best.Saves;
}

std::int64_t TMixSplit::SavesOf(Currency total) {
  const auto [known, added] = FSavesByTotal.emplace(total.Raw(), 0);
  if (added) known->second = FSaves(total).Raw();
  return known->second;
}

template <typename TVisit>
bool TMixSplit::EachSet(TCounts counts, TCounts set, std::uint32_t inSet, std::size_t from, int left, Currency total,
                        TVisit& visit) {
  if (left == 0) {
    if (FSetsLeft == 0 || (FSetsLeft % StopEverySets == 0 && (*FStop)())) return false;
    --FSetsLeft;
    return visit(counts, set, total);
  }
  for (std::size_t k = from; k < FPrices.size(); ++k) {
    if (CountAt(counts, k) == 0 || (inSet & ItemOf(k)) != 0) continue;
    if (!EachSet(counts - One(k), set + One(k), inSet | ItemOf(k), k, left - 1, total + FPrices[k], visit)) return false;
  }
  return true;
}

TMixSplit::TKnown& TMixSplit::Slot(TCounts counts) {
  if (FKnown.empty()) FKnown.assign(FirstSlots, TKnown{Empty, 0, 0});
  const std::size_t mask = FKnown.size() - 1;
  std::size_t at = HashOf(counts) & mask;
  while (FKnown[at].Counts != Empty && FKnown[at].Counts != counts) at = (at + 1) & mask;
  return FKnown[at];
}

void TMixSplit::Remember(const TKnown& known) {
  if (2 * (FKnownCount + 1) > FKnown.size()) {
    std::vector<TKnown> old;
    old.swap(FKnown);
    FKnownCount = 0;
    if (old.size() >= MostSlots) {
      // Full: what is known goes, for the table to stay within its size.
      FKnown.assign(old.size(), TKnown{Empty, 0, 0});
    } else {
      FKnown.assign(std::max(FirstSlots, 2 * old.size()), TKnown{Empty, 0, 0});
      for (const TKnown& entry : old) {
        if (entry.Counts == Empty) continue;
        Slot(entry.Counts) = entry;
        ++FKnownCount;
      }
    }
  }
  TKnown& slot = Slot(known.Counts);
  if (slot.Counts == Empty) ++FKnownCount;
  slot = known;
}

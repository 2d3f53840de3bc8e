#pragma once

// The best way to split a mix and match's units into its sets, where what a set saves depends on
// its units' prices only (a percentage of their total, rounded, or what they cost above a bundle
// price): over the units counted by price, every split into sets of the rule's size, remembered
// by the units still to split. Where a set may hold one unit of an item only, the units are
// counted by kind (an item at a price) instead. Internal to the solver.

#include "Currency.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class TMixSplit {
public:
  // The most prices (or kinds) it counts units by.
  static constexpr std::size_t MostPrices = 16;

  // `prices`: the prices the units come at; `saves`: what a set of units of that total saves.
  // With `items` (per price, a number for its item, below 32), a set holds at most one unit of
  // each item.
  TMixSplit(std::vector<Currency> prices, int setSize, std::function<Currency(Currency total)> saves,
            std::vector<int> items = {});

  struct TSplit {
    Currency Saves;
    std::vector<std::vector<int>> Sets;  // per set, its units per price
  };
  // The split of `counts` (units per price, a whole number of sets) that saves the most; nothing
  // when working it out takes more than `mostSets` sets weighed (counts met before are
  // remembered from earlier calls), `stop` says to stop (asked every few hundred sets), or there
  // are more prices or units than it counts.
  std::optional<TSplit> Best(const std::vector<int>& counts, std::size_t mostSets, const std::function<bool()>& stop);

private:
  // Units per price, a byte each.
  using TCounts = unsigned __int128;
  struct TKnown {
    TCounts Counts = 0;
    std::int64_t Saves = 0;  // as Currency::Raw
    TCounts FirstSet = 0;
  };

  // What a set of this total saves, as Currency::Raw.
  std::int64_t SavesOf(Currency total);
  // What the best split of `counts` saves, as Currency::Raw; nothing past the limit.
  std::optional<std::int64_t> BestOf(TCounts counts);
  // Every set that holds the units of `set` (of the items `inSet`, a bit each) and `left` more
  // from prices `from` on, within `counts` (which excludes `set`): `visit` is called with each and
  // its total, and may say to stop.
  template <typename TVisit>
  bool EachSet(TCounts counts, TCounts set, std::uint32_t inSet, std::size_t from, int left, Currency total,
               TVisit& visit);
  std::uint32_t ItemOf(std::size_t k) const { return FItems.empty() ? 0 : std::uint32_t(1) << FItems[k]; }
  // The slot of `counts` in the table of what is known, empty where it is not known.
  TKnown& Slot(TCounts counts);
  void Remember(const TKnown& known);

  std::vector<Currency> FPrices;
  std::vector<int> FItems;
  int FSetSize;
  std::function<Currency(Currency)> FSaves;
  std::vector<TKnown> FKnown;  // open addressing; Counts == Empty marks a free slot
  std::size_t FKnownCount = 0;
  std::unordered_map<std::int64_t, std::int64_t> FSavesByTotal;
  std::size_t FSetsLeft = 0;
  const std::function<bool()>* FStop = nullptr;
};

#include "Promotion.Solver.Bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using TReal = long double;

namespace {

// A whole number as a weight: through 64 bits where it fits, a conversion many times cheaper
// than the one to 128 bits.
TPlanWeight WholeWeight(TReal whole) {
  constexpr TReal Fits = 9.0e18L;
  if (whole < Fits && whole > -Fits) return static_cast<std::int64_t>(whole);
  return static_cast<TPlanWeight>(whole);
}

// Revised simplex on max c·x, A x <= capacity, x >= 0, with A and c not negative: the slacks form
// the first basis, so no first phase is needed. The basis inverse is kept dense (groups are few),
// the columns sparse (an application takes few groups). Dantzig pricing, with Bland's rule after a
// run of degenerate pivots so that the method cannot cycle. The reduced costs are kept and moved
// by the pivot row at each pivot, which a row of the inverse, having few entries, gives from the
// rows of those entries: pricing every column afresh at every pivot was half the time.
//
// In double precision: the branch and bound solves thousands of these programs per call, and its
// bounds never rest on the relaxation's accuracy (UnitPrices makes any prices valid, and a split
// chosen on a rounded amount is still a valid split).
class TPackingSimplex {
public:
  using TNumber = double;

  // Reuses the arrays of the program before: the branch and bound solves thousands of small ones
  // in a row, and allocating them afresh took a good part of the time.
  void Load(const std::vector<TReal>& capacity, const std::vector<TBoundColumn>& columns) {
    FRows = int(capacity.size());
    FColumnCount = int(columns.size());
    FSource = &columns;
    FInverse.assign(std::size_t(FRows) * std::size_t(FRows), TNumber(0));
    FValues.assign(capacity.begin(), capacity.end());
    FBasicCost.assign(capacity.size(), TNumber(0));
    FBasis.assign(capacity.size(), 0);
    FInBasis.assign(columns.size() + capacity.size(), 0);
    FPrices.assign(capacity.size(), TNumber(0));
    FDirection.assign(capacity.size(), TNumber(0));
    FCost.clear();
    FStart.clear();
    FTakes.clear();
    TNumber largest = 0;
    for (const TBoundColumn& column : columns) {
      FStart.push_back(int(FTakes.size()));
      for (const auto& [row, units] : column.Takes) FTakes.push_back({row, TNumber(units)});
      FCost.push_back(TNumber(column.Value));
      largest = std::max(largest, FCost.back());
    }
    FStart.push_back(int(FTakes.size()));
    FRowStart.assign(capacity.size() + 1, 0);
    for (const TTake& take : FTakes) ++FRowStart[std::size_t(take.Row) + 1];
    for (std::size_t i = 0; i < capacity.size(); ++i) FRowStart[i + 1] += FRowStart[i];
    FRowTakes.resize(FTakes.size());
    std::vector<int> next(FRowStart.begin(), FRowStart.end() - 1);  // per row, where its next entry goes
    for (int column = 0; column < FColumnCount; ++column) {
      for (int k = FStart[std::size_t(column)]; k < FStart[std::size_t(column) + 1]; ++k) {
        const TTake& take = FTakes[std::size_t(k)];
        FRowTakes[std::size_t(next[std::size_t(take.Row)]++)] = {column, take.Units};
      }
    }
    FReduced.assign(FCost.begin(), FCost.end());  // the slack basis prices nothing
    FReduced.resize(columns.size() + capacity.size(), TNumber(0));
    FRow.resize(FReduced.size());
    for (int i = 0; i < FRows; ++i) {
      FInverse[Cell(i, i)] = TNumber(1);
      FBasis[std::size_t(i)] = FColumnCount + i;
      FInBasis[std::size_t(FColumnCount + i)] = 1;
    }
    FTolerance = 1e-12 * std::max(TNumber(1), largest);
  }

  void Run(const std::function<bool()>& stop) {
    const long limit = 20L * (long(FRows) + long(FColumnCount)) + 100;
    int degenerate = 0;
    for (long iteration = 0; iteration < limit; ++iteration) {
      if (stop && stop()) break;
      int entering = Entering(degenerate > 50);
      if (entering < 0) {
        // What the updates left in the last digits must not end the method early.
        UpdatePrices();
        FreshReducedCosts();
        entering = Entering(degenerate > 50);
        if (entering < 0) break;
      }
      Direction(entering);
      const int leaving = Leaving();
      if (leaving < 0) break;  // unbounded: cannot happen with finite capacities
      degenerate = FValues[std::size_t(leaving)] <= FTolerance ? degenerate + 1 : 0;
      MoveReducedCosts(entering, leaving);
      Pivot(entering, leaving);
    }
    UpdatePrices();
  }

  // The basis' prices, refined once in long double: what the iterations in double leave in the
  // last digits would otherwise lift many a bound by a whole application.
  std::vector<TReal> Prices() const {
    const std::size_t rows = std::size_t(FRows);
    std::vector<TReal> prices(FPrices.begin(), FPrices.end());
    std::vector<TReal> residual(rows, TReal(0));  // per basic row, its cost less its priced units
    for (std::size_t i = 0; i < rows; ++i) {
      const int column = FBasis[i];
      if (column >= FColumnCount) {
        residual[i] = -prices[std::size_t(column - FColumnCount)];
        continue;
      }
      const TBoundColumn& source = (*FSource)[std::size_t(column)];
      residual[i] = source.Value;
      for (const auto& [row, units] : source.Takes) residual[i] -= units * prices[std::size_t(row)];
    }
    for (std::size_t i = 0; i < rows; ++i) {
      if (residual[i] == TReal(0)) continue;
      const TNumber* inverse = &FInverse[Cell(int(i), 0)];
      for (std::size_t j = 0; j < rows; ++j) prices[j] += residual[i] * inverse[j];
    }
    for (TReal& price : prices) price = std::max(TReal(0), price);
    return prices;
  }

  std::vector<TReal> Amounts() const {
    std::vector<TReal> amounts(std::size_t(FColumnCount), TReal(0));
    for (int i = 0; i < FRows; ++i) {
      const int column = FBasis[std::size_t(i)];
      if (column < FColumnCount) amounts[std::size_t(column)] = std::max(TReal(0), TReal(FValues[std::size_t(i)]));
    }
    return amounts;
  }

private:
  struct TTake {
    int Row;
    TNumber Units;
  };
  struct TRowTake {
    int Column;
    TNumber Units;
  };

  std::size_t Cell(int row, int column) const { return std::size_t(row) * std::size_t(FRows) + std::size_t(column); }

  TNumber Cost(int column) const { return column < FColumnCount ? FCost[std::size_t(column)] : TNumber(0); }

  void UpdatePrices() {
    std::fill(FPrices.begin(), FPrices.end(), TNumber(0));
    for (int i = 0; i < FRows; ++i) {
      const TNumber cost = FBasicCost[std::size_t(i)];
      if (cost == TNumber(0)) continue;
      const TNumber* row = &FInverse[Cell(i, 0)];
      for (int j = 0; j < FRows; ++j) FPrices[std::size_t(j)] += cost * row[j];
    }
  }

  void FreshReducedCosts() {
    for (int column = 0; column < FColumnCount; ++column) {
      TNumber rc = FCost[std::size_t(column)];
      for (int k = FStart[std::size_t(column)]; k < FStart[std::size_t(column) + 1]; ++k) {
        rc -= FTakes[std::size_t(k)].Units * FPrices[std::size_t(FTakes[std::size_t(k)].Row)];
      }
      FReduced[std::size_t(column)] = rc;
    }
    for (int i = 0; i < FRows; ++i) FReduced[std::size_t(FColumnCount + i)] = -FPrices[std::size_t(i)];
  }

  // The reduced costs after the pivot: each less its entry of the pivot row times the entering
  // column's reduced cost over the pivot. The basic columns' entries are 0 but the leaving one's.
  void MoveReducedCosts(int entering, int leaving) {
    const TNumber* row = &FInverse[Cell(leaving, 0)];
    std::fill(FRow.begin(), FRow.end(), TNumber(0));
    for (int i = 0; i < FRows; ++i) {
      const TNumber entry = row[i];
      if (entry == TNumber(0)) continue;
      FRow[std::size_t(FColumnCount + i)] = entry;
      for (int k = FRowStart[std::size_t(i)]; k < FRowStart[std::size_t(i) + 1]; ++k) {
        FRow[std::size_t(FRowTakes[std::size_t(k)].Column)] += entry * FRowTakes[std::size_t(k)].Units;
      }
    }
    const TNumber step = FReduced[std::size_t(entering)] / FDirection[std::size_t(leaving)];
    for (std::size_t j = 0; j < FReduced.size(); ++j) FReduced[j] -= step * FRow[j];
    FReduced[std::size_t(FBasis[std::size_t(leaving)])] = -step;
    FReduced[std::size_t(entering)] = TNumber(0);
  }

  int Entering(bool bland) const {
    int best = -1;
    TNumber bestCost = FTolerance;
    const int all = FColumnCount + FRows;
    for (int column = 0; column < all; ++column) {
      if (FInBasis[std::size_t(column)]) continue;
      const TNumber rc = FReduced[std::size_t(column)];
      if (rc <= bestCost) continue;
      best = column;
      if (bland) break;
      bestCost = rc;
    }
    return best;
  }

  void Direction(int column) {
    if (column >= FColumnCount) {
      const int slack = column - FColumnCount;
      for (int i = 0; i < FRows; ++i) FDirection[std::size_t(i)] = FInverse[Cell(i, slack)];
      return;
    }
    std::fill(FDirection.begin(), FDirection.end(), TNumber(0));
    for (int k = FStart[std::size_t(column)]; k < FStart[std::size_t(column) + 1]; ++k) {
      const TTake& take = FTakes[std::size_t(k)];
      for (int i = 0; i < FRows; ++i) FDirection[std::size_t(i)] += take.Units * FInverse[Cell(i, take.Row)];
    }
  }

  int Leaving() const {
    int leaving = -1;
    TNumber ratio = std::numeric_limits<TNumber>::infinity();
    for (int i = 0; i < FRows; ++i) {
      const TNumber d = FDirection[std::size_t(i)];
      if (d <= 1e-9) continue;
      const TNumber r = std::max(TNumber(0), FValues[std::size_t(i)]) / d;
      if (leaving < 0 || r < ratio - 1e-12 * (1 + ratio) ||
          (r <= ratio + 1e-12 * (1 + ratio) && FBasis[std::size_t(i)] < FBasis[std::size_t(leaving)])) {
        leaving = i;
        ratio = std::min(ratio, r);
      }
    }
    return leaving;
  }

  void Pivot(int entering, int leaving) {
    const TNumber pivot = FDirection[std::size_t(leaving)];
    TNumber* pivotRow = &FInverse[Cell(leaving, 0)];
    for (int j = 0; j < FRows; ++j) pivotRow[j] /= pivot;
    FValues[std::size_t(leaving)] /= pivot;
    for (int i = 0; i < FRows; ++i) {
      const TNumber factor = FDirection[std::size_t(i)];
      if (i == leaving || factor == TNumber(0)) continue;
      TNumber* row = &FInverse[Cell(i, 0)];
      for (int j = 0; j < FRows; ++j) row[j] -= factor * pivotRow[j];
      FValues[std::size_t(i)] = std::max(TNumber(0), FValues[std::size_t(i)] - factor * FValues[std::size_t(leaving)]);
    }
    FInBasis[std::size_t(FBasis[std::size_t(leaving)])] = 0;
    FInBasis[std::size_t(entering)] = 1;
    FBasis[std::size_t(leaving)] = entering;
    FBasicCost[std::size_t(leaving)] = Cost(entering);
  }

  int FRows = 0;
  int FColumnCount = 0;
  const std::vector<TBoundColumn>* FSource = nullptr;
  std::vector<TNumber> FCost;   // per column
  std::vector<int> FStart;      // per column, its first entry of FTakes; one more at the end
  std::vector<TTake> FTakes;
  std::vector<int> FRowStart;  // the same by rows: per row, its first entry of FRowTakes
  std::vector<TRowTake> FRowTakes;
  std::vector<TNumber> FReduced;  // per column, then per slack
  std::vector<TNumber> FRow;      // the pivot row, likewise
  std::vector<TNumber> FInverse;  // rows x rows, row-major
  std::vector<TNumber> FValues;   // of the basic variables
  std::vector<TNumber> FBasicCost;
  std::vector<int> FBasis;       // column per row; columns from FColumnCount on are slacks
  std::vector<char> FInBasis;
  std::vector<TNumber> FPrices;
  std::vector<TNumber> FDirection;
  TNumber FTolerance = 1e-9;
};

}  // namespace

TRelaxation SolveRelaxation(const std::vector<TReal>& capacity, const std::vector<TBoundColumn>& columns,
                            const std::function<bool()>& stop) {
  thread_local TPackingSimplex simplex;
  simplex.Load(capacity, columns);
  simplex.Run(stop);
  return {simplex.Prices(), simplex.Amounts()};
}

std::vector<TPlanWeight> UnitPrices(std::size_t groups, const std::vector<TReal>& estimate, TReal weightPerValue,
                                    const std::vector<TBoundColumn>& columns) {
  std::vector<TPlanWeight> prices(groups, 0);
  for (std::size_t g = 0; g < groups && g < estimate.size(); ++g) {
    const TReal scaled = std::ceil(static_cast<TReal>(estimate[g]) * weightPerValue);
    if (scaled > 0) prices[g] = WholeWeight(scaled);
  }
  // Raising a price only helps the other columns, so one pass leaves none short.
  for (const TBoundColumn& column : columns) {
    TPlanWeight covered = 0;
    TPlanWeight units = 0;
    for (const auto& [group, count] : column.Takes) {
      covered += count * prices[std::size_t(group)];
      units += count;
    }
    if (covered >= column.Weight || units == 0) continue;
    const TPlanWeight raise = (column.Weight - covered + units - 1) / units;
    for (const auto& take : column.Takes) prices[std::size_t(take.first)] += raise;
  }
  return prices;
}

namespace {

// One group's side of the split: its share of a column taking units of it, and how often the
// column can apply at all given every group it takes.
struct TShareItem {
  std::size_t Column;
  int Units;
  int Limit;
};

// The best combination of shares per count up to `size`, each item at most its limit (a bounded
// knapsack, items split into powers of two).
std::vector<TPlanWeight> BestByCount(int size, const std::vector<TShareItem>& items, const std::vector<TPlanWeight>& share) {
  const std::size_t top = std::size_t(std::max(0, size));
  struct TPiece {
    std::size_t Item;
    int Copies;
  };
  std::vector<TPiece> pieces;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (share[i] <= 0) continue;
    int left = std::min(items[i].Limit, size / items[i].Units);
    for (int copies = 1; left > 0; copies *= 2) {
      const int now = std::min(copies, left);
      pieces.push_back({i, now});
      left -= now;
    }
  }
  std::vector<TPlanWeight> best(top + 1, 0);
  for (const TPiece& piece : pieces) {
    const std::size_t units = std::size_t(piece.Copies * items[piece.Item].Units);
    const TPlanWeight value = TPlanWeight(piece.Copies) * share[piece.Item];
    for (std::size_t n = top; n >= units && n > 0; --n) best[n] = std::max(best[n], best[n - units] + value);
  }
  return best;
}

}  // namespace

std::vector<std::vector<TPlanWeight>> GroupBounds(const std::vector<int>& sizes, const std::vector<TPlanWeight>& prices,
                                                  const std::vector<TBoundColumn>& columns, long double weightPerValue) {
  const std::size_t groups = sizes.size();
  std::vector<std::vector<TShareItem>> items(groups);
  std::vector<std::vector<TReal>> share(groups);  // per group, per item, in Value units
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const TBoundColumn& column = columns[c];
    TPlanWeight priced = 0;
    for (const auto& [group, units] : column.Takes) priced += units * prices[std::size_t(group)];
    int limit = std::numeric_limits<int>::max();
    for (const auto& [group, units] : column.Takes) limit = std::min(limit, sizes[std::size_t(group)] / units);
    for (const auto& [group, units] : column.Takes) {
      items[std::size_t(group)].push_back({c, units, limit});
      const TReal part = priced > 0 ? TReal(units * prices[std::size_t(group)]) / TReal(priced)
                                    : TReal(1) / TReal(column.Takes.size());
      share[std::size_t(group)].push_back(column.Value * part);
    }
  }

  // In integers: every share rounded up but a column's last, which takes what is left, so each
  // column's shares add up to its weight exactly.
  std::vector<std::vector<TPlanWeight>> exact(groups);
  std::vector<TPlanWeight> given(columns.size(), 0);
  std::vector<std::size_t> remaining(columns.size(), 0);
  for (std::size_t g = 0; g < groups; ++g) {
    for (const TShareItem& item : items[g]) ++remaining[item.Column];
  }
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t i = 0; i < items[g].size(); ++i) {
      const std::size_t c = items[g][i].Column;
      TPlanWeight part;
      if (--remaining[c] == 0) {
        part = columns[c].Weight - given[c];
      } else {
        part = static_cast<TPlanWeight>(std::ceil(share[g][i] * weightPerValue));
      }
      given[c] += part;
      exact[g].push_back(part);
    }
  }
  std::vector<std::vector<TPlanWeight>> best(groups);
  for (std::size_t g = 0; g < groups; ++g) best[g] = BestByCount(sizes[g], items[g], exact[g]);
  return best;
}

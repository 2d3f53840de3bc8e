#include "Promotion.Solver.Branch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <queue>
#include <utility>

namespace {

constexpr TPlanWeight Impossible = -(TPlanWeight(1) << 120);

// The whole applications in an amount of the relaxation (never negative, at most a cart's units).
// Through double, truncated: rounding a long double down switches the x87 rounding mode for every
// column of every node, a large share of the time a node takes.
int WholePart(long double amount) { return static_cast<int>(static_cast<double>(amount)); }

// How far a branch on a column brought the relaxation's bound down, per unit it moved the column,
// on average over the branches of one search, each way. Once a search has looked at
// PseudocostsFromNodes nodes, it splits the column whose two branches together promise to bring
// the bound down the most (the product of their expected falls), where the most fractional amount
// takes more nodes to close the gap: on the benchmark's dense 100-unit carts a ninth fewer were
// cut short. A column not yet split one way counts the average of every column so far. The many
// searches that end within a few nodes keep the most fractional amount: costs from so few branches
// are guesses, and with them a recorded 40-unit cart met other plans through the bound and no
// longer settled the order of its equal plans within its budget.
constexpr int PseudocostsFromNodes = 50;

class TPseudocosts {
public:
  explicit TPseudocosts(std::size_t columns) : FCount(columns) {}

  void Note(std::size_t column, bool up, double moved, double fell) {
    if (FColumns.empty()) FColumns.resize(FCount);  // most searches never branch
    const double perUnit = std::max(0.0, fell) / moved;
    for (TMean* mean : {&Side(FColumns[column], up), &Side(FAll, up)}) {
      mean->Sum += perUnit;
      ++mean->Count;
    }
  }

  double Score(std::size_t column, double fraction) const {
    const double down = Expected(column, false) * fraction;
    const double up = Expected(column, true) * (1 - fraction);
    return std::max(down, Least) * std::max(up, Least);
  }

private:
  struct TMean {
    double Sum = 0;
    int Count = 0;
  };
  struct TSides {
    TMean Down, Up;
  };

  // A side that never brought the bound down still lets the other rank the columns.
  static constexpr double Least = 1e-6;

  static TMean& Side(TSides& sides, bool up) { return up ? sides.Up : sides.Down; }
  static const TMean& Side(const TSides& sides, bool up) { return up ? sides.Up : sides.Down; }

  double Expected(std::size_t column, bool up) const {
    const TMean* own = FColumns.empty() ? nullptr : &Side(FColumns[column], up);
    if (own && own->Count > 0) return own->Sum / own->Count;
    const TMean& all = Side(FAll, up);
    return all.Count > 0 ? all.Sum / all.Count : 1.0;
  }

  std::size_t FCount;
  std::vector<TSides> FColumns;  // per column, once a branch is noted
  TSides FAll;
};

// The branch a node was made by: its column, which way, by how much, from what bound.
struct TBranchStep {
  std::size_t Column;
  bool Up;
  double Moved;
  double ParentBound;
};

// Part of the allocations: some applications fixed (worth `Fixed`, leaving `Capacity`), and
// some columns limited in how many more applications they may add (`Rooms`, by column).
struct TNode {
  TPlanWeight Bound = 0;
  TPlanWeight Fixed = 0;
  std::vector<int> Capacity;
  std::vector<std::pair<std::size_t, int>> Rooms;
  std::vector<std::pair<std::size_t, int>> Taken;  // the fixed applications, by column
  std::vector<std::pair<int, int>> Levels;  // per shared pool, the price levels its rewards may end at
  std::size_t Split = SIZE_MAX;  // the column the relaxation takes part of; SIZE_MAX: none
  int More = 0;                  // how many of it the upper branch fixes
  int SplitPool = -1;            // else a pool whose applications share no level; -1: none
  int SplitLevel = 0;            // the lower branch keeps its levels up to this one, the upper the rest
  double Relaxed = 0;            // the relaxation's bound, before rounding
  double Fraction = 0;           // of the amount split on

  bool operator<(const TNode& other) const {
    if (Bound != other.Bound) return Bound < other.Bound;
    return Fixed < other.Fixed;
  }
};

// Best first: always the node with the highest bound, so no node below the best allocation is
// ever split. Every node's relaxation is also rounded down and completed greedily, which raises
// the bar the other nodes must clear.
class TBranchAndBound {
public:
  TBranchAndBound(const std::vector<TBoundColumn>& columns, const std::vector<TWholeCut>& cuts, TPlanWeight unit,
                  long double weightPerValue, TPlanWeight atLeast, TPlanWeight enough, int mostNodes,
                  const std::function<bool()>& stop, const TAllocationFound& found)
      : FColumns(columns), FCuts(cuts), FUnit(unit), FWeightPerValue(weightPerValue), FNeed(atLeast), FEnough(enough),
        FMostNodes(mostNodes), FStop(stop), FFound(found),
        FRoom(columns.size(), INT_MAX), FRichest(columns.size()), FCosts(columns.size()) {
    std::vector<long double> perUnit(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].Pool < 0) continue;
      if (FLevels.size() <= std::size_t(columns[c].Pool)) FLevels.resize(std::size_t(columns[c].Pool) + 1, {INT_MAX, 0});
      auto& [lowest, highest] = FLevels[std::size_t(columns[c].Pool)];
      lowest = std::min(lowest, columns[c].LowLevel);
      highest = std::max(highest, columns[c].HighLevel);
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
      int units = 0;
      for (const auto& take : columns[c].Takes) units += take.second;
      perUnit[c] = columns[c].Value / std::max(1, units);
      FRichest[c] = c;
    }
    std::stable_sort(FRichest.begin(), FRichest.end(), [&](std::size_t a, std::size_t b) { return perUnit[a] > perUnit[b]; });
    // Column by column over the cuts each group is in: a search of every cut's groups for every
    // unit a column takes was a tenth of some calls.
    std::vector<std::vector<std::size_t>> cutsOf;  // per group, the cuts it is in
    for (std::size_t k = 0; k < cuts.size(); ++k) {
      for (int group : cuts[k].Groups) {
        if (cutsOf.size() <= std::size_t(group)) cutsOf.resize(std::size_t(group) + 1);
        cutsOf[std::size_t(group)].push_back(k);
      }
    }
    FCutTimes.assign(cuts.size(), std::vector<int>(columns.size(), 0));
    for (std::size_t c = 0; c < columns.size(); ++c) {
      for (const auto& [group, count] : columns[c].Takes) {
        if (std::size_t(group) >= cutsOf.size()) continue;
        for (std::size_t k : cutsOf[std::size_t(group)]) FCutTimes[k][c] += count;
      }
    }
    for (std::size_t k = 0; k < cuts.size(); ++k) {
      for (int& times : FCutTimes[k]) times /= cuts[k].Divisor;
    }
  }

  TWholePrices RootPrices(const std::vector<int>& capacity) {
    TNode root;
    root.Capacity = capacity;
    root.Levels = FLevels;
    std::vector<int> cutRows;
    BuildProgram(root, &cutRows);
    const TRelaxation relaxation = SolveRelaxation(FRows, FProgram, FStop);
    const std::vector<TPlanWeight> prices = UnitPrices(FRows.size(), relaxation.Prices, FWeightPerValue, FProgram);
    TWholePrices whole{{prices.begin(), prices.begin() + std::ptrdiff_t(capacity.size())}, std::vector<TPlanWeight>(FCuts.size(), 0)};
    for (std::size_t k = 0; k < FCuts.size(); ++k) {
      if (cutRows[k] >= 0) whole.Cuts[k] = prices[std::size_t(cutRows[k])];
    }
    return whole;
  }

  TBranchedBound Run(const std::vector<int>& capacity, TPlanWeight top) {
    std::priority_queue<TNode> open;
    TPlanWeight settled = Impossible;  // at least every whole allocation of the nodes closed
    const auto consider = [&](TNode node, const TBranchStep* step) {
      Evaluate(node);
      if (step) FCosts.Note(step->Column, step->Up, step->Moved, step->ParentBound - node.Relaxed);
      if (node.Bound < FNeed || (node.Split == SIZE_MAX && node.SplitPool < 0)) settled = std::max(settled, node.Bound);
      else open.push(std::move(node));
    };
    TNode root;
    root.Bound = top;
    root.Capacity = capacity;
    root.Levels = FLevels;
    if (FStop()) return {top, false, {}};
    consider(std::move(root), nullptr);
    for (int nodes = 0; !open.empty() && open.top().Bound >= FNeed && FNeed <= FEnough && nodes < FMostNodes && !FStop(); nodes += 2) {
      TNode node = open.top();
      open.pop();
      if (node.SplitPool >= 0) {
        TNode upper = node;
        node.Levels[std::size_t(node.SplitPool)].second = node.SplitLevel;
        upper.Levels[std::size_t(node.SplitPool)].first = node.SplitLevel + 1;
        consider(std::move(upper), nullptr);
        consider(std::move(node), nullptr);
        continue;
      }
      const TBoundColumn& column = FColumns[node.Split];
      const TBranchStep up{node.Split, true, 1 - node.Fraction, node.Relaxed};
      const TBranchStep down{node.Split, false, node.Fraction, node.Relaxed};
      if (Fits(column, node.Capacity, node.More)) {
        TNode upper = node;
        Narrow(column, upper.Levels);
        Take(column, upper.Capacity, node.More);
        upper.Fixed += node.More * column.Weight;
        upper.Taken.emplace_back(node.Split, node.More);
        if (const int room = RoomIn(node, node.Split); room != INT_MAX) SetRoom(upper, node.Split, room - node.More);
        consider(std::move(upper), &up);
      }
      SetRoom(node, node.Split, node.More - 1);
      consider(std::move(node), &down);
    }
    const bool ended = open.empty() || open.top().Bound < FNeed;
    if (!open.empty()) settled = std::max(settled, open.top().Bound);
    return {std::max({settled, FBest, FLeftOut}), ended && !FStop(), std::move(FAllocation)};
  }

private:
  // Whether a pool's application may still be part of the node's allocations: all of a pool's
  // applications share a level between their dearest reward and their cheapest buy.
  static bool Allowed(const TBoundColumn& column, const std::vector<std::pair<int, int>>& levels) {
    if (column.Pool < 0) return true;
    const auto& [low, high] = levels[std::size_t(column.Pool)];
    return column.LowLevel <= high && column.HighLevel >= low;
  }

  // The levels left once the column's application is part of the allocation.
  static void Narrow(const TBoundColumn& column, std::vector<std::pair<int, int>>& levels) {
    if (column.Pool < 0) return;
    auto& [low, high] = levels[std::size_t(column.Pool)];
    low = std::max(low, column.LowLevel);
    high = std::min(high, column.HighLevel);
  }

  static int RoomIn(const TNode& node, std::size_t column) {
    for (const auto& [c, room] : node.Rooms) {
      if (c == column) return room;
    }
    return INT_MAX;
  }

  static void SetRoom(TNode& node, std::size_t column, int room) {
    for (auto& entry : node.Rooms) {
      if (entry.first == column) {
        entry.second = room;
        return;
      }
    }
    node.Rooms.emplace_back(column, room);
  }

  // The node's relaxation as FRows and FProgram (FOrigin: the column of each), its rooms in FRoom.
  // `cutRows`, when given: per cut, its row, or -1 when no column counts in it.
  void BuildProgram(const TNode& node, std::vector<int>* cutRows) {
    for (const auto& [c, room] : node.Rooms) FRoom[c] = room;
    std::vector<long double>& rows = FRows;
    rows.assign(node.Capacity.begin(), node.Capacity.end());
    // The node's program reuses the arrays of the one before: most nodes are looked at in a
    // fraction of the time a fresh copy of every column would take.
    std::vector<TBoundColumn>& columns = FProgram;
    std::vector<std::size_t>& origin = FOrigin;
    std::size_t count = 0;
    origin.clear();
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      if (FRoom[c] == 0 || !Allowed(FColumns[c], node.Levels) || !Fits(FColumns[c], node.Capacity, 1)) continue;
      if (count == columns.size()) columns.emplace_back();
      TBoundColumn& column = columns[count++];
      column.Takes.assign(FColumns[c].Takes.begin(), FColumns[c].Takes.end());
      column.Value = FColumns[c].Value;
      column.Weight = FColumns[c].Weight;
      origin.push_back(c);
      if (FRoom[c] == INT_MAX) continue;
      column.Takes.emplace_back(int(rows.size()), 1);  // a row of its own holds it to its room
      rows.push_back(static_cast<long double>(FRoom[c]));
    }
    columns.resize(count);
    if (cutRows) cutRows->assign(FCuts.size(), -1);
    for (std::size_t k = 0; k < FCuts.size(); ++k) {
      const int row = AddCut(k, node.Capacity, rows, columns);
      if (cutRows) (*cutRows)[k] = row;
    }
  }

  // The node's bound (the relaxation's exact prices over its capacity), the column to split on.
  void Evaluate(TNode& node) {
    const bool root = FEvaluated++ == 0;
    BuildProgram(node, nullptr);
    const std::vector<long double>& rows = FRows;
    const std::vector<TBoundColumn>& columns = FProgram;
    const std::vector<std::size_t>& origin = FOrigin;
    const TRelaxation relaxation = SolveRelaxation(rows, columns, FStop);
    const std::vector<TPlanWeight> prices = UnitPrices(rows.size(), relaxation.Prices, FWeightPerValue, columns);
    TPlanWeight bound = node.Fixed;
    for (std::size_t r = 0; r < rows.size(); ++r) bound += static_cast<std::int64_t>(rows[r]) * prices[r];
    node.Bound = std::min(node.Bound, bound / FUnit * FUnit);
    node.Relaxed = double(bound);
    node.Split = SIZE_MAX;
    node.SplitPool = -1;
    if (node.Bound >= FNeed) {
      // A pool whose applications in the relaxation share no level is split first, between the
      // lowest cheapest buy and the levels above it.
      for (std::size_t p = 0; p < FLevels.size() && node.SplitPool < 0; ++p) {
        int low = node.Levels[p].first, high = node.Levels[p].second;
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const TBoundColumn& column = FColumns[origin[i]];
          if (column.Pool != int(p) || relaxation.Amounts[i] <= 1e-9L) continue;
          low = std::max(low, column.LowLevel);
          high = std::min(high, column.HighLevel);
        }
        if (low > high && node.Levels[p].first <= node.Levels[p].second) {
          node.SplitPool = int(p);
          node.SplitLevel = high;
        }
      }
      // Until the costs are known from a few dozen branches, the most fractional amount.
      const bool byCosts = FEvaluated > PseudocostsFromNodes;
      double best = -1;
      for (std::size_t i = 0; i < columns.size() && node.SplitPool < 0; ++i) {
        const long double part = relaxation.Amounts[i] - WholePart(relaxation.Amounts[i]);
        if (std::min(part, 1 - part) <= 1e-6L) continue;
        const double score = byCosts ? FCosts.Score(origin[i], double(part)) : double(std::min(part, 1 - part));
        if (score <= best) continue;
        best = score;
        node.Split = origin[i];
        node.More = int(std::ceil(relaxation.Amounts[i]));
        node.Fraction = double(part);
      }
      NoteRounded(node, origin, relaxation.Amounts);
      // Without the columns left out, the root has a relaxation of its own, to split on.
      if (LeaveOut(node, root, bound, prices) && root) return Evaluate(node);
    }
    for (const auto& entry : node.Rooms) FRoom[entry.first] = INT_MAX;
  }

  // Every allocation of a node weighs at most its bound plus the reduced cost of each column it
  // takes more of (the prices cover every column, so those are never positive): a column whose
  // reduced cost takes the bound below what a node must reach is in none of the node's allocations
  // that reach it. At the root it is left out of every node's program for good (through FRoom, not
  // the root's rooms, which every node would copy), elsewhere out of those of the node's branches
  // (but the column they split on). The allocations through it still count in the bound given back.
  bool LeaveOut(TNode& node, bool root, TPlanWeight bound, const std::vector<TPlanWeight>& prices) {
    bool any = false;
    for (std::size_t i = 0; i < FProgram.size(); ++i) {
      if (!root && FOrigin[i] == node.Split) continue;
      const TBoundColumn& column = FProgram[i];
      TPlanWeight reduced = column.Weight;
      for (const auto& [row, units] : column.Takes) reduced -= units * prices[std::size_t(row)];
      if (bound + reduced >= FNeed) continue;
      if (root) FRoom[FOrigin[i]] = 0;
      else SetRoom(node, FOrigin[i], 0);
      FLeftOut = std::max(FLeftOut, bound + reduced);
      any = true;
    }
    return any;
  }

  // The cut as a row of the node's program: the applications of the columns over what the node
  // leaves of the cut's groups, all counted whole. Its row; -1 when no column counts in it.
  int AddCut(std::size_t k, const std::vector<int>& capacity, std::vector<long double>& rows,
             std::vector<TBoundColumn>& columns) const {
    const TWholeCut& cut = FCuts[k];
    int units = 0;
    for (int g : cut.Groups) units += capacity[std::size_t(g)];
    const int row = int(rows.size());
    bool binds = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int times = FCutTimes[k][FOrigin[i]];
      if (times == 0) continue;
      columns[i].Takes.emplace_back(row, times);
      binds = true;
    }
    if (!binds) return -1;
    rows.push_back(static_cast<long double>(units / cut.Divisor));
    return row;
  }

  static bool Fits(const TBoundColumn& column, const std::vector<int>& capacity, int times) {
    return std::all_of(column.Takes.begin(), column.Takes.end(), [&](const auto& take) {
      return capacity[std::size_t(take.first)] >= times * take.second;
    });
  }

  static void Take(const TBoundColumn& column, std::vector<int>& capacity, int times) {
    for (const auto& [group, units] : column.Takes) capacity[std::size_t(group)] -= times * units;
  }

  // A whole allocation of the node: the relaxation's amounts rounded down, then completed with
  // the applications worth most per unit that still fit (and keep each pool's levels).
  void NoteRounded(const TNode& node, const std::vector<std::size_t>& origin, const std::vector<long double>& amounts) {
    std::vector<int> capacity(node.Capacity);
    std::vector<std::pair<int, int>> levels(node.Levels);
    TPlanWeight value = node.Fixed;
    std::vector<std::pair<std::size_t, int>> taken(node.Taken);
    const auto fits = [&](std::size_t c, int times) {
      return Allowed(FColumns[c], levels) && Fits(FColumns[c], capacity, times);
    };
    const auto take = [&](std::size_t c, int times) {
      Narrow(FColumns[c], levels);
      Take(FColumns[c], capacity, times);
      value += times * FColumns[c].Weight;
      if (FRoom[c] != INT_MAX) FRoom[c] -= times;
      taken.emplace_back(c, times);
    };
    for (std::size_t i = 0; i < origin.size(); ++i) {
      const int times = std::min(FRoom[origin[i]], WholePart(amounts[i] + 1e-9L));
      if (times > 0 && fits(origin[i], times)) take(origin[i], times);
    }
    for (std::size_t c : FRichest) {
      while (FRoom[c] > 0 && fits(c, 1)) take(c, 1);
    }
    for (std::size_t k = node.Taken.size(); k < taken.size(); ++k) {
      if (FRoom[taken[k].first] != INT_MAX) FRoom[taken[k].first] += taken[k].second;
    }
    if (value <= FBest) return;
    FBest = value;
    FNeed = std::max(FNeed, value + 1);
    FAllocation.assign(FColumns.size(), 0);
    for (const auto& [c, times] : taken) FAllocation[c] += times;
    if (FFound) FFound(FAllocation);
  }

  const std::vector<TBoundColumn>& FColumns;
  const std::vector<TWholeCut>& FCuts;
  TPlanWeight FUnit;
  long double FWeightPerValue;
  TPlanWeight FNeed;  // a node must reach this to be worth splitting
  TPlanWeight FEnough;
  int FMostNodes;
  const std::function<bool()>& FStop;
  const TAllocationFound& FFound;
  TPlanWeight FBest = Impossible;  // the best whole allocation found
  TPlanWeight FLeftOut = Impossible;  // at least every allocation with a column left out
  int FEvaluated = 0;                 // nodes looked at so far, the root first
  std::vector<int> FAllocation;    // its applications per column
  // Per column while a node is looked at, INT_MAX: unlimited; 0 for good once left out at the root.
  std::vector<int> FRoom;
  std::vector<std::pair<int, int>> FLevels;  // per shared pool, every level its applications reach
  std::vector<std::size_t> FRichest;
  std::vector<std::vector<int>> FCutTimes;  // per cut and column: what one application counts in the cut
  TPseudocosts FCosts;
  std::vector<long double> FRows;     // the program of the node being looked at
  std::vector<TBoundColumn> FProgram;
  std::vector<std::size_t> FOrigin;   // per column of FProgram, its column of FColumns
};

}  // namespace

TWholePrices WholePrices(const std::vector<int>& capacity, const std::vector<TBoundColumn>& columns,
                         const std::vector<TWholeCut>& cuts, long double weightPerValue, const std::function<bool()>& stop) {
  const TAllocationFound none;
  return TBranchAndBound(columns, cuts, 1, weightPerValue, 0, 0, 0, stop, none).RootPrices(capacity);
}

TPlanWeight PricedBound(const TWholePrices& prices, const std::vector<int>& capacity, const std::vector<TWholeCut>& cuts) {
  TPlanWeight bound = 0;
  for (std::size_t g = 0; g < capacity.size(); ++g) bound += capacity[g] * prices.Groups[g];
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    if (prices.Cuts[k] == 0) continue;
    int units = 0;
    for (int g : cuts[k].Groups) units += capacity[std::size_t(g)];
    bound += units / cuts[k].Divisor * prices.Cuts[k];
  }
  return bound;
}

TBranchedBound BranchedBound(const std::vector<int>& capacity, const std::vector<TBoundColumn>& columns,
                             const std::vector<TWholeCut>& cuts, TPlanWeight unit, long double weightPerValue, TPlanWeight atLeast, TPlanWeight enough,
                             int mostNodes, const std::function<bool()>& stop, const TAllocationFound& found) {
  TPlanWeight top = 0;  // every column as often as the capacity allows on its own
  for (const TBoundColumn& column : columns) {
    TPlanWeight most = INT_MAX;
    for (const auto& [group, units] : column.Takes) most = std::min(most, TPlanWeight(capacity[std::size_t(group)] / units));
    top += std::max(TPlanWeight(0), most) * std::max(TPlanWeight(0), column.Weight);
  }
  return TBranchAndBound(columns, cuts, unit, weightPerValue, atLeast, enough, mostNodes, stop, found).Run(capacity, top);
}

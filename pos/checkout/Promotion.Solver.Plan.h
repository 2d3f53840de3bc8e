#pragma once

// A plan of the promotion search: rule applications (recipes) in plan order and what they are
// worth, with the order in which plans rank. Internal to the solver.

#include "Promotion.Solver.State.h"

// Plans share their tails: extending a plan by one recipe is one node, whatever its length. Nodes
// live in the search's arena until the call ends; the recipes they point to outlive the search.
struct TPlanNode {
  const TRecipe* Recipe;
  const TPlanNode* Next;
};

struct TPlan {
  Currency Score;        // line savings; in bill mode plus the bill discount on what remains
  int Priority = 0;      // sum of the rules' priorities over the applications
  int Applications = 0;
  const TPlanNode* Recipes = nullptr;
};

// Walks the plan key ("<RecipeKey>|" per recipe) one character at a time without building it.
class TKeyCursor {
public:
  explicit TKeyCursor(const TPlanNode* node) : FNode(node) {}
  bool AtEnd() const { return FNode == nullptr; }
  char Current() const { return FAt < FNode->Recipe->Key.size() ? FNode->Recipe->Key[FAt] : '|'; }
  void Advance() {
    if (++FAt > FNode->Recipe->Key.size()) {
      FNode = FNode->Next;
      FAt = 0;
    }
  }

private:
  const TPlanNode* FNode;
  std::size_t FAt = 0;
};

inline int CompareKeys(const TPlan& a, const TPlan& b) {
  TKeyCursor x(a.Recipes);
  TKeyCursor y(b.Recipes);
  for (; !x.AtEnd() && !y.AtEnd(); x.Advance(), y.Advance()) {
    const unsigned char cx = x.Current();
    const unsigned char cy = y.Current();
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return x.AtEnd() ? (y.AtEnd() ? 0 : -1) : 1;
}

// Equal key texts can still stand for rules of different kinds that share a key; the rule order
// (which takes the kind into account) then decides.
inline int CompareRuleOrder(const TPlan& a, const TPlan& b) {
  const TPlanNode* x = a.Recipes;
  const TPlanNode* y = b.Recipes;
  for (; x && y; x = x->Next, y = y->Next) {
    if (x->Recipe->RuleIndex != y->Recipe->RuleIndex) return x->Recipe->RuleIndex < y->Recipe->RuleIndex ? -1 : 1;
  }
  return 0;
}

// True when a ranks above b: more savings, then more priority, then fewer applications, then the
// smaller key. Fully equal plans do not rank above each other, so the one found first stays.
inline bool IsBetterPlan(const TPlan& a, const TPlan& b) {
  if (a.Score != b.Score) return a.Score > b.Score;
  if (a.Priority != b.Priority) return a.Priority > b.Priority;
  if (a.Applications != b.Applications) return a.Applications < b.Applications;
  if (const int byKey = CompareKeys(a, b)) return byKey < 0;
  return CompareRuleOrder(a, b) < 0;
}

#pragma once

#include "DataBinding.h"

// Puts a built document back into schema order. Binding accessors append a missing child as the
// last child, so children stand in the order first touched; TUBLDoc learns the schema order from
// the binding classes themselves (a sample in which every member of every reachable class is
// touched once, in declared order) and re-orders the document's children level by level.
// Repeated elements keep their relative order.
//
// The learnt order is process-wide and learnt once per root element name; learning and
// re-ordering run under one process-wide lock. Elements are known by namespace URI and local
// name, whatever prefixes a document uses.
class TUBLDoc {
public:
  // Re-orders the subtree of aNode's element. aNode must carry dboAutoCreateNodes, otherwise the
  // root-not-found error is raised and nothing moves. Text that is only white space is not sorted:
  // it moves with the node after it (the last run stays last), so an indented document sorts and
  // stays indented. Raises std::out_of_range when an element with two or more other children has a
  // child whose name is not learnt for it (a foreign element, a comment, other text); that
  // element's children are then left in their original order.
  // A failed learning run keeps nothing, so a later Sort learns afresh.
  static void Sort(const DataBinding::IDataBindingNode& aNode);

  // How many learning runs have completed in this process (diagnostics and tests).
  static int LearningRuns();
};

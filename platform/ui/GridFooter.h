#pragma once

#include <Currency.h>

#include <string>
#include <vector>

class TGridModel;

// One footer cell of a data grid.
struct TGridFooterCell {
  bool Summary = false;  // a count or sum (Value holds it)
  Currency Value;
  std::string Text;      // as shown: the summary under its format, or the column's FooterText
};
using TGridFooter = std::vector<TGridFooterCell>;  // one per model column

// The footer over the model rows shown (`rows`): Count columns count them, Sum columns add the
// cells' values (nulls, dates, blobs and texts that are no numbers count as nothing; Boolean true as 1),
// SelectedCount columns show `selected`. Sums are exact money arithmetic; one that leaves the
// money range shows "Overflow".
TGridFooter ComputeGridFooter(const TGridModel& model, const std::vector<int>& rows, int selected);

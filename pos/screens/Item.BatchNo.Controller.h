#pragma once

#include <string>
#include <vector>

// The batch picker's rows: the item's batches in the order given, the line's batch ticked (exact
// text). Ticking a row unticks every ticked row of another code; rows of the same code keep their
// ticks. A batch is kept whole: the sales line's batch column holds 30 characters.
class TBatchNoController {
public:
  struct TRow {
    int No = 0;
    std::string BatchNo;
    bool Selected = false;
  };

  TBatchNoController(const std::vector<std::string>& ABatches, const std::string& APreviousBatchNo);

  const std::vector<TRow>& Rows() const { return FRows; }
  void SetSelected(int ARow, bool ASelected);
  // The first ticked batch, or "" when none is ticked.
  std::string SelectedBatch() const;

private:
  std::vector<TRow> FRows;
};

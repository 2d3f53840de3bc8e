/*
 * Keeps the batch rows and their ticks, numbered from 1. A code listed twice gives two rows that
 * can both be ticked.
 */
#include "Item.BatchNo.Controller.h"

TBatchNoController::TBatchNoController(const std::vector<std::string>& ABatches, const std::string& APreviousBatchNo) {
  int no = 0;
  for (const std::string& batch : ABatches) FRows.push_back({++no, batch, batch == APreviousBatchNo});
}

// With rows A, B, A and both A ticked, ticking B clears both; unticking a row changes no other.
void TBatchNoController::SetSelected(int ARow, bool ASelected) {
  if (ARow < 0 || ARow >= int(FRows.size())) return;
  TRow& current = FRows[std::size_t(ARow)];
  current.Selected = ASelected;
  if (!ASelected) return;
  for (TRow& row : FRows)
    if (row.BatchNo != current.BatchNo) row.Selected = false;
}

std::string TBatchNoController::SelectedBatch() const {
  for (const TRow& row : FRows)
    if (row.Selected) return row.BatchNo;
  return {};
}

#pragma once

#include "Item.BatchNo.Controller.h"

#include <BaseForm.h>
#include <POSModels.h>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Item Batch": the batch of one cart line among the item's active, unexpired batches; at most
// one batch code ticked. Esc cancels.
class TfrmBatchNo : public TBaseForm {
public:
  TfrmBatchNo(const TSalesItems& AItem, const std::vector<std::string>& ABatchList, QWidget* AOwner = nullptr);

  // True with the ticked batch ("" when none is ticked); false with "".
  static bool Execute(const TSalesItems& AItem, const std::vector<std::string>& ABatchList,
                      std::string& ASelectedBatch, QWidget* AOwner = nullptr);

  TBatchNoController& Controller() { return FController; }

  QLabel* lblItemSku = nullptr;
  QLabel* lblItemName = nullptr;
  QLabel* lblItemUom = nullptr;
  QLabel* lblItemQty = nullptr;
  QLineEdit* edFind = nullptr;
  QTableWidget* gvBatchNo = nullptr;
  QLabel* lblCount = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void ShowTicks();

  TBatchNoController FController;
};

#pragma once

#include "Item.SerialNo.Controller.h"

#include <BaseForm.h>
#include <POSModels.h>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The lookup of the entry window: the line's item code, the current and the excluded numbers;
// answers the ticked numbers, or none when cancelled.
using TSerialLookupProc = std::function<bool(const std::string& AItemCode, const std::vector<std::string>& ACurrent,
                                             const std::vector<std::string>& AExcluded, std::vector<std::string>& ASelected)>;

// "Choose Serial Number": the serial numbers of one cart line, scanned or typed (up to 50
// characters, the sales line's column) or ticked in the lookup. Enter in the empty input or
// elsewhere applies; Esc cancels.
class TfrmSerialNo : public TBaseForm {
public:
  TfrmSerialNo(const TSalesItems& AItem, const std::vector<std::string>& AExistingSerials, TSerialLookupProc ALookup,
               QWidget* AOwner = nullptr);

  // True with the serial numbers in row order; false with none.
  static bool Execute(const TSalesItems& AItem, const std::vector<std::string>& AExistingSerials,
                      std::vector<std::string>& ANewSerials, QWidget* AOwner = nullptr);

  TSerialNoController& Controller() { return FController; }

  QLabel* lblItemSku = nullptr;
  QLabel* lblItemName = nullptr;
  QLabel* lblItemUom = nullptr;
  QLabel* lblItemQty = nullptr;
  QLineEdit* btnSearchEdit = nullptr;
  QPushButton* btnLookup = nullptr;
  QTableWidget* gvSerialNo = nullptr;
  QLabel* lblCount = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  void ShowRows();
  void Apply();
  void Lookup();

  TSerialNoController FController;
  std::string FItemCode;
  TSerialLookupProc FLookup;
};

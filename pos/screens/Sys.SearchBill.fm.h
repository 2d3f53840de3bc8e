#pragma once

#include "Sys.SearchBill.Controller.h"

#include <BaseForm.h>

class QLineEdit;
class QPushButton;
class TDataGrid;

// "Search Bill": past sales and refunds whose document number contains the typed text, newest
// first, with View, Void, the two copies and Print Receipt on the selected bill. Esc closes.
class TfrmSearchBill : public TBaseForm {
public:
  explicit TfrmSearchBill(TSearchBillServices AServices, QWidget* AOwner = nullptr);
  ~TfrmSearchBill() override;

  static void Execute(TSearchBillServices AServices, QWidget* AOwner = nullptr);

  TSearchBillController& Controller() { return FController; }

  QLineEdit* edtSearch = nullptr;
  QPushButton* btnView = nullptr;
  QPushButton* btnRefund = nullptr;
  QPushButton* btnVoid = nullptr;
  QPushButton* btnCopyOri = nullptr;
  QPushButton* btnCopyUpdated = nullptr;
  QPushButton* btnPrint = nullptr;
  TDataGrid* grBillList = nullptr;

private:
  void LoadSearchBill();
  // Runs an action; a failure shows its error and the window stays.
  void Run(const std::function<void()>& AAction);

  TSearchBillController FController;
};

#pragma once

#include "ProcessRefund.Controller.h"
#include "ProcessRefund.Run.h"

#include <BaseForm.h>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Process Refund": the cashier ticks lines and quantities of a past bill, picks the method and the
// reason and refunds with the button or the space bar (unless typing a reason or remark). The
// modal result is OK after a saved refund.
class TfrmProcessRefund : public TBaseForm {
public:
  TfrmProcessRefund(QWidget* owner, TRefundBill bill, std::vector<TRefundLine> lines, std::vector<TRefundMethod> methods,
                    std::vector<TRefundSourcePayment> sourcePayments, TProcessRefundServices services);

  // The window for a bill: the stored lines of a local one (capped by its earlier refunds), else
  // `sourceItems` (lines of the bill only the back office holds). Reads the refund methods.
  static std::unique_ptr<TfrmProcessRefund> ForBill(QWidget* owner, const TRefundBill& bill,
                                                    std::vector<TRefundLine> sourceItems,
                                                    std::vector<TRefundSourcePayment> sourcePayments,
                                                    TProcessRefundServices services);

  TProcessRefundController& Controller() { return FController; }

  QTableWidget* grdItems = nullptr;
  QComboBox* cbxRefundReason = nullptr;
  QLineEdit* edReason = nullptr;
  QComboBox* cbxRefundMethod = nullptr;
  QLineEdit* edRemark = nullptr;
  QLineEdit* edReferNo = nullptr;
  QLabel* lblItemsSelected = nullptr;
  QLabel* lblSubtotal = nullptr;
  QLabel* lblBillDiscount = nullptr;
  QLabel* lblRounding = nullptr;
  QLabel* lblLocalTotal = nullptr;
  QLabel* lblCurrencyRate = nullptr;
  QLabel* lblValueConvert = nullptr;
  QLineEdit* edRefundingAmt = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnRefund = nullptr;

  // The refund press (button or space bar).
  void Refund();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillGrid();
  void ShowTotals();
  void AmountEdited();

  TRefundBill FBill;
  TProcessRefundController FController;
  std::vector<TRefundSourcePayment> FSourcePayments;
  TProcessRefundServices FServices;
  bool FFilling = false;
};

#pragma once

#include <BaseForm.h>

#include <Currency.h>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

// "Refund Processed": confirms a saved refund and prints its receipt on request (and once at
// once when receipts print automatically). `printReceipt` prints the session's last document.
class TfrmRefundProcessedDialog : public TBaseForm {
public:
  TfrmRefundProcessedDialog(QWidget* owner, std::function<void()> printReceipt, bool autoPrint);

  void SetInvoiceNo(const std::string& invoiceNo);
  void SetPaymentMethod(const std::string& paymentMethod);
  void SetTotalRefunded(Currency totalRefunded);

  QLabel* lblInvNo = nullptr;
  QLabel* lblTotalRefunded = nullptr;
  QLabel* lblMethod = nullptr;
  QPushButton* btnEInvoice = nullptr;
  QPushButton* btnPrintReceipt = nullptr;
  QPushButton* btnComplete = nullptr;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::function<void()> FPrintReceipt;
};

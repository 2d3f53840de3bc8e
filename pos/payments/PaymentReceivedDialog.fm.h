#pragma once

#include <Currency.h>

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

// The summary after a paid sale: invoice number, total, tender and change, with a button that
// prints the receipt again. Every way of closing ends it with OK.
class TfrmPaymentReceivedDialog : public QDialog {
public:
  // `APrint` prints the last sale's receipt (errors shown by it); `APrintShortcut` is the checkout's
  // print-last-receipt shortcut text, empty when none, and also prints while the dialog is open.
  TfrmPaymentReceivedDialog(std::function<void()> APrint, const std::string& APrintShortcut, QWidget* AOwner = nullptr);

  void SetSummary(const std::string& AInvoiceNo, const std::string& ACurrency, Currency ATotal, Currency ATender,
                  Currency AChange);
  void done(int) override;

  QLabel* lblInvoiceNo;
  QLabel* lblTotalValue;
  QLabel* lblTenderValue;
  QLabel* lblChangeValue;
  QPushButton* btnPrint;
  QPushButton* btnComplete;

private:
  std::function<void()> FPrint;
};

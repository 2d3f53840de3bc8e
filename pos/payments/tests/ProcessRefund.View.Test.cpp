/*
 * Drives the refund window and the dialog shown after a refund through their widgets, with message
 * boxes recorded instead of shown. Changes in the grid, the amount field and the reason list go to
 * the controller, and the tests read the results back from the labels and fields. Nothing here
 * completes a refund: each attempt stops at a refusal. The last test also takes screenshots of
 * both windows.
 */
#include "ProcessRefund.fm.h"
#include "RefundProcessedDialog.fm.h"

#include <MessageRecorder.h>
#include <Screenshot.h>
#include <TestApp.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window has no parent, so the caller owns it and puts it into a unique_ptr. TestApp comes
// first because Qt widgets cannot be created without an application object.
TfrmProcessRefund* NewWindow() {
  TestApp();
  TRefundBill bill{.DocNo = "T01-00042", .Amount = Currency(100), .DiscAmt = Currency(10)};
  TRefundLine apple{.ItemCode = "A100", .ItemDesc = "Apple, red", .Uom = "UNIT", .UomRate = Currency(1),
                    .UnitPrice = Currency(10), .Qty = Currency(2), .FinalPrice = Currency(20), .Seq = 1, .MaxRefundQty = 2};
  TRefundLine bread{.ItemCode = "B200", .ItemDesc = "Bread", .Uom = "LOAF", .UomRate = Currency(1), .UnitPrice = Currency(5),
                    .Qty = Currency(1), .FinalPrice = Currency(4), .DiscAmt = Currency(1), .Seq = 2, .MaxRefundQty = 1};
  std::vector<TRefundMethod> methods{{.Code = "CARD", .Description = "Card", .CurrencyCode = "MYR", .SellingRate = Currency(1)},
                                     {.Code = "CASH", .Description = "Cash", .CurrencyCode = "MYR", .Rounding = true}};
  return new TfrmProcessRefund(nullptr, bill, {apple, bread}, methods, {}, {});
}

TEST(ProcessRefundViewTest, TickingALineShowsTheTotalsAndAPositiveAmountIsRefused) {
  std::unique_ptr<TfrmProcessRefund> window(NewWindow());
  TMessageRecorder boxes;
  EXPECT_EQ(window->lblCurrencyRate->text(), "MYR @ 1.0000");
  // Column 0 holds the tick, column 9 the quantity box and column 10 the line total. The tick must
  // reach the quantity box as a 1, and the change to 2 must reach each total: -20.00 plus a
  // discount share of 2.00 gives -18.00.
  window->grdItems->item(0, 0)->setCheckState(Qt::Checked);
  auto* qty = qobject_cast<QSpinBox*>(window->grdItems->cellWidget(0, 9));
  ASSERT_TRUE(qty);
  EXPECT_EQ(qty->value(), 1);
  qty->setValue(2);
  EXPECT_EQ(window->lblItemsSelected->text(), "1");
  EXPECT_EQ(window->lblSubtotal->text(), "-20.00");
  EXPECT_EQ(window->lblBillDiscount->text(), "2.00");
  EXPECT_EQ(window->lblLocalTotal->text(), "-18.00");
  EXPECT_EQ(window->edRefundingAmt->text(), "-18.00");
  EXPECT_EQ(window->grdItems->item(0, 10)->text(), "-20.00");

  window->edRefundingAmt->setText("5");
  // setText does not emit editingFinished, so the signal is raised by hand to stand for the user
  // leaving the field. The refused 5 is then replaced by the last valid amount.
  emit window->edRefundingAmt->editingFinished();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The value must be negative"});
  EXPECT_EQ(window->edRefundingAmt->text(), "-18.00");
}

TEST(ProcessRefundViewTest, SpaceRefundsUnlessAReasonOrRemarkIsTyped) {
  std::unique_ptr<TfrmProcessRefund> window(NewWindow());
  TMessageRecorder boxes;
  window->show();
  // In the two text fields a space is ordinary input and must not start a refund. Pressed in the
  // grid it does, which shows as the message about the missing item.
  QTest::keyClick(window->edRemark, Qt::Key_Space);
  QTest::keyClick(window->edReason, Qt::Key_Space);
  EXPECT_TRUE(boxes.Messages.empty());
  EXPECT_EQ(window->edRemark->text(), " ");
  QTest::keyClick(window->grdItems, Qt::Key_Space);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please select at least one item"});

  boxes.Messages.clear();
  // With a line selected the check gets past the items and reaches the reason.
  window->Controller().SetSelected(0, true);
  window->cbxRefundReason->setCurrentIndex(window->cbxRefundReason->count() - 1);  // "Other"
  // isHidden tells whether the field itself was hidden, whatever the state of the windows around
  // it.
  EXPECT_FALSE(window->edReason->isHidden());
  window->edReason->setText("   ");
  QTest::mouseClick(window->btnRefund, Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter the refund reason"});
  window->cbxRefundReason->setCurrentIndex(0);
  EXPECT_TRUE(window->edReason->isHidden());
}

TEST(ProcessRefundViewTest, Screenshots) {
  std::unique_ptr<TfrmProcessRefund> window(NewWindow());
  window->grdItems->item(0, 0)->setCheckState(Qt::Checked);
  window->cbxRefundReason->setCurrentIndex(0);
  Shoot(*window, "ProcessRefund");

  // Declared before the dialog, whose print callback holds a reference to it.
  int printed = 0;
  TfrmRefundProcessedDialog done(nullptr, [&printed] { ++printed; }, true);
  EXPECT_EQ(printed, 1) << "printed once as the dialog opens when receipts print automatically";
  done.SetInvoiceNo("T01-00043");
  done.SetPaymentMethod("Card");
  done.SetTotalRefunded(Currency::Parse("-9.00"));
  EXPECT_EQ(done.lblInvNo->text(), "Invoice No: T01-00043");
  EXPECT_EQ(done.lblTotalRefunded->text(), "-9.00");
  // The button prints again even though a receipt was already printed on opening, so the count
  // goes from 1 to 2.
  QTest::mouseClick(done.btnPrintReceipt, Qt::LeftButton);
  EXPECT_EQ(printed, 2);
  Shoot(done, "RefundProcessed");
}

}  // namespace

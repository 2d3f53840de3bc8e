/*
 * Builds the count window around a grid bound directly to the controller's rows. Typed quantities
 * are validated and stored through the grid, while the "-" and "+" buttons go through the
 * controller's Step. Either way the total label is only a copy of the controller's total, so each
 * path that changes a quantity ends in RefreshTotal. Complete finishes any pending edit before it
 * closes the window with OK.
 */
#include "CashCount.fm.h"

#include <DataGrid.h>
#include <GridModel.h>
#include <PaymentViewText.h>
#include <PosDialogs.h>

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmCashCount::TfrmCashCount(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Cash Count");
  auto* layout = new QVBoxLayout(this);
  gvCashCount = new TDataGrid(this);
  gvCashCount->Setup(
      {
          {.Name = "Value", .FieldName = "VALUE", .Caption = "Value", .DisplayFormat = ",0.00;(,0.00)", .ReadOnly = true},
          {.Name = "Quantity",
           .FieldName = "QTY",
           .Caption = "Quantity",
           .Width = 160,
           .Align = TGridAlign::Center,
           .Kind = TGridColumnKind::ButtonEdit,
           .Buttons = {{.Caption = "-", .LeftAligned = true}, {.Caption = "+"}},
           .Validate =
               [](const TGridCell&, std::string& value, std::string& error) {
                 // Refusing here keeps a bad entry out of the data set, with the same message
                 // SetQuantity shows for a negative quantity.
                 if (TCashCountController::ValidQuantity(value)) return true;
                 error = TCashCountController::QuantityError;
                 return false;
               },
           .ButtonClick = [this](const TGridCell& cell, int button) {
             // The index follows the order of Buttons above: 0 is "-", 1 is "+". Swapping the
             // captions there means swapping the sign here.
             FController.Step(cell.RecNo, button == 0 ? -1 : 1);
             RefreshTotal();
           }},
          {.Name = "SubTotal", .FieldName = "SUBTOTAL", .Caption = "SubTotal", .DisplayFormat = "#,##0.00", .ReadOnly = true},
      },
      {.Sorting = false, .Editing = true});
  gvCashCount->SetDataSet(&FController.Rows());
  layout->addWidget(gvCashCount, 1);
  auto* total = new QHBoxLayout();
  lblTotalAmt = PlainLabel("Total Amount", this);
  lblTotalAmount = PlainLabel("", this);
  total->addWidget(lblTotalAmt);
  total->addStretch();
  total->addWidget(lblTotalAmount);
  layout->addLayout(total);
  btnClear = new QPushButton("Clear", this);
  btnComplete = new QPushButton("Complete", this);
  // Return finishes a typed quantity; it must not also clear the count or close the window.
  for (QPushButton* button : {btnClear, btnComplete}) button->setAutoDefault(false);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnClear);
  buttons->addWidget(btnComplete);
  layout->addLayout(buttons);
  RefreshTotal();
  resize(480, 560);

  // Covers quantities typed into the grid, which do not pass through the button handler.
  connect(&gvCashCount->Model(), &QAbstractItemModel::dataChanged, this, [this] { RefreshTotal(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnComplete, &QPushButton::clicked, this, [this] {
    // The order matters: an open editor's text goes into the row first, then a row still being
    // edited is posted, which updates its subtotal and the total. Closing earlier could lose the
    // last typed quantity.
    gvCashCount->CommitOpenEditors();
    if (FController.Rows().State() != TDataSetState::Browse) FController.Rows().Post();
    RefreshTotal();
    SetModalResult(mrOk);
  });
}

void TfrmCashCount::RefreshTotal() { lblTotalAmount->setText(Q(FController.TotalText())); }

void TfrmCashCount::btnClearClick() {
  // Any answer but Yes, including dismissing the question, leaves the count untouched.
  if (MessageDlg("Clear all entered quantities?", mtConfirmation, mbYes | mbNo) != mrYes) return;
  FController.Clear();
  RefreshTotal();
}

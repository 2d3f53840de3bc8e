/*
 * Builds the bill search window and connects its input, buttons and grid to the controller. Each
 * change of the text runs a new search, and the grid shows the controller's dataset directly. The
 * grid is therefore detached before anything that may refill that dataset and attached again
 * afterwards; the destructor detaches it for good. View and the copies close the window with mrOk
 * once the controller answers true, while Print and Void leave it open.
 */
#include "Sys.SearchBill.fm.h"

#include "CheckoutDialogWidgets.h"

#include <StringFormatter.h>
#include <TimeHelpers.h>

#include <AppColor.h>
#include <DataGrid.h>
#include <GridModel.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TfrmSearchBill::TfrmSearchBill(TSearchBillServices AServices, QWidget* AOwner)
    : TBaseForm(AOwner), FController(std::move(AServices)) {
  setWindowTitle("Search Bill");
  // The 28 pixel margins on both sides add 56, which leaves 885 by 520 for the content.
  resize(885 + 56, 520 + 56);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(250, 251, 255));
  setPalette(background);
  setAutoFillBackground(true);
  auto* lblBillList = new QLabel("Bill List", this);
  QFont bold = lblBillList->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  lblBillList->setFont(bold);
  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText("Search to find bills");
  if (ImageExists("SEARCH")) edtSearch->addAction(ImageIcon("SEARCH"), QLineEdit::LeadingPosition);
  auto button = [this](const char* hint, const char* image) {
    auto* b = new QPushButton(this);
    b->setFixedSize(36, 36);
    b->setToolTip(hint);
    // Enter in the search box must not press one of these buttons, as it could with an
    // auto-default button in a dialog.
    b->setAutoDefault(false);
    if (ImageExists(image)) b->setIcon(ImageIcon(image));
    else b->setText(QString(hint).left(2));
    return b;
  };
  btnView = button("View", "VIEW");
  btnRefund = button("Refund", "REFUND");
  btnVoid = button("Void", "VOID");
  btnCopyOri = button("Copy with original price", "COPY");
  btnCopyUpdated = button("Copy with updated price", "COPY_UPDATEDPRICE");
  btnPrint = button("Print Receipt", "PRINT");
  btnRefund->hide();

  grBillList = new TDataGrid(this);
  grBillList->Setup(
      {
          {.Name = "grBillListDBTableView1DOCNO", .FieldName = "DOCNO", .Caption = "Doc No", .Width = 180},
          {.Name = "grBillListDBTableView1DOCDATETIME", .FieldName = "DOCDATETIME", .Caption = "Date & Time", .Width = 170,
           .DisplayText = [](const TGridCell& cell, const std::string&) -> std::string {
             if (cell.Record.IsNull("DOCDATETIME")) return {};
             return FormatDateTime(ShortDateFormat() + " " + LongTimeFormat(), cell.Record.AsDateTime("DOCDATETIME"));
           }},
          {.Name = "grBillListDBTableView1COMPANYNAME", .FieldName = "COMPANYNAME", .Caption = "Customer Name", .Width = 220},
          {.Name = "grBillListDBTableView1AMOUNT", .FieldName = "FINALAMT", .Caption = "Amount", .Width = 120,
           .Align = TGridAlign::Right,
           .DisplayText = [](const TGridCell& cell, const std::string&) -> std::string {
             return cell.Record.IsNull("FINALAMT") ? "0.00" : FormatCurrencyValue(cell.Record.AsCurrency("FINALAMT"));
           }},
          {.Name = "grBillListDBTableView1REASON", .FieldName = "REASON", .Caption = "Reason", .Width = 160},
          {.Name = "grBillListDBTableView1AUTOKEY", .FieldName = "AUTOKEY", .Caption = "Autokey", .Visible = false},
          {.Name = "grBillListDBTableView1SALE_TYPE", .FieldName = "SALE_TYPE", .Caption = "Type", .Visible = false},
          {.Name = "grBillListDBTableView1VOIDAT", .FieldName = "VOIDAT", .Caption = "Void Date", .Visible = false},
          {.Name = "grBillListDBTableView1PRICETAG", .FieldName = "PRICETAG", .Caption = "Price Tag", .Visible = false},
          {.Name = "grBillListDBTableView1CUSTID", .FieldName = "CUSTID", .Caption = "Cust ID", .Visible = false},
      },
      {.Sorting = false});
  // Colours the amount column only; other cells get the default style. A null amount counts as
  // zero, in step with the "0.00" its cell shows.
  grBillList->Model().RowStyle = [](const TGridCell& cell, const TGridColumn& column) {
    TGridCellStyle style;
    if (column.FieldName == "FINALAMT")
      style.TextColor = TSearchBillController::AmountColor(cell.Record.IsNull("FINALAMT") ? Currency()
                                                                                          : cell.Record.AsCurrency("FINALAMT"));
    return style;
  };

  auto* strip = new QHBoxLayout;
  strip->setSpacing(12);
  strip->addWidget(edtSearch, 1);
  for (QPushButton* b : {btnView, btnRefund, btnVoid, btnCopyOri, btnCopyUpdated, btnPrint}) strip->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 28, 28, 28);
  layout->addWidget(lblBillList);
  layout->addLayout(strip);
  layout->addWidget(grBillList, 1);

  // Clearing the box fires textChanged too, which empties the list because Search closes the
  // dataset for blank text.
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { Run([this] { LoadSearchBill(); }); });
  connect(btnView, &QPushButton::clicked, this, [this] {
    Run([this] {
      // SetModalResult comes after the action, so an exception in the controller skips it and the
      // window stays open.
      if (FController.View()) SetModalResult(mrOk);
    });
  });
  connect(btnPrint, &QPushButton::clicked, this, [this] { Run([this] { FController.Print(); }); });
  connect(btnCopyOri, &QPushButton::clicked, this, [this] {
    Run([this] {
      if (FController.Copy(TCopyPriceMode::cpmOriginal)) SetModalResult(mrOk);
    });
  });
  connect(btnCopyUpdated, &QPushButton::clicked, this, [this] {
    Run([this] {
      if (FController.Copy(TCopyPriceMode::cpmUpdated)) SetModalResult(mrOk);
    });
  });
  connect(btnVoid, &QPushButton::clicked, this, [this] {
    Run([this] {
      // A successful void reads the list again: the grid lets go of the dataset meanwhile.
      grBillList->SetDataSet(nullptr);
      FController.Void();
      // A refused or cancelled void leaves the dataset open, so the same list is attached again.
      grBillList->SetDataSet(FController.Bills().Active() ? &FController.Bills() : nullptr);
    });
  });
  edtSearch->setFocus();
}

// The controller is a member and is destroyed before the base class deletes the child widgets, so
// a grid still attached would hold a pointer to a dead dataset.
TfrmSearchBill::~TfrmSearchBill() { grBillList->SetDataSet(nullptr); }

void TfrmSearchBill::LoadSearchBill() {
  // Search closes or refills FBills, so the grid must not be reading it meanwhile. Blank text
  // leaves the dataset closed and the grid detached.
  grBillList->SetDataSet(nullptr);
  FController.Search(edtSearch->text().toStdString());
  grBillList->SetDataSet(FController.Bills().Active() ? &FController.Bills() : nullptr);
}

void TfrmSearchBill::Run(const std::function<void()>& AAction) { ShowErrors(AAction); }

void TfrmSearchBill::Execute(TSearchBillServices AServices, QWidget* AOwner) {
  TfrmSearchBill window(std::move(AServices), AOwner);
  window.ShowModal();
}

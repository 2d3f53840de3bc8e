/*
 * Lists item templates in a grid and, by mode, either adds a template to the cart or opens its
 * lines in a second window. From the checkout it offers active templates and closes once one is
 * added; otherwise it lists them all and a double click shows the lines. Both windows copy their
 * query into a data set of their own, which the grid reads, and detach the grid before that data
 * set goes.
 */
#include "ItemTpl.fm.h"

#include "ItemTpl.Data.h"

#include <DbQuery.h>
#include <ReportDataCopy.h>

#include <AppColor.h>
#include <DataGrid.h>

#include <QAbstractItemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Used by both the column and the click handler, which finds the column by this text.
constexpr const char* AddToCartCaption = "Add To Cart";
}

TfrmItemTpl::TfrmItemTpl(bool AIsFromCheckout, TItemTemplateAddProc AAddToCart, QWidget* AOwner)
    : TBaseForm(AOwner), FIsFromCheckout(AIsFromCheckout), FAddToCart(std::move(AAddToCart)) {
  setWindowTitle("Item Template");
  resize(900, 560);
  std::unique_ptr<TDbQuery> query = OpenItemTemplates(FIsFromCheckout);
  CopyQueryToDataSet(*query, FTemplates, TMomentValues::Local);

  gvItemTplList = new TDataGrid(this);
  // The mode swaps two columns: Add To Cart for the checkout, Is Active otherwise, as the
  // checkout's list holds active templates only. The image column has no field behind it, so it is
  // not filterable.
  gvItemTplList->Setup(
      {
          {.Name = "gvItemTplListCODE", .FieldName = "CODE", .Caption = "Code", .Width = 160, .Footer = TGridSummary::Count,
           .FooterFormat = "0 records"},
          {.Name = "gvItemTplListDESCRIPTION", .FieldName = "DESCRIPTION", .Caption = "Description", .Width = 380},
          {.Name = "gvItemTplListREF_PRICE", .FieldName = "REFPRICE", .Caption = "Ref Price", .Width = 120,
           .DisplayFormat = "#,##0.00"},
          {.Name = "gvItemTplListADD_TO_CART", .Caption = AddToCartCaption, .Width = 110, .Align = TGridAlign::Center,
           .Visible = FIsFromCheckout, .Filterable = false, .Kind = TGridColumnKind::Image,
           .Image = [](const TGridCell&) -> std::string { return "ADD_TO_CART"; }},
          {.Name = "gvItemTplListIS_ACTIVE", .FieldName = "ISACTIVE", .Caption = "Is Active", .Width = 90,
           .Visible = !FIsFromCheckout, .ReadOnly = true, .Kind = TGridColumnKind::CheckBox},
      },
      {.FilterRow = true, .Footer = true});
  gvItemTplList->SetDataSet(&FTemplates);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(gvItemTplList, 1);

  connect(gvItemTplList->View(), &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (!FIsFromCheckout || !index.isValid()) return;
    // Compares the caption rather than a column number, so the test still holds if a column is
    // added before this one.
    if (index.model()->headerData(index.column(), Qt::Horizontal).toString() == AddToCartCaption) AddCurrentToCart();
  });
  connect(gvItemTplList->View(), &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!index.isValid() || FTemplates.IsEmpty()) return;
    if (FIsFromCheckout) {
      AddCurrentToCart();
      return;
    }
    // Takes the template from the current record, not from index, so the grid must have moved to
    // the clicked row by now.
    TfrmItemTplDtl detail(FTemplates.FieldByName("CODE").AsString(), FTemplates.FieldByName("DESCRIPTION").AsString(), this);
    detail.ShowModal();
  });
}

// FTemplates is destroyed before the base class deletes the child grid, so the grid must let go of
// it first.
TfrmItemTpl::~TfrmItemTpl() { gvItemTplList->SetDataSet(nullptr); }

// Sends the current template's lines through FAddToCart and closes with mrOk. An empty list leaves
// the window open; without an FAddToCart it closes and adds nothing.
void TfrmItemTpl::AddCurrentToCart() {
  if (FTemplates.IsEmpty()) return;
  const std::string code = FTemplates.FieldByName("CODE").AsString();
  if (FAddToCart) AddItemTemplate(code, FAddToCart);
  SetModalResult(mrOk);
}

void TfrmItemTpl::keyPressEvent(QKeyEvent* AEvent) {
  // Outside the checkout Esc is swallowed here and does not reach TBaseForm.
  if (AEvent->key() == Qt::Key_Escape && !FIsFromCheckout) return;
  TBaseForm::keyPressEvent(AEvent);
}

void TfrmItemTpl::Execute(const TItemTemplateAddProc& AAddToCart, QWidget* AOwner) {
  TfrmItemTpl window(true, AAddToCart, AOwner);
  window.ShowModal();
}

TfrmItemTplDtl::TfrmItemTplDtl(const std::string& AItemTplCode, const std::string& AItemTplName, QWidget* AOwner)
    : TBaseForm(AOwner) {
  setWindowTitle("Item Template");
  resize(960, 520);
  std::unique_ptr<TDbQuery> query = OpenItemTemplateLines(AItemTplCode);
  // Copies the rows, so the grid does not depend on query, which ends with the constructor.
  CopyQueryToDataSet(*query, FLines, TMomentValues::Local);
  vlName = new QLabel(QString::fromStdString(AItemTplCode), this);
  vlDesc = new QLabel(QString::fromStdString(AItemTplName), this);
  for (QLabel* l : {vlName, vlDesc}) l->setTextFormat(Qt::PlainText);
  gvItemTplDtl = new TDataGrid(this);
  gvItemTplDtl->Setup(
      {
          {.Name = "ITEMCODE", .FieldName = "ITEMCODE", .Caption = "Code", .Width = 130},
          {.Name = "NAME", .FieldName = "NAME", .Caption = "Name", .Width = 240},
          {.Name = "UOM", .FieldName = "UOM", .Caption = "UOM", .Width = 70},
          {.Name = "QTY", .FieldName = "QTY", .Caption = "Quantity", .Width = 80},
          {.Name = "UNITAMOUNT", .FieldName = "UNITAMOUNT", .Caption = "Unit Price", .Width = 100, .DisplayFormat = "#,##0.00"},
          {.Name = "DISC", .FieldName = "DISC", .Caption = "Discount", .Width = 90},
          {.Name = "AMOUNT", .FieldName = "AMOUNT", .Caption = "Total Price", .Width = 100, .DisplayFormat = "#,##0.00"},
          {.Name = "PRINTABLE", .FieldName = "PRINTABLE", .Caption = "Is Printable", .Width = 90, .ReadOnly = true,
           .Kind = TGridColumnKind::CheckBox},
      },
      {.FilterRow = true});
  gvItemTplDtl->SetDataSet(&FLines);
  btnClose = new QPushButton("Close", this);
  // In a QDialog, Enter can press an auto-default button from elsewhere in the window; turning
  // this off keeps Close out of that.
  btnClose->setAutoDefault(false);
  auto* header = new QFormLayout;
  header->addRow("Code", vlName);
  header->addRow("Description", vlDesc);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addLayout(header);
  layout->addWidget(gvItemTplDtl, 1);
  layout->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// As in TfrmItemTpl, the grid outlives FLines, being deleted with the base class.
TfrmItemTplDtl::~TfrmItemTplDtl() { gvItemTplDtl->SetDataSet(nullptr); }

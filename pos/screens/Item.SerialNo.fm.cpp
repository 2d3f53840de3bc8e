/*
 * Collects the serial numbers of a cart line from the input box or from a lookup and shows them in
 * a table. The controller owns the list; each change goes to it first, and ShowRows then redraws
 * the table from it. The lookup is handed in as a function, which Execute binds to the stock
 * dialog at the session's location. Closing goes through Apply, and only after an OK does Execute
 * read the numbers back.
 */
#include "Item.SerialNo.fm.h"

#include "CheckoutDialogWidgets.h"
#include "Item.SerialNoDlg.fm.h"

#include <AppSession.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSerialNo::TfrmSerialNo(const TSalesItems& AItem, const std::vector<std::string>& AExistingSerials,
                           TSerialLookupProc ALookup, QWidget* AOwner)
    : TBaseForm(AOwner), FController(AItem.Qty, AExistingSerials), FItemCode(AItem.ItemCode), FLookup(std::move(ALookup)) {
  setWindowTitle("Choose Serial Number");
  if (ImageExists("SERIAL_NUMBER")) LoadFormIconResource(this, "SERIAL_NUMBER");
  resize(620, 600);
  QLabel* title = NewTitle("Select Serial Number", this);
  TLineDetailLabels labels;
  QFormLayout* detail = NewLineDetail(this, AItem, "Min. Quantity:", labels);
  lblItemSku = labels.Sku;
  lblItemName = labels.Name;
  lblItemUom = labels.Uom;
  lblItemQty = labels.Qty;

  btnSearchEdit = new QLineEdit(this);
  btnSearchEdit->setPlaceholderText("Enter goods / POS key");
  // Qt cuts longer typed or pasted text at this length, so a number cannot outgrow the sales
  // line's column.
  btnSearchEdit->setMaxLength(TSerialNoController::MaxSerialLength);
  if (ImageExists("BARCODE")) btnSearchEdit->addAction(ImageIcon("BARCODE"), QLineEdit::TrailingPosition);
  btnLookup = new QPushButton("Lookup", this);
  btnLookup->setAutoDefault(false);
  gvSerialNo = new QTableWidget(0, 3, this);
  gvSerialNo->setHorizontalHeaderLabels({"", "SERIAL NO", ""});
  // Cells are read-only, since text edited in place would bypass the controller and its duplicate
  // checks.
  gvSerialNo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gvSerialNo->setSelectionBehavior(QAbstractItemView::SelectRows);
  gvSerialNo->verticalHeader()->hide();
  gvSerialNo->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  gvSerialNo->setColumnWidth(0, 50);
  gvSerialNo->setColumnWidth(2, 44);
  lblCount = new QLabel(this);
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);

  auto* input = new QHBoxLayout;
  input->addWidget(btnSearchEdit, 1);
  input->addWidget(btnLookup);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(title);
  layout->addLayout(detail);
  layout->addLayout(input);
  layout->addWidget(gvSerialNo, 1);
  layout->addWidget(lblCount);
  layout->addLayout(buttons);

  // Enter with text adds a number and Enter on an empty box applies, so a run of scans can be
  // finished from the keyboard. Returning true marks the key as handled; otherwise it could go on
  // to keyPressEvent and apply the window after each number.
  InstallKeyFilter(btnSearchEdit, [this](QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    const std::string text = btnSearchEdit->text().toStdString();
    if (text.find_first_not_of(" \t") == std::string::npos) {
      Apply();
    } else {
      // Cleared before Add, so a refused number does not stay in the box and run into the next
      // scan.
      btnSearchEdit->clear();
      if (FController.Add(text)) ShowRows();
    }
    return true;
  });
  // Only the last column deletes. The table row can serve as the controller's index because
  // ShowRows draws the rows in the same order.
  connect(gvSerialNo, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column != 2) return;
    FController.Delete(row);
    ShowRows();
  });
  connect(btnLookup, &QPushButton::clicked, this, [this] { Lookup(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Starts from the number the line already carries; a blank one leaves the single empty row.
  FController.Fill({AItem.SerialNumber});
  ShowRows();
  btnSearchEdit->setFocus();
}

// Rebuilds every row, since a deletion shifts the numbers in the first column. The table owns its
// items: setItem deletes the one it replaces, and a smaller row count drops the surplus.
void TfrmSerialNo::ShowRows() {
  const std::vector<std::string>& rows = FController.Rows();
  gvSerialNo->setRowCount(int(rows.size()));
  const QIcon close = ImageExists("CLOSE") ? ImageIcon("CLOSE") : QIcon();
  for (int i = 0; i < int(rows.size()); ++i) {
    auto* no = new QTableWidgetItem(QString::number(i + 1));
    no->setTextAlignment(Qt::AlignCenter);
    gvSerialNo->setItem(i, 0, no);
    gvSerialNo->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(rows[std::size_t(i)])));
    // Falls back to a cross character when the image is not available, so the delete cell is never
    // blank.
    auto* remove = new QTableWidgetItem(close, close.isNull() ? QString("\u2715") : QString());
    remove->setToolTip("Delete");
    gvSerialNo->setItem(i, 2, remove);
  }
  lblCount->setText(QString("%1 items").arg(rows.size()));
}

void TfrmSerialNo::Apply() {
  if (FController.Apply()) SetModalResult(mrOk);
}

// A cancelled or absent lookup leaves the rows alone. An accepted one replaces them: rows A1 and
// X9 with an answer of A1 and B2 become A1 and B2. Fill does not check against other lines as Add
// does, so keeping their numbers out is up to the lookup, which receives them here.
void TfrmSerialNo::Lookup() {
  std::vector<std::string> selected;
  if (!FLookup || !FLookup(FItemCode, FController.Serials(), FController.ExistingSerials(), selected)) return;
  FController.Fill(selected);
  ShowRows();
}

// Handles Enter when the focus is outside the input box, for example on the table.
void TfrmSerialNo::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    Apply();
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

bool TfrmSerialNo::Execute(const TSalesItems& AItem, const std::vector<std::string>& AExistingSerials,
                           std::vector<std::string>& ANewSerials, QWidget* AOwner) {
  ANewSerials.clear();
  // The lambda refers to the window while it is still being constructed. It is called only from
  // Lookup, on a button click, and the window's address then serves as the owner of the stock
  // dialog.
  TfrmSerialNo window(AItem, AExistingSerials,
                      [&window](const std::string& code, const std::vector<std::string>& current,
                                const std::vector<std::string>& excluded, std::vector<std::string>& result) {
                        return TfrmSerialNoDlg::Execute(code, TAppSession::Location, current, excluded, result, &window);
                      },
                      AOwner);
  if (window.ShowModal() != mrOk) return false;
  // Read from the controller, so the placeholder row is left out.
  ANewSerials = window.FController.Serials();
  return true;
}

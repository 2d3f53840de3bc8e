/*
 * Lists the batches in a table whose third column holds the tick boxes. The controller owns the
 * ticks: a click goes to SetSelected, and ShowTicks then redraws the whole column from the
 * controller's rows. Table row i must stay the controller's row i, since ticks, search and redraw
 * all use the same index. Execute returns the first ticked batch after Apply.
 */
#include "Item.BatchNo.fm.h"

#include "CheckoutDialogWidgets.h"

#include "CardFilter.h"

#include <AppSession.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmBatchNo::TfrmBatchNo(const TSalesItems& AItem, const std::vector<std::string>& ABatchList, QWidget* AOwner)
    : TBaseForm(AOwner), FController(ABatchList, AItem.BatchNo) {
  setWindowTitle("Item Batch");
  if (ImageExists("SERIAL_NUMBER")) LoadFormIconResource(this, "SERIAL_NUMBER");
  resize(560, 560);
  QLabel* title = NewTitle("Select Batch Number", this);
  TLineDetailLabels labels;
  QFormLayout* detail = NewLineDetail(this, AItem, "Quantity:", labels);
  lblItemSku = labels.Sku;
  lblItemName = labels.Name;
  lblItemUom = labels.Uom;
  lblItemQty = labels.Qty;

  edFind = new QLineEdit(this);
  edFind->setPlaceholderText("Search...");
  const auto& rows = FController.Rows();
  gvBatchNo = new QTableWidget(int(rows.size()), 3, this);
  gvBatchNo->setHorizontalHeaderLabels({"", "BATCH NO", ""});
  gvBatchNo->verticalHeader()->hide();
  gvBatchNo->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  gvBatchNo->setColumnWidth(0, 50);
  gvBatchNo->setColumnWidth(2, 50);
  gvBatchNo->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int i = 0; i < int(rows.size()); ++i) {
    auto* no = new QTableWidgetItem(QString::number(rows[std::size_t(i)].No));
    no->setTextAlignment(Qt::AlignCenter);
    no->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* batch = new QTableWidgetItem(QString::fromStdString(rows[std::size_t(i)].BatchNo));
    batch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* tick = new QTableWidgetItem;
    // Only this column can be checked by the user; the other two lack the flag and, like this one,
    // cannot be edited.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    gvBatchNo->setItem(i, 0, no);
    gvBatchNo->setItem(i, 1, batch);
    gvBatchNo->setItem(i, 2, tick);
  }
  lblCount = new QLabel(QString("%1 items").arg(rows.size()), this);
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(title);
  layout->addLayout(detail);
  layout->addWidget(edFind);
  layout->addWidget(gvBatchNo, 1);
  layout->addWidget(lblCount);
  layout->addLayout(buttons);

  // Connected after the table is filled, so building the rows does not reach SetSelected. Changes
  // in the other columns are ignored.
  connect(gvBatchNo, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != 2) return;
    FController.SetSelected(item->row(), item->checkState() == Qt::Checked);
    // One tick can clear others in the controller, so all rows are redrawn.
    ShowTicks();
  });
  // The search only hides rows, which keeps the indexes valid. A ticked row stays ticked while
  // hidden and can still be the answer.
  connect(edFind, &QLineEdit::textChanged, this, [this](const QString& text) {
    for (int i = 0; i < gvBatchNo->rowCount(); ++i)
      gvBatchNo->setRowHidden(i, !CardMatches({FController.Rows()[std::size_t(i)].BatchNo}, text.toStdString()));
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  ShowTicks();
}

void TfrmBatchNo::ShowTicks() {
  // setCheckState emits itemChanged; unblocked, each redraw would call SetSelected and ShowTicks
  // again from inside this loop.
  const QSignalBlocker blocker(gvBatchNo);
  for (int i = 0; i < gvBatchNo->rowCount(); ++i)
    gvBatchNo->item(i, 2)->setCheckState(FController.Rows()[std::size_t(i)].Selected ? Qt::Checked : Qt::Unchecked);
}

// True means Apply was pressed, not that a batch was chosen: with nothing ticked, ASelectedBatch
// is empty.
bool TfrmBatchNo::Execute(const TSalesItems& AItem, const std::vector<std::string>& ABatchList,
                          std::string& ASelectedBatch, QWidget* AOwner) {
  ASelectedBatch.clear();
  TfrmBatchNo window(AItem, ABatchList, AOwner);
  if (window.ShowModal() != mrOk) return false;
  ASelectedBatch = window.FController.SelectedBatch();
  return true;
}

/*
 * Shows the numbers in stock as a table of ticks and serials and hands back the ticked ones. The
 * controller holds the state: a tick in the table is written to it at once, the search text passes
 * through it to decide which rows show, and Execute reads the result from it after mrOk. Table and
 * controller rows share one index, so rows are hidden but not sorted, moved or removed.
 */
#include "Item.SerialNoDlg.fm.h"

#include "CheckoutDialogWidgets.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSerialNoDlg::TfrmSerialNoDlg(const std::vector<std::string>& AInStock, const std::vector<std::string>& ACurrentSerials,
                                 const std::vector<std::string>& AExcludedSerials, QWidget* AOwner)
    : TBaseForm(AOwner), FController(AInStock, ACurrentSerials, AExcludedSerials) {
  setWindowTitle("Choose Serial Number");
  if (ImageExists("SERIAL_NUMBER")) LoadFormIconResource(this, "SERIAL_NUMBER");
  resize(520, 560);
  btnSearchEdit = new QLineEdit(this);
  btnSearchEdit->setPlaceholderText("Search serial number");
  if (ImageExists("SEARCH")) btnSearchEdit->addAction(ImageIcon("SEARCH"), QLineEdit::TrailingPosition);
  const auto& rows = FController.Rows();
  gvSerialNo = new QTableWidget(int(rows.size()), 2, this);
  gvSerialNo->setHorizontalHeaderLabels({"Select", "Serial Number"});
  gvSerialNo->verticalHeader()->hide();
  gvSerialNo->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  gvSerialNo->setColumnWidth(0, 70);
  gvSerialNo->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Filled before itemChanged is connected, so setting the starting ticks does not write back to
  // the controller.
  for (int i = 0; i < int(rows.size()); ++i) {
    auto* tick = new QTableWidgetItem;
    // Without ItemIsEditable the user can tick the box but cannot type into the cell.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    tick->setCheckState(rows[std::size_t(i)].Selected ? Qt::Checked : Qt::Unchecked);
    gvSerialNo->setItem(i, 0, tick);
    auto* serial = new QTableWidgetItem(QString::fromStdString(rows[std::size_t(i)].SerialNumber));
    serial->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    gvSerialNo->setItem(i, 1, serial);
  }
  if (!rows.empty()) gvSerialNo->setCurrentCell(0, 0);
  lblCount = new QLabel(this);
  // Sets btnCancel and btnApply, which the connects below need.
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(btnSearchEdit);
  layout->addWidget(gvSerialNo, 1);
  layout->addWidget(lblCount);
  layout->addLayout(buttons);

  connect(gvSerialNo, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // itemChanged reports both columns; only column 0 carries a tick.
    if (item->column() == 0) FController.SetSelected(item->row(), item->checkState() == Qt::Checked);
  });
  connect(btnSearchEdit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Gives lblCount its first text, since textChanged has not fired yet.
  ApplyFilter();
  btnSearchEdit->setFocus();
}

// Asks the controller about each row and counts the visible ones: with 12 rows of which 3 match, 9
// are hidden and the label reads "3 items".
void TfrmSerialNoDlg::ApplyFilter() {
  FController.SetFilter(btnSearchEdit->text().toStdString());
  int shown = 0;
  for (int i = 0; i < gvSerialNo->rowCount(); ++i) {
    const bool visible = FController.Visible(i);
    gvSerialNo->setRowHidden(i, !visible);
    shown += visible ? 1 : 0;
  }
  lblCount->setText(QString("%1 items").arg(shown));
}

void TfrmSerialNoDlg::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    SetModalResult(mrOk);
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

bool TfrmSerialNoDlg::Execute(const std::string& AItemCode, const std::string& ALocationCode,
                              const std::vector<std::string>& ACurrentSerials,
                              const std::vector<std::string>& AExcludedSerials, std::vector<std::string>& ASelectedSerials,
                              QWidget* AOwner) {
  // Emptied first, so it is also empty when the query throws. It must not be the same vector as
  // ACurrentSerials or AExcludedSerials, which are read after this.
  ASelectedSerials.clear();
  TfrmSerialNoDlg window(SerialNumbersInStock(AItemCode, ALocationCode), ACurrentSerials, AExcludedSerials, AOwner);
  if (window.ShowModal() != mrOk) return false;
  ASelectedSerials = window.FController.SelectedSerials();
  return true;
}

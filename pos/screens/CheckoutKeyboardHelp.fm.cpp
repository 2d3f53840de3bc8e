/*
 * Shows the help rows in a read-only table and exports them as a PDF. The constructor fills the
 * table once from FKeys; the group lines and the export read FKeys directly, not the table cells.
 * Each resize recomputes the column widths from the visible width.
 */
#include "CheckoutKeyboardHelp.fm.h"

#include <ImageResources.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Draws the line above the first row of each group of commands.
class TGroupLineDelegate : public QStyledItemDelegate {
public:
  TGroupLineDelegate(QObject* AParent, const std::vector<TPosHelpKey>& AKeys) : QStyledItemDelegate(AParent), FKeys(AKeys) {}
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override {
    // The cell is painted first so that its background cannot cover the line. Each cell draws its
    // own stretch, and together they span the row. The model's rows count from 0, hence the + 1
    // below.
    QStyledItemDelegate::paint(APainter, AOption, AIndex);
    if (IsNewShortcutGroup(FKeys, AIndex.row() + 1)) {
      APainter->setPen(QColor(0xE5, 0xE5, 0xE5));
      APainter->drawLine(AOption.rect.topLeft(), AOption.rect.topRight());
    }
  }

private:
  // Refers to the window's own list, which must stay in place for as long as the table paints.
  const std::vector<TPosHelpKey>& FKeys;
};

}  // namespace

TfrmHelpPosKey::TfrmHelpPosKey(QWidget* AOwner, std::vector<TPosHelpKey> AKeys) : TBaseForm(AOwner), FKeys(std::move(AKeys)) {
  setObjectName("frmHelpPosKey");
  setWindowTitle("Help Pos Key");
  if (ImageExists("SHORTCUT")) LoadFormIconResource(this, "SHORTCUT");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  top->addStretch(1);
  FExport = new QPushButton("Export", this);
  FExport->setObjectName("btnExport");
  top->addWidget(FExport);
  layout->addLayout(top);
  FGrid = new QTableWidget(int(FKeys.size()), 4, this);
  FGrid->setObjectName("sgHelpPosKey");
  // These captions differ from the PDF's: the blank one stands over Content, and "Example" over
  // what the PDF calls "UseCase".
  FGrid->setHorizontalHeaderLabels({"Function", "", "Example", "Shortcut Key"});
  FGrid->verticalHeader()->hide();
  FGrid->setShowGrid(false);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionMode(QAbstractItemView::NoSelection);
  // The table takes no keyboard focus, so it does not handle key presses ahead of keyPressEvent
  // below.
  FGrid->setFocusPolicy(Qt::NoFocus);
  FGrid->setItemDelegate(new TGroupLineDelegate(FGrid, FKeys));
  FGrid->setStyleSheet("QTableWidget { background: white; border: none; } QHeaderView::section { background: #F9FAFB;"
                       " color: #32303C; font-weight: bold; font-size: 10pt; border: none; border-bottom: 1px solid #E5E5E5;"
                       " padding-left: 10px; }");
  FGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int row = 0; row < int(FKeys.size()); ++row) {
    const TPosHelpKey& key = FKeys[row];
    const std::string texts[] = {key.FunctionName, key.Content, key.Example, key.ShortcutKey};
    for (int column = 0; column < 4; ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(texts[column]));
      item->setForeground(column == 0 ? QColor(0x32, 0x30, 0x3C) : QColor(0x71, 0x71, 0x7A));
      // Content is right-aligned so that the typed text ends next to its explanation.
      item->setTextAlignment(Qt::AlignVCenter | (column == 1 ? Qt::AlignRight : Qt::AlignLeft));
      FGrid->setItem(row, column, item);
    }
  }
  layout->addWidget(FGrid, 1);
  connect(FExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  // Only a default: a caller may replace it after construction, for instance to supply a path
  // without a dialog.
  SaveDialog = [this](const std::string& proposed) {
    return QFileDialog::getSaveFileName(this, "Save As", QString::fromStdString(proposed), "Adobe PDF file (*.pdf)")
        .toStdString();
  };
  resize(1000, 640);
  // Qt holds back the resize event of a window not yet shown, so the first widths are set here.
  AdjustHelpGrid();
}

void TfrmHelpPosKey::AdjustHelpGrid() {
  // Qt measures in device-independent pixels, so the density scaling is its own.
  const int rowHeight = 36;
  FGrid->horizontalHeader()->setFixedHeight(rowHeight);
  FGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
  const int clientWidth = FGrid->viewport()->width();
  const std::vector<int> widths = HelpColumnWidths(clientWidth);
  for (int column = 0; column < 4; ++column) FGrid->setColumnWidth(column, widths[column]);
  // Below 960 the fixed widths add up to 960 and overflow the view, so scrolling is needed. From
  // 960 up they add up to exactly the view's width, and the bar stays off.
  FGrid->setHorizontalScrollBarPolicy(clientWidth < 960 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TfrmHelpPosKey::ExportClick() {
  try {
    // An empty SaveDialog counts as a cancel.
    std::string path = SaveDialog ? SaveDialog("shortcutkey.pdf") : std::string();
    if (path.empty()) return;
    // "help" becomes "help.pdf", while "help.PDF" is kept as it is.
    if (!QString::fromStdString(path).endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    ExportHelpPdf(FKeys, path);
  } catch (const std::exception& e) {
    // Caught here so that an export error does not escape through Qt's signal handling.
    PosMessageDlg(e.what(), mtError, mbOK);
  }
}

void TfrmHelpPosKey::keyPressEvent(QKeyEvent* AEvent) {
  const int key = AEvent->key();
  // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are tested.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    SetModalResult(mrClose);
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

void TfrmHelpPosKey::resizeEvent(QResizeEvent* AEvent) {
  TBaseForm::resizeEvent(AEvent);
  AdjustHelpGrid();
}

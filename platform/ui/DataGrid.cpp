/*
 * Couples a dataset's cursor with a sortable, filterable table view, its search box, filter boxes
 * and footer. Data passes from TGridModel through TGridFilterModel to the view, so view rows and
 * dataset rows differ and must be mapped in both directions. FollowCursor carries the dataset's
 * position to the view and MoveCursor carries the user's choice back, with FSyncing stopping one
 * from triggering the other. While rows change, FModelChanges blocks the way back, and one queued
 * SyncAfterChange aligns both sides afterwards. Setup must run before a layout is applied, as
 * layouts refer to its columns.
 */
#include "DataGrid.h"

#include "GridBands.h"
#include "GridDelegate.h"
#include "GridFilter.h"
#include "GridModel.h"
#include "PosDialogs.h"

#include <DataSetModel.h>

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TDataGrid::TDataGrid(QWidget* parent)
    : QWidget(parent), FModel(std::make_unique<TGridModel>()), FRows(std::make_unique<TGridFilterModel>(*FModel)),
      FDelegate(std::make_unique<TGridDelegate>(*FModel, *FRows)) {
  FFindBox = new QLineEdit(this);
  FFindBox->setObjectName("findBox");
  FFindBox->setPlaceholderText("Search");
  FFindBox->setClearButtonEnabled(true);
  FView = new QTableView(this);
  // While the rows change the view moves its current row on its own; the cursor is not the user's
  // to move then, and the dataset may still be busy reporting the change. The view's selection
  // moves as the rows are about to change, so these handlers go in before the view's, and those
  // for the end of a change after them.
  auto begin = [this] { ++FModelChanges; };
  connect(FRows.get(), &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
  connect(FRows.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
  connect(FRows.get(), &QAbstractItemModel::modelAboutToBeReset, this, begin);
  connect(FRows.get(), &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
  FView->setModel(FRows.get());
  FView->setItemDelegate(FDelegate.get());
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FView->verticalHeader()->hide();
  FView->horizontalHeader()->setSectionsMovable(true);
  FView->horizontalHeader()->setHighlightSections(false);
  FFilterRow = new TGridFilterRow(*FView, this);
  FFooterBar = new TGridFooterBar(*FView, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FFindBox);
  layout->addWidget(FFilterRow);
  layout->addWidget(FView, 1);
  layout->addWidget(FFooterBar);

  // A row that the filter hides maps to an invalid index, so the answer is then -1.
  FModel->ViewRowOf = [this](int row) { return FRows->mapFromSource(FModel->index(row, 0)).row(); };
  FModel->OnRefused = [](const std::string& error) { PosMessageDlg(error, mtError, mbOK); };

  connect(&FModel->Source(), &TDataSetModel::CurrentRowChanged, this, [this] { FollowCursor(); });
  // Setting a model gives the view a new selection model, so these connections have to come after
  // setModel.
  connect(FView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { MoveCursor(current); });
  connect(FView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { RefreshFooter(); });
  // The footer is refreshed at once, but the cursor waits for a zero timer, when the event loop
  // runs again and the change has been fully reported. FSyncQueued folds a burst of changes into
  // one sync.
  auto end = [this] {
    FModelChanges = std::max(0, FModelChanges - 1);
    RefreshFooter();
    if (!FSyncQueued) {
      FSyncQueued = true;
      QTimer::singleShot(0, this, [this] { SyncAfterChange(); });
    }
  };
  connect(FRows.get(), &QAbstractItemModel::rowsInserted, this, end);
  connect(FRows.get(), &QAbstractItemModel::rowsRemoved, this, end);
  connect(FRows.get(), &QAbstractItemModel::modelReset, this, end);
  connect(FRows.get(), &QAbstractItemModel::layoutChanged, this, end);
  connect(FRows.get(), &QAbstractItemModel::dataChanged, this, [this] { RefreshFooter(); });

  QHeaderView* header = FView->horizontalHeader();
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    // Hiding a column reports size 0. Ignoring it keeps the last shown width, so a column hidden
    // at 120 is still saved as 120.
    if (size > 0 && column < int(FWidths.size())) FWidths[std::size_t(column)] = size;
  });
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
    if (OnHeaderClick && column >= 0 && column < int(FModel->Columns().size()))
      OnHeaderClick(FModel->Columns()[std::size_t(column)].Name);
  });
  // Typing searches from the current row, so a match can stay put while the text grows; Enter
  // searches from the row after it.
  connect(FFindBox, &QLineEdit::textChanged, this, [this](const QString& text) { Find(text.toStdString()); });
  connect(FFindBox, &QLineEdit::returnPressed, this, [this] { Find(FFindBox->text().toStdString(), true); });
  FFilterRow->OnChanged = [this](int column, const QString& text) { FRows->SetFilterText(column, text); };

  Setup({});
}

// The explicit deletes are needed because the members holding the models and the delegate are
// destroyed before the QWidget base deletes its children.
TDataGrid::~TDataGrid() {
  // The bands follow the view and the view uses the models and the delegate: they go first, in
  // that order.
  delete FFilterRow;
  delete FFooterBar;
  delete FView;
}

void TDataGrid::Setup(std::vector<TGridColumn> columns, const TDataGridOptions& options) {
  FOptions = options;
  // Filters and sorting refer to columns by number, so they are dropped before the numbers take on
  // a new meaning.
  FRows->ClearFilters();
  FRows->sort(-1);
  FModel->SetColumns(std::move(columns));
  FModel->SetEditing(options.Editing);
  // The columns were moved into the model, so from here on they are read back from it.
  const std::vector<TGridColumn>& specs = FModel->Columns();
  QHeaderView* header = FView->horizontalHeader();
  FWidths.clear();
  for (std::size_t c = 0; c < specs.size(); ++c) {
    // The width is stored before the section is hidden, so a column that starts invisible still
    // has a width to save.
    FWidths.push_back(specs[c].Width);
    header->resizeSection(int(c), specs[c].Width);
    header->setSectionHidden(int(c), !specs[c].Visible);
  }
  header->setSectionResizeMode(options.FitColumnsToWidth ? QHeaderView::Stretch : QHeaderView::Interactive);
  FView->setSortingEnabled(options.Sorting);
  // Enabling sorting makes Qt sort at once by the header's current indicator; column -1 removes
  // that, and the rows start in the dataset's order.
  if (options.Sorting) FView->sortByColumn(-1, Qt::AscendingOrder);
  FView->setSelectionMode(options.MultiSelect ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  FView->setEditTriggers(options.Editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  std::vector<bool> filterable;
  for (const TGridColumn& spec : specs) filterable.push_back(HasFilterBox(spec));
  FFilterRow->SetColumns(filterable);
  FFindBox->setVisible(options.FindBox);
  FFilterRow->setVisible(options.FilterRow);
  FFooterBar->setVisible(options.Footer);
  RefreshFooter();
  FollowCursor();
}

void TDataGrid::SetDataSet(TMemDataSet* dataSet) { FModel->SetDataSet(dataSet); }

TMemDataSet* TDataGrid::DataSet() const { return FModel->DataSet(); }

int TDataGrid::FirstVisibleColumn() const {
  // Going by visual position respects columns the user has dragged. When all are hidden, the
  // answer is 0.
  const QHeaderView* header = FView->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (!header->isSectionHidden(column)) return column;
  }
  return 0;
}

void TDataGrid::FollowCursor() {
  // Set while either side is being moved by the other, so that the resulting signal does not come
  // back here.
  if (FSyncing) return;
  const int row = FModel->Source().CurrentRow();
  if (row < 0 || row >= FModel->rowCount() || FModel->columnCount() == 0) return;
  const int column = FView->currentIndex().isValid() ? FView->currentIndex().column() : FirstVisibleColumn();
  const QModelIndex target = FRows->mapFromSource(FModel->index(row, column));
  // An invalid target means the filter hides the cursor's row; the view then stays where it is.
  if (!target.isValid() || target == FView->currentIndex()) return;
  FSyncing = true;
  // With multiple selection only the current cell moves, because the rows the user has marked must
  // survive cursor movement.
  const auto mode = FOptions.MultiSelect ? QItemSelectionModel::NoUpdate
                                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  FView->selectionModel()->setCurrentIndex(target, mode);
  FView->scrollTo(target);
  FSyncing = false;
}

void TDataGrid::MoveCursor(const QModelIndex& current) {
  // Row changes in progress and the view losing its current cell are not choices by the user, so
  // the dataset stays put.
  if (FSyncing || FModelChanges > 0 || !current.isValid()) return;
  TMemDataSet* dataSet = DataSet();
  if (!dataSet || !dataSet->Active()) return;
  // Record numbers start at 1 and follow the dataset's order, not the view's: if sorting puts
  // source row 4 at the top, picking the top row gives record 5.
  const int recNo = FRows->mapToSource(current).row() + 1;
  if (dataSet->RecNo() == recNo) return;
  FSyncing = true;
  try {
    dataSet->SetRecNo(recNo);
    FSyncing = false;
  } catch (const std::exception& e) {
    // Cleared before the message is shown, so that syncing is not switched off while it is open.
    FSyncing = false;
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // After a refusal this takes the view back to the dataset's record; after a success it corrects
  // the view if the dataset ended up on another row.
  FollowCursor();
}

void TDataGrid::SyncAfterChange() {
  // Cleared first, so that a change caused by the sync itself can queue another one.
  FSyncQueued = false;
  if (FRows->rowCount() == 0 || FModel->columnCount() == 0) return;
  const int row = FModel->Source().CurrentRow();
  if (row >= 0 && row < FModel->rowCount() && FRows->mapFromSource(FModel->index(row, 0)).isValid()) {
    FollowCursor();
    return;
  }
  // The cursor's row is not shown (filtered out, or no cursor): the grid's first row becomes current.
  const int column = FView->currentIndex().isValid() ? FView->currentIndex().column() : FirstVisibleColumn();
  // Clearing first makes the next call count as a row change even if the first row was already
  // current; otherwise MoveCursor would not run and the dataset would keep its hidden record.
  FView->selectionModel()->clearCurrentIndex();
  FView->setCurrentIndex(FRows->index(0, column));
}

void TDataGrid::RefreshFooter() {
  const int selected = int(FView->selectionModel()->selectedRows().size());
  // The totals cover the rows that pass the filter, so filtering, editing and selecting all lead
  // here.
  FFooter = ComputeGridFooter(*FModel, FRows->SourceRows(), selected);
  std::vector<TGridFooterBar::TCell> cells;
  FFooterTexts.clear();
  for (std::size_t c = 0; c < FFooter.size(); ++c) {
    std::string text = FFooter[c].Text;
    // The hook receives the whole footer, so one column's text may depend on another's values.
    // FFooterTexts keeps what is shown, after the hook.
    if (FooterText) text = FooterText(FFooter, int(c), text);
    cells.push_back({QString::fromStdString(text), FFooter[c].Summary,
                     FooterStyle ? FooterStyle(FFooter, int(c)) : TGridCellStyle{}});
    FFooterTexts.push_back(std::move(text));
  }
  FFooterBar->SetCells(std::move(cells));
}

bool TDataGrid::SetFilterText(std::string_view column, const std::string& text) {
  const int index = FModel->ColumnIndex(column);
  QLineEdit* editor = FFilterRow->Editor(index);
  if (!editor) return false;
  editor->setText(QString::fromStdString(text));  // the box's change applies the filter
  return true;
}

bool TDataGrid::Find(const std::string& text, bool next) {
  const QHeaderView* header = FView->horizontalHeader();
  std::vector<int> columns;
  // Hidden columns are left out, so a match is in a column the user can see.
  for (int visual = 0; visual < header->count(); ++visual)
    if (!header->isSectionHidden(header->logicalIndex(visual))) columns.push_back(header->logicalIndex(visual));
  const QModelIndex current = FView->currentIndex();
  // With row 3 current, a plain search starts at 3 and a search for the next match at 4. Without a
  // current row both start at 0.
  const int start = (current.isValid() ? current.row() : 0) + (next && current.isValid() ? 1 : 0);
  const int row = FindGridRow(*FRows, QString::fromStdString(text), start, columns);
  if (row < 0) return false;
  // Making the row current also moves the dataset, through MoveCursor.
  FView->setCurrentIndex(FRows->index(row, current.isValid() ? current.column() : FirstVisibleColumn()));
  return true;
}

std::vector<int> TDataGrid::SelectedRecNos() const {
  std::vector<int> recNos;
  for (const QModelIndex& index : FView->selectionModel()->selectedRows())
    recNos.push_back(FRows->mapToSource(index).row() + 1);
  // The selection comes in no useful order. Source rows 7 and 2 are returned as 3 and 8.
  std::sort(recNos.begin(), recNos.end());
  return recNos;
}

void TDataGrid::SelectAll() { FView->selectAll(); }

void TDataGrid::ClearSelection() { FView->clearSelection(); }

void TDataGrid::CommitOpenEditors() {
  QAbstractItemModel* model = FView->model();
  // The counts are read again on each pass, because writing a cell may change which rows are
  // shown.
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex cell = model->index(row, column);
      if (QWidget* editor = FView->indexWidget(cell))
        FView->itemDelegateForIndex(cell)->setModelData(editor, model, cell);
    }
  // MoveCursor ignores an invalid index, so dropping the current cell leaves the dataset on its
  // record.
  FView->setCurrentIndex(QModelIndex());
}

TGridLayout TDataGrid::Layout() const {
  TGridLayout layout;
  const QHeaderView* header = FView->horizontalHeader();
  // Columns are listed from left to right as displayed, so their position in the list is the saved
  // order. A hidden section has size 0 in the header, hence the width from FWidths.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    const bool visible = !header->isSectionHidden(column);
    layout.Columns.push_back({FModel->Columns()[std::size_t(column)].Name,
                              visible ? header->sectionSize(column) : FWidths[std::size_t(column)], visible});
  }
  if (FOptions.Sorting && header->sortIndicatorSection() >= 0 && header->sortIndicatorSection() < header->count()) {
    layout.SortColumn = FModel->Columns()[std::size_t(header->sortIndicatorSection())].Name;
    layout.SortDescending = header->sortIndicatorOrder() == Qt::DescendingOrder;
  }
  return layout;
}

void TDataGrid::ApplyLayout(const TGridLayout& layout) {
  // The loop uses the looked-up index unchecked, so it relies on the merged layout naming only
  // columns this grid has.
  const TGridLayout merged = MergeGridLayout(Layout(), layout);
  QHeaderView* header = FView->horizontalHeader();
  for (std::size_t visual = 0; visual < merged.Columns.size(); ++visual) {
    const TGridLayoutColumn& column = merged.Columns[visual];
    const int index = FModel->ColumnIndex(column.Name);
    // Filling positions from the left leaves the settled ones alone: to turn A B C into C A B, C
    // moves from 2 to 0 and the other two are then already in place.
    header->moveSection(header->visualIndex(index), int(visual));
    // Stored directly, since resizing a section that is still hidden does not report the new
    // width.
    FWidths[std::size_t(index)] = column.Width;
    header->resizeSection(index, column.Width);
    header->setSectionHidden(index, !column.Visible);
  }
  if (FOptions.Sorting)
    FView->sortByColumn(FModel->ColumnIndex(merged.SortColumn),
                        merged.SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TDataGrid::StoreLayout(const std::filesystem::path& file, std::string_view viewName) const {
  SaveGridLayout(file, viewName, Layout());
}

void TDataGrid::RestoreLayout(const std::filesystem::path& file, std::string_view viewName) {
  // Without a stored layout the grid keeps the one it has.
  if (const std::optional<TGridLayout> stored = LoadGridLayout(file, viewName)) ApplyLayout(*stored);
}

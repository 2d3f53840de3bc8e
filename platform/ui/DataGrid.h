#pragma once

#include "GridColumn.h"
#include "GridFooter.h"
#include "GridLayout.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QTableView;
class TGridDelegate;
class TGridFilterModel;
class TGridFilterRow;
class TGridFooterBar;
class TGridModel;

struct TDataGridOptions {
  bool FindBox = false;    // a search box above the rows
  bool FilterRow = false;  // a text box per filterable column above the rows
  bool Footer = false;     // counts, sums and footer texts below the rows
  bool Sorting = true;     // a header click sorts the rows shown
  bool Editing = false;    // cells of columns that are not read-only can be edited
  bool MultiSelect = false;  // a click adds or removes a row from the selection
  bool FitColumnsToWidth = false;
};

// A grid over one in-memory dataset: the columns the window describes, with find box, filter row,
// footer and a layout kept by view name.
//
// The grid's current row and the dataset's cursor follow each other: moving in the grid moves the
// cursor (a move the dataset refuses, such as a pending edit that cannot be posted, is shown as an
// error and the grid goes back to the cursor's row), and moving the cursor moves the grid. The
// filter row and sorting change only what the grid shows; when the cursor's row is filtered out,
// the grid's first row becomes current. Not thread-safe; lives on the UI thread.
class TDataGrid : public QWidget {
public:
  explicit TDataGrid(QWidget* parent = nullptr);
  ~TDataGrid() override;

  // Replaces the columns (and with them the layout, filters and sort) and the options.
  void Setup(std::vector<TGridColumn> columns, const TDataGridOptions& options = {});
  // The dataset is not owned; it may be destroyed first (the grid is then empty).
  void SetDataSet(TMemDataSet* dataSet);
  TMemDataSet* DataSet() const;

  TGridModel& Model() const { return *FModel; }  // RowStyle, OnRefused and the columns live there
  TGridFilterModel& Rows() const { return *FRows; }
  QTableView* View() const { return FView; }
  QLineEdit* FindBox() const { return FFindBox; }
  TGridFilterRow* FilterRow() const { return FFilterRow; }

  // The footer text to show instead of `text` (masking, labels), and a footer cell's style.
  std::function<std::string(const TGridFooter& footer, int column, const std::string& text)> FooterText;
  std::function<TGridCellStyle(const TGridFooter& footer, int column)> FooterStyle;
  // A click on a column's header (after any sorting it causes).
  std::function<void(const std::string& columnName)> OnHeaderClick;

  // The filter row's text of a column (by Name); false for an unknown or unfilterable column.
  bool SetFilterText(std::string_view column, const std::string& text);
  // Makes current the first row from the current one on (`next`: after it) that contains `text`
  // in a visible column, ignoring letter case; false, and nothing moves, when none does.
  bool Find(const std::string& text, bool next = false);

  // Selected rows as 1-based record numbers of the dataset's visible order, ascending.
  std::vector<int> SelectedRecNos() const;
  void SelectAll();
  void ClearSelection();
  // Hands the text of every open cell editor to the dataset now. Moving the focus away would do
  // so only while the window is active.
  void CommitOpenEditors();

  // The footer over the rows shown, as last computed (it follows every change).
  const TGridFooter& Footer() const { return FFooter; }
  // The footer's texts as shown, after the FooterText hook.
  const std::vector<std::string>& FooterTexts() const { return FFooterTexts; }

  TGridLayout Layout() const;
  // Arranges the columns as `layout` says (MergeGridLayout: unknown names ignored, missing
  // columns kept).
  void ApplyLayout(const TGridLayout& layout);
  // Keep and find again the layout under `viewName` in the layout file. Throws EIniError when the
  // file cannot be read or written; restoring from a file without the view changes nothing.
  void StoreLayout(const std::filesystem::path& file, std::string_view viewName) const;
  void RestoreLayout(const std::filesystem::path& file, std::string_view viewName);

private:
  void FollowCursor();
  void MoveCursor(const QModelIndex& current);
  void SyncAfterChange();
  void RefreshFooter();
  int FirstVisibleColumn() const;

  std::unique_ptr<TGridModel> FModel;
  std::unique_ptr<TGridFilterModel> FRows;
  std::unique_ptr<TGridDelegate> FDelegate;
  QTableView* FView = nullptr;
  QLineEdit* FFindBox = nullptr;
  TGridFilterRow* FFilterRow = nullptr;
  TGridFooterBar* FFooterBar = nullptr;
  TDataGridOptions FOptions;
  TGridFooter FFooter;
  std::vector<std::string> FFooterTexts;
  std::vector<int> FWidths;  // last width of each column while shown, for the layout of hidden ones
  bool FSyncing = false;
  int FModelChanges = 0;  // rows being inserted, removed or reset: the view's moves are not the user's
  bool FSyncQueued = false;
};

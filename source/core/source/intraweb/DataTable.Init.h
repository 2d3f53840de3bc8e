#pragma once

#include "DataTable.Params.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The description of one table of a page, sent to the browser as an HTML table head and the
// script that makes a DataTables table of it. Options equal to their defaults are left out, so a
// plain table gives a short script. Texts are written into the script as escaped string literals
// and into the markup as escaped HTML; fields documented as script expressions go in unchanged and
// are the page's own code.
namespace DataTable::Init {

struct TFieldOption {
  std::string Caption;
  std::string Value;  // script expression
  static TFieldOption Create(std::string aValue, std::string aCaption) { return {std::move(aCaption), std::move(aValue)}; }
  // { value: <Value>, label: "<Caption>" }
  std::string ToJavaScript() const;
};

struct TFieldOptions {
  std::vector<TFieldOption> Items;
  void Add(std::string aValue, std::string aCaption) { Items.push_back(TFieldOption::Create(std::move(aValue), std::move(aCaption))); }
  void Add(const std::string& aValue) { Add(aValue, aValue); }
  int Count() const { return int(Items.size()); }
};

// How the Editor edits a column.
struct TDataTableColumnEditor {
  TFieldOptions FieldOptions;
  std::string FieldType;
  std::vector<std::pair<std::string, std::string>> Opts;  // script key and script value
  std::string Separator;
  std::string UnselectedValue;  // script expression
};

struct TDataTableColumn {
  bool AllowEmptyDefaultContent = false;
  std::string Caption;
  std::string ColumnClass;
  std::string Data;  // "null": the whole row
  std::string DefaultContent;
  TDataTableColumnEditor Editor;
  bool Orderable = true;
  std::string Render;  // script expression
  bool Visible = true;
};

struct TDataTableOrder {
  int ColumnIndex = -1;
  TOrderDirection Direction = TOrderDirection::od_None;
};

struct TDataTableListener {
  std::string Event;
  std::string Handler;  // script expression
  std::string Selector;
};

struct TDataTableSearch {
  bool CaseInsensitive = true;
  bool Return = false;
};

struct TDataTableEditor {
  std::string Ajax;  // script expression
  bool Editing = false;
  std::vector<TDataTableListener> Listeners;
  std::string OnBlur;
  bool Single = false;
};

struct TDataTableRowGroup {
  std::vector<std::string> DataSrc;
  std::string EmptyDataGroup;
  std::string GroupClass;
  std::string GroupEndClass;
  std::string GroupStartClass;
};

class TDataTableInit {
public:
  explicit TDataTableInit(std::string aID);

  const std::string& ID() const { return FID; }
  // The default text of an option; throws std::logic_error for a name the table does not know.
  const std::string& DefaultValueOf(const std::string& Key) const;

  // <table id=".." class=".."><thead><tr><th>caption</th>...</tr></thead></table>
  std::string ToTableTag() const;
  // The script; the object is left as it was, so calling it again gives the same text.
  std::string ToJavaScript() const;
  // ToTableTag followed by the script in a <script> element.
  std::string ToDataTable() const;

  std::string Ajax;  // script expression
  std::vector<TDataTableColumn> Columns;
  bool DeferRender = true;
  std::string Dom;
  std::vector<std::string> DrawCallbacks;  // script pieces
  TDataTableEditor Editor;
  bool Info = true;
  std::vector<std::string> InitCompletes;  // script pieces
  bool InitDestroy = false;
  std::vector<TDataTableListener> Listeners;
  bool Ordering = true;
  std::vector<TDataTableOrder> Orders;
  bool Paging = true;
  std::string ResponsiveTarget;  // a whole number is written as a number
  std::string ResponsiveType;
  std::string RowCallback;  // script expression
  TDataTableRowGroup RowGroup;
  std::string RowID;
  bool ScrollCollapse = false;
  bool Scroller = false;
  std::string ScrollY;
  std::string SearchPlaceholder = "Search";
  TDataTableSearch Search;
  bool Searching = true;
  std::string SearchLabel;
  std::string SelectSelectable;  // script expression
  std::string SelectSelector;
  std::string SelectStyle;
  bool SelectToggleable = true;
  bool ServerSide = false;
  std::string TableCss;

private:
  std::string TableOptions(std::vector<TDataTableListener>& listeners) const;
  std::string EditorBlock() const;
  std::string InlineEditingHandlers() const;
  bool NonDefault(const char* key, bool value) const;

  std::string FID;
  std::map<std::string, std::string> FDefaultValues;
};

}  // namespace DataTable::Init

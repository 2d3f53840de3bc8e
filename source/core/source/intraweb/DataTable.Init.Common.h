#pragma once

#include "DataTable.Init.h"

#include <memory>
#include <string>
#include <vector>

// Ready-made script pieces for table descriptions: column renderers, ajax functions that route the
// table's and the Editor's requests to server callbacks through ajaxCall, a draw callback reporting
// column sums, row-click and selection handlers, a tooltip piece and a column of action buttons.
// Texts set by the page are escaped for the context they land in; row values reach markup and
// callbacks only as escaped text or URI-encoded values.
namespace DataTable::Init::Common {

struct TBadge {
  std::string Caption;
  std::string ColorCss;
};

// Shows the true badge for a true value and the false badge otherwise (nothing for an empty caption).
struct TColumnRenderBadge {
  TBadge FalseBadge;
  TBadge TrueBadge;
  TColumnRenderBadge(TBadge aTrueBadge, TBadge aFalseBadge) : FalseBadge(std::move(aFalseBadge)), TrueBadge(std::move(aTrueBadge)) {}
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// Non-empty address parts of the row joined by blanks, shown as text.
struct TColumnRenderAddress {
  std::vector<std::string> AddressFields;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

struct TColumnRenderCheckbox {
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// A JPEG from a Base64 cell; a cell that is not Base64 shows nothing.
struct TColumnRenderImage {
  std::string Size;  // a CSS length
  std::string Css;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// The table's ajax function: the request goes to the callback as "datatable" (its JSON text);
// AfterLoad is script run after the table took the reply.
struct TDataTableAjax {
  std::string AfterLoad;
  std::string CallbackName;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// The Editor's ajax function: the request goes to the callback as "payload" (its JSON text).
struct TDataTableEditorAjax {
  std::string CallbackName;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

struct TDataTableSummary {
  enum class TDataTableSummaryType { dt_None, dt_Sum, dt_Count };
  std::string ParamField;
  TDataTableSummaryType SummaryType = TDataTableSummaryType::dt_None;
};

// A draw callback sending name=sum (or count) per summary to the callback; empty without one.
struct TDrawCallbackSummary {
  std::string CallbackName;
  std::vector<TDataTableSummary> Summaries;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// A click handler sending the clicked row's fields (";"-separated names) to the callback.
struct TRowClickHandler {
  std::string CallbackName;
  std::string ParamsField;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// A selection handler sending the keys of the selected rows, comma-separated, 100 ms after the
// last selection change.
struct TSelectHandler {
  std::string CallbackName;
  std::string KeyField;
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// For InitCompletes: the full text of a truncated cell as a tooltip.
std::string NewInitCompleteTooltip();

struct TDataTableAction {
  std::string CallbackName;
  std::string Caption;
  bool Confirmation = false;  // ask with a SweetAlert2 dialog first
  std::string ConfirmationText;
  std::string ConfirmationTitle;
  std::string Css;
  std::string ParamsField;  // row fields sent, separated by ";"
  std::string VisibleWhenField;  // row field that must be true for the button to show
  std::string WebFontClass;
};

class TDataTableActionColumn {
public:
  TDataTableAction& Add() { return *FActions.emplace_back(std::make_unique<TDataTableAction>()); }
  int Count() const { return int(FActions.size()); }
  TDataTableAction& Items(int index) { return *FActions.at(std::size_t(index)); }

  // Appends the column of buttons and a listener that marks the table "dtr-action-start" while it
  // is wider than its container. Without actions nothing is added.
  void AddColumnTo(TDataTableInit& aTableInit) const;

  std::string ColumnClass;

private:
  std::vector<std::unique_ptr<TDataTableAction>> FActions;
};

}  // namespace DataTable::Init::Common

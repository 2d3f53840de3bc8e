/*
 * Turns the table description held by TDataTableInit into an HTML table head and a script for the
 * browser. Each builder collects "key: value" pieces in a vector and joins them with commas, so an
 * omitted setting leaves no gap. ToJavaScript fixes the order: the Editor first, then the table,
 * then its listeners, then the click handlers that use both script variables. TableOptions may add
 * a listener of its own, so it has to run before the listeners are written. The object itself
 * stays unchanged, because that extra listener goes into a local copy.
 */
#include "DataTable.Init.h"

#include <WebEscape.h>

#include <stdexcept>

namespace DataTable::Init {
namespace {

// This class name ties three places together: ClassesOf puts it on the columns, and
// UserSelectHandler and InlineEditingHandlers look for it in the browser.
const char* const Editable = "editable";

// NonDefault compares this text with the entries of FDefaultValues, so both must keep the same
// lowercase spelling.
const char* Flag(bool value) { return value ? "true" : "false"; }

// The separator goes only between parts: no parts give an empty string and one part comes back as
// it is.
std::string Joined(const std::vector<std::string>& parts, const char* separator = ", ") {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

// Strips blanks only, not tabs or line breaks. For "  ab " first is 2 and the last non-blank is 3,
// so 3 - 2 + 1 = 2 characters are kept.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Accepts an optional minus followed by at least one digit: "0" and "-1" pass, while "", "-" and
// "+1" do not. The size of the number is not limited.
bool IsWholeNumber(const std::string& text) {
  std::size_t i = text.starts_with('-') ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Decides only whether a cell reacts to inline editing. A "readonly" or "checkbox" column still
// gets its field in EditorBlock, which leaves out just the "null" columns.
bool IsEditable(const TDataTableColumn& column) {
  return column.Data != "null" && column.Editor.FieldType != "readonly" && column.Editor.FieldType != "checkbox";
}

// The column's classes with "editable" added where the Editor may edit it; the column itself stays
// as the page set it.
std::string ClassesOf(const TDataTableColumn& column) {
  // With an empty ColumnClass the sum is " editable", and trimming removes that leading blank.
  return IsEditable(column) ? Trimmed(column.ColumnClass + " " + Editable) : column.ColumnClass;
}

// Gives a chain such as .on("click", f).on("draw", g) that starts with a dot, so the caller must
// write the object before it and the semicolon after it. A selector makes the listener a delegated
// one. The handler is inserted unquoted because it is a script expression.
std::string ListenerCalls(const std::vector<TDataTableListener>& listeners) {
  std::string out;
  for (const TDataTableListener& l : listeners) {
    if (l.Selector.empty())
      out += ".on(" + ScriptString(l.Event) + ", " + l.Handler + ")";
    else
      out += ".on(" + ScriptString(l.Event) + ", " + ScriptString(l.Selector) + ", " + l.Handler + ")";
  }
  return out;
}

// Builds one entry of the Editor's fields list. Empty settings are left out so that the Editor
// applies its own defaults.
std::string FieldObject(const TDataTableColumn& column) {
  std::vector<std::string> parts{"label: " + ScriptString(column.Caption + ":"), "name: " + ScriptString(column.Data)};
  const TDataTableColumnEditor& editor = column.Editor;
  if (!editor.FieldType.empty()) parts.push_back("type: " + ScriptString(editor.FieldType));
  if (!editor.Separator.empty()) parts.push_back("separator: " + ScriptString(editor.Separator));
  // Written without quotes, so 0 arrives as a number; a text value has to bring its own quotes.
  if (!editor.UnselectedValue.empty()) parts.push_back("unselectedValue: " + editor.UnselectedValue);
  if (editor.FieldOptions.Count() > 0) {
    std::vector<std::string> options;
    for (const TFieldOption& option : editor.FieldOptions.Items) options.push_back(option.ToJavaScript());
    parts.push_back("options: [" + Joined(options) + "]");
  }
  // Keys and values both go in as script: the pair minDate and null becomes opts: {minDate: null}.
  if (!editor.Opts.empty()) {
    std::vector<std::string> pairs;
    for (const auto& [key, value] : editor.Opts) pairs.push_back(key + ": " + value);
    parts.push_back("opts: {" + Joined(pairs) + "}");
  }
  return "{ " + Joined(parts) + " }";
}

// Keeps the selection while a cell of the one selected row is being edited.
std::string UserSelectHandler() {
  // preventDefault cancels the selection change. It is reached only if the clicked row is already
  // selected and is the sole selected one; with two rows selected the length test fails and the
  // click selects as usual.
  return std::string("function(e, dt, type, cell, originalEvent){") + "if (" +
         "( (cell.node() && ($(cell.node()).hasClass(" + ScriptString(Editable) +
         ") || dt.editor().mode() === \"edit\")) || !cell.node() ) && " + "dt.row(cell.index().row).selected() && " +
         "dt.rows({selected:true}).data().toArray().length === 1" + "){" + "e.preventDefault();" + "}}";
}

}  // namespace

// Only the caption is quoted. Value 1 with caption Yes gives { value: 1, label: "Yes" }.
std::string TFieldOption::ToJavaScript() const { return "{ value: " + Value + ", label: " + ScriptString(Caption) + " }"; }

// Each key passed to NonDefault needs an entry here, or building the script throws. An option
// equal to its entry is not written, so the browser library's own default then applies; the two
// have to agree.
TDataTableInit::TDataTableInit(std::string aID) : FID(std::move(aID)) {
  FDefaultValues = {{"column.orderable", "true"}, {"column.visible", "true"}, {"deferRender", "true"},
                    {"info", "true"},             {"ordering", "true"},       {"paging", "true"},
                    {"scrollCollapse", "false"},  {"scroller", "false"},      {"searching", "true"},
                    {"serverSide", "false"},      {"search.caseinsensitive", "true"},
                    {"search.return", "false"},   {"select.toggleable", "true"}, {"destroy", "false"}};
}

const std::string& TDataTableInit::DefaultValueOf(const std::string& Key) const {
  const auto it = FDefaultValues.find(Key);
  if (it == FDefaultValues.end()) throw std::logic_error("DataTable.Init: no default value for the option " + Key);
  return it->second;
}

// Compares as text: Paging set to false gives "false" against the stored "true", so the option is
// written.
bool TDataTableInit::NonDefault(const char* key, bool value) const { return Flag(value) != DefaultValueOf(key); }

// Hidden columns get a header cell too, which keeps the number of cells equal to the number of
// entries in the columns option.
std::string TDataTableInit::ToTableTag() const {
  std::string out = "<table id=\"" + HtmlAttribute(FID) + "\" class=\"" + HtmlAttribute(TableCss) + "\"><thead><tr>";
  for (const TDataTableColumn& column : Columns) out += "<th>" + HtmlText(column.Caption) + "</th>";
  return out + "</tr></thead></table>";
}

std::string TDataTableInit::ToDataTable() const { return ToTableTag() + "<script>" + ToJavaScript() + "</script>"; }

// Declares the script constant editor that InlineEditingHandlers uses later. idSrc takes the same
// RowID as the table's rowId, so the Editor and the table identify a row by the same property.
std::string TDataTableInit::EditorBlock() const {
  std::vector<std::string> options;
  if (!Editor.Ajax.empty()) options.push_back("ajax: " + Editor.Ajax);
  if (!RowID.empty()) options.push_back("idSrc: " + ScriptString(RowID));
  std::vector<std::string> fields;
  for (const TDataTableColumn& column : Columns)
    if (column.Data != "null") fields.push_back(FieldObject(column));
  options.push_back("fields: [" + Joined(fields) + "]");
  options.push_back("table: " + ScriptString("#" + FID));
  std::string out = "const editor = new DataTable.Editor({" + Joined(options) + "});";
  if (!Editor.Listeners.empty()) out += "editor" + ListenerCalls(Editor.Listeners) + ";";
  return out;
}

// Returns the options without the enclosing braces, which ToJavaScript adds. The listeners
// parameter is also an output: a user-select handler may be appended to it.
std::string TDataTableInit::TableOptions(std::vector<TDataTableListener>& listeners) const {
  std::vector<std::string> options;
  if (!Ajax.empty()) options.push_back("ajax: " + Ajax);
  if (!RowID.empty()) options.push_back("rowId: " + ScriptString(RowID));

  std::vector<std::string> columns;
  for (const TDataTableColumn& column : Columns) {
    std::vector<std::string> parts;
    if (!column.Data.empty()) {
      // A "null" column is written as the bare script value null, which hands the whole row to the
      // renderer; in quotes it would be looked up as a property of that name. Such a column gets
      // no name either.
      if (column.Data != "null") parts.push_back("name: " + ScriptString(column.Data));
      parts.push_back("data: " + (column.Data == "null" ? std::string("null") : ScriptString(column.Data)));
    }
    parts.push_back("title: " + ScriptString(column.Caption));
    const std::string classes = ClassesOf(column);
    if (!classes.empty()) parts.push_back("className: " + ScriptString(classes));
    // An empty default content normally counts as not set; the flag lets a column write the empty
    // string on purpose.
    if (!column.DefaultContent.empty() || column.AllowEmptyDefaultContent)
      parts.push_back("defaultContent: " + ScriptString(column.DefaultContent));
    if (NonDefault("column.orderable", column.Orderable)) parts.push_back(std::string("orderable: ") + Flag(column.Orderable));
    // Without a render function the cell shows its data as text, never as markup.
    if (!column.Render.empty()) parts.push_back("render: " + column.Render);
    else if (!column.Data.empty() && column.Data != "null") parts.push_back("render: DataTable.render.text()");
    if (NonDefault("column.visible", column.Visible)) parts.push_back(std::string("visible: ") + Flag(column.Visible));
    columns.push_back("{ " + Joined(parts) + " }");
  }
  options.push_back("columns: [" + Joined(columns) + "]");

  if (NonDefault("deferRender", DeferRender)) options.push_back(std::string("deferRender: ") + Flag(DeferRender));
  if (NonDefault("destroy", InitDestroy)) options.push_back(std::string("destroy: ") + Flag(InitDestroy));
  if (!DrawCallbacks.empty()) {
    std::string body;
    // The braces give each piece its own block, so two pieces may declare the same let or const
    // name. They still share one function, so a return in one piece also skips the pieces after
    // it.
    for (const std::string& piece : DrawCallbacks) body += "{" + piece + "}";
    options.push_back("drawCallback: function(settings) {" + body + "}");
  }
  if (NonDefault("info", Info)) options.push_back(std::string("info: ") + Flag(Info));
  if (!InitCompletes.empty()) {
    std::string body;
    for (const std::string& piece : InitCompletes) body += "{" + piece + "}";
    options.push_back("initComplete: function(settings) {" + body + "}");
  }
  if (NonDefault("ordering", Ordering)) options.push_back(std::string("ordering: ") + Flag(Ordering));
  // The order option is written even without entries, because an empty list switches off the
  // library's initial sort on the first column. An ascending order on column 2 gives [ 2, "asc" ].
  std::vector<std::string> orders;
  for (const TDataTableOrder& order : Orders)
    orders.push_back("[ " + std::to_string(order.ColumnIndex) + ", " +
                     ScriptString(order.Direction == TOrderDirection::od_Ascending ? "asc" : "desc") + " ]");
  options.push_back("order: [" + Joined(orders) + "]");
  if (NonDefault("paging", Paging)) options.push_back(std::string("paging: ") + Flag(Paging));
  if (!ResponsiveType.empty() || !ResponsiveTarget.empty()) {
    std::vector<std::string> details;
    if (!ResponsiveType.empty()) details.push_back("type: " + ScriptString(ResponsiveType));
    // A number is taken as a column index and a string as a selector, so 0 stays unquoted while tr
    // becomes "tr".
    if (!ResponsiveTarget.empty())
      details.push_back("target: " + (IsWholeNumber(ResponsiveTarget) ? ResponsiveTarget : ScriptString(ResponsiveTarget)));
    options.push_back("responsive: { details: { " + Joined(details) + " } }");
  }
  if (NonDefault("searching", Searching)) options.push_back(std::string("searching: ") + Flag(Searching));
  std::vector<std::string> search;
  if (NonDefault("search.caseinsensitive", Search.CaseInsensitive))
    search.push_back(std::string("caseInsensitive: ") + Flag(Search.CaseInsensitive));
  if (NonDefault("search.return", Search.Return)) search.push_back(std::string("return: ") + Flag(Search.Return));
  if (!search.empty()) options.push_back("search: { " + Joined(search) + " }");
  std::vector<std::string> language;
  if (!SearchPlaceholder.empty()) language.push_back("searchPlaceholder: " + ScriptString(SearchPlaceholder));
  // Written even when the label is empty, so the library's built-in label does not come back. That
  // is why the language option is always present.
  language.push_back("search: " + ScriptString(SearchLabel));
  options.push_back("language: { " + Joined(language) + " }");
  if (NonDefault("serverSide", ServerSide)) options.push_back(std::string("serverSide: ") + Flag(ServerSide));
  std::vector<std::string> select;
  if (!SelectStyle.empty()) select.push_back("style: " + ScriptString(SelectStyle));
  if (!SelectSelector.empty()) select.push_back("selector: " + ScriptString(SelectSelector));
  if (NonDefault("select.toggleable", SelectToggleable)) select.push_back(std::string("toggleable: ") + Flag(SelectToggleable));
  if (!SelectSelectable.empty()) select.push_back("selectable: " + SelectSelectable);
  // Without any select setting neither the select option nor the handler that guards the selection
  // during editing is added.
  if (!select.empty()) {
    options.push_back("select: { " + Joined(select) + " }");
    if (Editor.Editing) listeners.push_back({"user-select", UserSelectHandler(), {}});
  }
  if (NonDefault("scrollCollapse", ScrollCollapse)) options.push_back(std::string("scrollCollapse: ") + Flag(ScrollCollapse));
  if (!ScrollY.empty()) options.push_back("scrollY: " + ScriptString(ScrollY));
  if (NonDefault("scroller", Scroller)) options.push_back(std::string("scroller: ") + Flag(Scroller));
  if (!Dom.empty()) options.push_back("dom: " + ScriptString(Dom));
  if (!RowCallback.empty()) options.push_back("rowCallback: " + RowCallback);
  std::vector<std::string> group;
  // Several sources give nested group levels in the order listed, for example dataSrc:
  // ["country","city"].
  if (!RowGroup.DataSrc.empty()) {
    std::vector<std::string> sources;
    for (const std::string& source : RowGroup.DataSrc) sources.push_back(ScriptString(source));
    group.push_back("dataSrc: [" + Joined(sources, ",") + "]");
  }
  if (!RowGroup.GroupClass.empty()) group.push_back("className: " + ScriptString(RowGroup.GroupClass));
  if (!RowGroup.GroupStartClass.empty()) group.push_back("startClassName: " + ScriptString(RowGroup.GroupStartClass));
  if (!RowGroup.GroupEndClass.empty()) group.push_back("endClassName: " + ScriptString(RowGroup.GroupEndClass));
  if (!RowGroup.EmptyDataGroup.empty()) group.push_back("emptyDataGroup: " + ScriptString(RowGroup.EmptyDataGroup));
  if (!group.empty()) options.push_back("rowGroup: { " + Joined(group) + " }");
  return Joined(options);
}

// The script made here uses the variables editor and table, so it must follow both declarations
// inside the same ready function. The C++ variable table below is something else: the quoted
// selector of the element.
std::string TDataTableInit::InlineEditingHandlers() const {
  // Shared by all inline calls below, so a cell edited in the table and one edited in the
  // responsive details submit in the same way.
  std::string options = "submit: \"changed\", onFieldError: function(editor, error){ alert(error.status); }";
  if (!Editor.OnBlur.empty()) options += ", onBlur: " + ScriptString(Editor.OnBlur);
  const std::string table = ScriptString("#" + FID);
  // The listener sits on the table and filters by selector, so it also serves rows drawn later.
  // Clicks with Ctrl or Shift are left to row selection.
  std::string out = "$(" + table + ").on(\"click\", " + ScriptString(std::string("tbody td.") + Editable) +
                    ", function(e){" + "if (!e.ctrlKey && !e.shiftKey){";
  // Single edits just the clicked cell; otherwise the cells of its row open together and the focus
  // goes to the input of the clicked one. The open handler has to be registered before inline is
  // called, and one makes it run a single time. The clicked cell is kept in that because this
  // differs inside the handler.
  if (Editor.Single)
    out += "editor.inline(this, {";
  else
    out += std::string("var that = this;") + "editor.one(\"open\", function() {" + "$(\"input\", that).focus();" + "});" +
           "editor.inline(table.cells(this.parentNode, \"*\").nodes(), {";
  out += options + "});" + "};" + "});";
  // Columns folded away by the responsive display appear as list items below the row, outside the
  // td cells matched above, so they need a click listener of their own. It edits only the value
  // part of the clicked item.
  if (!ResponsiveType.empty() && !ResponsiveTarget.empty())
    out += "$(" + table + ").on(\"click\", " + ScriptString(std::string("tbody ul.dtr-details li.") + Editable) +
           ", function(e){" + "if (!e.ctrlKey && !e.shiftKey){" + "editor.inline($(\"span.dtr-data\", this), {" + options +
           "});" + "};" + "});";
  return out;
}

std::string TDataTableInit::ToJavaScript() const {
  // A copy, so that the handler added by TableOptions does not pile up in the object with each
  // call.
  std::vector<TDataTableListener> listeners = Listeners;
  // The timer variable stands outside the ready function and is therefore global. With var a
  // second table on the page may declare it again, where let would fail; the tables then share it.
  std::string out = "var selectionTimer = null;$(document).ready(function(){";
  if (Editor.Editing) out += EditorBlock();
  // Has to come before the listener calls below, since it may extend the list.
  const std::string options = TableOptions(listeners);
  out += "let table = $(" + ScriptString("#" + FID) + ").DataTable({" + options + "});";
  if (!listeners.empty()) out += "table" + ListenerCalls(listeners) + ";";
  if (Editor.Editing) out += InlineEditingHandlers();
  return out + "});";
}

}  // namespace DataTable::Init

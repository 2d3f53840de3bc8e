/*
 * Writes the browser script of a table as text: column renderers, request functions, event
 * handlers and a column of action buttons. The row values are not known here, so the output is
 * script that fetches and encodes them in the browser. Escaping follows the place where a text
 * lands (script string, markup, attribute or URL), and nested places are escaped from the inside
 * out. AddColumnTo is the one that changes a table set-up; the others return text.
 */
#include "DataTable.Init.Common.h"

#include <WebEscape.h>

namespace DataTable::Init::Common {
namespace {

// "A;B" gives A and B, the empty text gives no names, and "A;" gives A and an empty name, because
// from may equal the size.
std::vector<std::string> FieldList(const std::string& fields) {
  std::vector<std::string> names;
  std::size_t from = 0;
  while (from <= fields.size() && !fields.empty()) {
    const std::size_t semicolon = fields.find(';', from);
    names.push_back(fields.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from));
    if (semicolon == std::string::npos) break;
    from = semicolon + 1;
  }
  return names;
}

// A row value URI-encoded, with ' ( ) * ! encoded too, so that it holds only characters that are
// plain text in a quoted script string and in an HTML attribute.
std::string EncodedRowValue(const std::string& field) {
  // encodeURIComponent leaves these characters alone, and an apostrophe would end the quoted
  // string in a button's onclick: O'Neil becomes O%27Neil.
  return "encodeURIComponent(data[" + ScriptString(field) +
         "]).replace(/['()*!]/g, function(c){ return \"%\" + c.charCodeAt(0).toString(16).toUpperCase(); })";
}

// A script expression concatenating markup known on the server with values known in the browser.
class TScriptConcat {
public:
  // Markup is gathered until an expression or the end comes, so neighbouring pieces share one
  // literal: Markup("<b>"), Expr("x"), Markup("</b>") gives "<b>" + x + "</b>".
  TScriptConcat& Markup(const std::string& html) {
    FPending += html;
    return *this;
  }
  TScriptConcat& Expr(const std::string& expr) {
    Flush();
    FParts.push_back(expr);
    return *this;
  }
  std::string Text() {
    Flush();
    std::string out;
    for (std::size_t i = 0; i < FParts.size(); ++i) out += (i ? " + " : "") + FParts[i];
    // With no parts the result is an empty string literal, so it still stands as an operand in a
    // larger expression.
    return out.empty() ? "\"\"" : out;
  }

private:
  void Flush() {
    if (!FPending.empty()) FParts.push_back(ScriptString(FPending));
    FPending.clear();
  }
  std::string FPending;
  std::vector<std::string> FParts;
};

// Only the display type gets markup; sorting and filtering work on the raw value. Both arguments
// are inserted as HTML, so their texts must be escaped beforehand.
std::string DisplayChoice(const std::string& whenTrue, const std::string& whenFalse) {
  return "(data, type, row) => (type === \"display\") ? (data ? " + ScriptString(whenTrue) + " : " +
         ScriptString(whenFalse) + ") : data";
}

std::string BadgeHtml(const TBadge& badge) {
  if (badge.Caption.empty()) return {};
  return "<label class=\"badge " + HtmlAttribute(badge.ColorCss) + "\">" + HtmlText(badge.Caption) + "</label>";
}

const char* const QuerySeparator = " + \"&\" + ";

}  // namespace

std::string TColumnRenderBadge::ToJavaScript() const { return DisplayChoice(BadgeHtml(TrueBadge), BadgeHtml(FalseBadge)); }

std::string TColumnRenderCheckbox::ToJavaScript() const {
  return DisplayChoice("<i class=\"uil-check-square\"></i>", "<i class=\"uil-square\"></i>");
}

std::string TColumnRenderAddress::ToJavaScript() const {
  std::string out = "function(data, type, row) {let A = [];let S;";
  // The fields are read from data, so the column must be bound to the whole row. Empty parts are
  // skipped and leave no double spaces.
  for (const std::string& field : AddressFields) out += "S = data[" + ScriptString(field) + "];if (S) {A.push(S)}";
  // Shown as text: the parts are the row's data, not markup.
  return out + "S = A.join(\" \");return (type === \"display\") ? S.replace(/[&<>\"']/g, function(c){ return \"&#\" + "
               "c.charCodeAt(0) + \";\"; }) : S;}";
}

std::string TColumnRenderImage::ToJavaScript() const {
  // The leading quote closes the src attribute opened in the script below. A value with characters
  // outside the base64 set, such as a quote or a space, shows no image and so cannot end that
  // attribute early.
  const std::string tagEnd = "\" class=\"" + HtmlAttribute(Css) + "\" style=\"max-width: " + HtmlAttribute(Size) +
                             ";max-height: " + HtmlAttribute(Size) + ";object-fit:cover;\" />";
  return "(data, type, row) =>"
         "    (type === \"display\") ? ((typeof data === \"string\" && /^[A-Za-z0-9+\\/]+={0,2}$/.test(data)) ? " +
         ScriptString("<img src=\"data:image/jpeg;base64,") + " + data + " + ScriptString(tagEnd) + " : \"\") :" +
         "    (data || \"\")";
}

std::string TDataTableAjax::ToJavaScript() const {
  // AfterLoad goes in as code, not as a string, so it must consist of complete statements that can
  // stand before the return.
  return "function(data, callback, settings){ajaxCall(" + ScriptString(CallbackName) +
         ", {datatable: JSON.stringify(data)}, false, function(response){callback(JSON.parse(response));" + AfterLoad +
         "return true;});}";
}

std::string TDataTableEditorAjax::ToJavaScript() const {
  return "function(method, url, data, success, error){ajaxCall(" + ScriptString(CallbackName) +
         ", { payload: JSON.stringify(data) }, false, function(response){success(JSON.parse(response));return true;});}";
}

std::string TDrawCallbackSummary::ToJavaScript() const {
  std::vector<std::string> parts;
  // A sum over PRICE gives "PRICE=" + api.column("PRICE:name").data().sum(). The column is found
  // by its name, so it needs one, and sum() is a DataTables plug-in that the page must load. Other
  // summary types are left out.
  for (const TDataTableSummary& summary : Summaries) {
    std::string expr;
    if (summary.SummaryType == TDataTableSummary::TDataTableSummaryType::dt_Sum)
      expr = "api.column(" + ScriptString(summary.ParamField + ":name") + ").data().sum()";
    else if (summary.SummaryType == TDataTableSummary::TDataTableSummaryType::dt_Count)
      expr = "api.rows().count()";
    else
      continue;
    parts.push_back(ScriptString(UrlComponent(summary.ParamField) + "=") + " + " + expr);
  }
  // With nothing to report there is no script, hence no request on each draw.
  if (parts.empty()) return {};
  std::string out = "let api = this.api();$(document).ready(function () {ajaxCall(" + ScriptString(CallbackName) + ", ";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? QuerySeparator : "") + parts[i];
  return out + ");});";
}

std::string TRowClickHandler::ToJavaScript() const {
  std::string params;
  // "ID;NAME" gives "ID=" + encodeURIComponent(data["ID"]) + "&" + "NAME=" +
  // encodeURIComponent(data["NAME"]).
  const std::vector<std::string> fields = FieldList(ParamsField);
  for (std::size_t i = 0; i < fields.size(); ++i)
    params += (i ? QuerySeparator : "") + ScriptString(UrlComponent(fields[i]) + "=") + " + encodeURIComponent(data[" +
              ScriptString(fields[i]) + "])";
  // An argument must stand between the two commas of the call, or the script would not parse.
  if (params.empty()) params = "\"\"";
  // Clicks on the expand control or inside the dtr-action cells of AddColumnTo are left to those
  // elements. The page must have a variable named table; where it has no row data for the click,
  // no call is made.
  return "function(e){if (e.target.classList.contains(\"dtr-control\") || $(e.target).closest(\".dtr-action\").length) {"
         "return;}e.preventDefault();var data = table.row(this).data();if (data !== undefined) {ajaxCall(" +
         ScriptString(CallbackName) + ", " + params + ", true);}}";
}

// Each event restarts a 100 ms timer, so a burst of selections sends one call with the final set;
// selectionTimer must be declared by the page. Keys are encoded before they are joined, so a comma
// within a key becomes %2C and does not split it.
std::string TSelectHandler::ToJavaScript() const {
  return "function(e, dt, type, indexes){if (dt !== undefined){clearTimeout(selectionTimer);"
         "selectionTimer = setTimeout(function() {let arr = dt.rows({selected:true}).data().pluck(" +
         ScriptString(KeyField) + ").toArray().map(function(k){ return encodeURIComponent(k); }).join(\",\");ajaxCall(" +
         ScriptString(CallbackName) + ", " + ScriptString("&" + UrlComponent(KeyField) + "=") + " + arr);}, 100);}}";
}

// These statements need settings and this as DataTables passes them to its init callback. A
// tooltip is shown only where the cell's text is wider than its content box; otherwise the
// attributes and the tooltip are removed, so that none lingers after a column is widened.
// Scrolling hides open ones.
std::string NewInitCompleteTooltip() {
  return "$(settings.nScrollBody).on(\"scroll\", function() {"
         "$(\"[data-bs-toggle=\\\"tooltip\\\"]\").tooltip(\"hide\");"
         "});"
         "this.on(\"mouseenter\", \"td.dtr-ellipsis\", function() {"
         "let element = $(this);"
         "let S = element.text();"
         "if (!S && element.attr(\"data-bs-title\")) {"
         "return;}"
         "let contentWidth = Math.round(parseFloat(getComputedStyle(this).width));"
         "let textWidth = this.scrollWidth;"
         "if (contentWidth < textWidth) {"
         "element.attr(\"data-bs-toggle\", \"tooltip\");"
         "element.attr(\"data-bs-placement\", \"bottom\");"
         "element.attr(\"data-bs-title\", S);"
         "element.tooltip(\"show\");"
         "} else {"
         "element.removeAttr(\"data-bs-toggle\");"
         "element.removeAttr(\"data-bs-placement\");"
         "element.removeAttr(\"data-bs-title\");"
         "element.tooltip(\"dispose\");"
         "}});";
}

void TDataTableActionColumn::AddColumnTo(TDataTableInit& aTableInit) const {
  // Without actions the table gets neither the column nor the listener.
  if (FActions.empty()) return;
  bool boxed = false;
  std::vector<std::string> buttons;
  for (const auto& action : FActions) {
    // The onclick code: constant parts are script literals escaped for the attribute; row values
    // are encoded so they need no escaping in either.
    TScriptConcat button;
    button.Markup("<button type=\"button\" class=\"" + HtmlAttribute(action->Css) + "\" onclick=\"");
    // The call ends inside an open single-quoted string that the field loop fills. Fields ID;NAME
    // with the values 7 and O'Neil produce 'ID=7&NAME=O%27Neil' once the browser has decoded the
    // attribute.
    std::string call = "ajaxCall(" + ScriptString(action->CallbackName) + ", '";
    if (action->Confirmation)
      call = "Swal.fire({title: " + ScriptString(action->ConfirmationTitle) + ", text: " +
             ScriptString(action->ConfirmationText) +
             ", icon: 'warning', showCancelButton: true}).then((result) => {if (result.isConfirmed) {" + call;
    button.Markup(HtmlAttribute(call));
    const std::vector<std::string> fields = FieldList(action->ParamsField);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      button.Markup(HtmlAttribute((i ? "&" : "") + UrlComponent(fields[i]) + "="));
      button.Expr(EncodedRowValue(fields[i]));
    }
    // Closes in reverse order what was opened: the string and the ajaxCall, then, with a
    // confirmation, the if block, the arrow function and the then call.
    button.Markup(HtmlAttribute(action->Confirmation ? "', true)}})" : "', true)"));
    button.Markup("\">");
    if (!action->WebFontClass.empty()) button.Markup("<i class=\"" + HtmlAttribute(action->WebFontClass) + "\"></i> ");
    button.Markup(HtmlText(action->Caption) + "</button>");
    std::string text = button.Text();
    if (!action->VisibleWhenField.empty()) {
      // The outer parentheses keep the condition to this button; without them the + of the next
      // button would join the last branch.
      text = "((row[" + ScriptString(action->VisibleWhenField) + "]) ? " + text + " : \"\")";
      // When a button can be hidden, a box with a minimum height keeps rows without buttons from
      // shrinking.
      boxed = true;
    }
    buttons.push_back(text);
  }
  std::string joined;
  for (std::size_t i = 0; i < buttons.size(); ++i) joined += (i ? " + " : "") + buttons[i];
  if (boxed) joined = ScriptString("<div style=\"min-height:32px;\">") + " + " + joined + " + " + ScriptString("</div>");

  TDataTableColumn column;
  // The buttons read their values as data[field], which needs the whole row; DataTables passes it
  // to the renderer for a null data source.
  column.Data = "null";
  column.ColumnClass = "dtr-action";
  // Outer spaces are trimmed: "  a b " adds " a b", and a text of blanks adds nothing.
  const std::size_t first = ColumnClass.find_first_not_of(' ');
  if (first != std::string::npos) column.ColumnClass += " " + ColumnClass.substr(first, ColumnClass.find_last_not_of(' ') - first + 1);
  column.Orderable = false;
  column.Render = "(data, type, row) => (type === \"display\") ? " + joined + " : data";
  aTableInit.Columns.push_back(std::move(column));
  // The listener marks the table with dtr-action-start while its container overflows sideways. The
  // ID is read now, so it must be final before this call.
  aTableInit.Listeners.push_back(
      {"column-sizing.dt",
       "function (e, settings) {let tb = document.querySelector(" + ScriptString("#" + aTableInit.ID()) +
           ");if (tb.parentElement.scrollWidth == tb.parentElement.clientWidth){tb.classList.remove(\"dtr-action-start\");"
           "} else {tb.classList.add(\"dtr-action-start\");}}",
       {}});
}

}  // namespace DataTable::Init::Common

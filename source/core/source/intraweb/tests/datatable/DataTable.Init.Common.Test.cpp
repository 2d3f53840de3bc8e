/*
 * Checks the JavaScript that the common DataTables helpers generate for renderers, handlers,
 * summaries and action columns. The text is compared with expected fragments, parsed to prove that
 * it is valid script, and for the action and address renderers also run in Node with hostile row
 * values. The recurring concern is nested escaping: a value may sit in HTML, inside a JavaScript
 * string, inside an attribute that holds code again.
 */
#include "DataTable.Init.Common.h"

#include "ScriptCheck.h"

#include <gtest/gtest.h>

using namespace DataTable::Init;
using namespace DataTable::Init::Common;

TEST(DataTableCommon, RenderersAndHandlersAreValidScript) {
  using TType = TDataTableSummary::TDataTableSummaryType;
  struct TCase { const char* Name; std::string Expr; const char* Want; };
  const TCase Cases[] = {
      {"badge", TColumnRenderBadge({"Yes", "bg-success"}, {"", "bg-danger"}),
       "(data, type, row) => (type === \"display\") ? (data ? \"\\u003Clabel class=\\\"badge bg-success\\\"\\u003EYes"
       "\\u003C/label\\u003E\" : \"\") : data"},
      {"badge escaped", TColumnRenderBadge({"<b>\"", "x\" y"}, {}), R"(class=\"badge x\u0026quot; y\"\u003E\u0026lt;b\u0026gt;\")"},
      {"checkbox", TColumnRenderCheckbox(), "uil-check-square"},
      {"address", TColumnRenderAddress{{"line1", "line\"2", "city"}}, "S = data[\"line\\\"2\"];if (S) {A.push(S)}"},
      {"image", TColumnRenderImage{"64px", "rounded\""}, R"(class=\"rounded\u0026quot;\")"},
      {"ajax", TDataTableAjax{"reload();", "cb\"1"}, "ajaxCall(\"cb\\\"1\", {datatable: JSON.stringify(data)}, false, "},
      {"editor ajax", TDataTableEditorAjax{"edit"}, "ajaxCall(\"edit\", { payload: JSON.stringify(data) }, false, "},
      {"row click", TRowClickHandler{"open", "code;name"},
       "ajaxCall(\"open\", \"code=\" + encodeURIComponent(data[\"code\"]) + \"&\" + \"name=\" + "
       "encodeURIComponent(data[\"name\"]), true);"},
      {"select", TSelectHandler{"picked", "id"}, ".pluck(\"id\").toArray().map(function(k){ return encodeURIComponent(k); })"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_NE(c.Expr.find(c.Want), std::string::npos) << c.Expr;
    // Placing the text after "var f =" also proves that it is a single expression, as the table
    // options need.
    EXPECT_TRUE(ParsesAsScript("var table, selectionTimer; var f = " + c.Expr + ";"));
  }

  // With no column to sum or count there is nothing to send, so the script is empty.
  EXPECT_EQ(TDrawCallbackSummary("sums", {{"a", TType::dt_None}}).ToJavaScript(), "");
  // The dt_None column x is left out without leaving a stray "&". A sum reads the named column,
  // while a count takes the number of rows.
  const std::string summary = TDrawCallbackSummary("sums", {{"total", TType::dt_Sum}, {"x", TType::dt_None}, {"n", TType::dt_Count}});
  EXPECT_EQ(summary,
            "let api = this.api();$(document).ready(function () {ajaxCall(\"sums\", \"total=\" + "
            "api.column(\"total:name\").data().sum() + \"&\" + \"n=\" + api.rows().count());});");
  EXPECT_TRUE(ParsesAsScript("function f(settings) {" + summary + "}"));
  EXPECT_TRUE(ParsesAsScript("function f(settings) {" + NewInitCompleteTooltip() + "}"));
}

TEST(DataTableCommon, ActionColumnKeepsRowValuesOutOfTheCode) {
  TDataTableInit init("tb");
  // A column without actions must add neither a column nor a listener.
  TDataTableActionColumn none;
  none.AddColumnTo(init);
  EXPECT_TRUE(init.Columns.empty());
  EXPECT_TRUE(init.Listeners.empty());

  TDataTableActionColumn actions;
  // The blanks around the class are trimmed, and it is appended to the fixed "dtr-action" class.
  actions.ColumnClass = " narrow ";
  TDataTableAction& remove = actions.Add();
  remove.CallbackName = "remove";
  remove.Caption = "Delete <now>";
  remove.Css = "btn\" x";
  // The semicolon separates field names; each becomes a name=value pair in the callback's
  // parameters.
  remove.ParamsField = "code;name";
  remove.Confirmation = true;
  remove.ConfirmationTitle = "Delete 'it'?";
  remove.ConfirmationText = "Really \"delete\"?";
  remove.WebFontClass = "fa fa-trash";
  TDataTableAction& open = actions.Add();
  open.CallbackName = "open";
  open.ParamsField = "code";
  // Only this button depends on the row: it is wrapped in a test of row["active"], with an empty
  // string otherwise.
  open.VisibleWhenField = "active";
  actions.AddColumnTo(init);

  ASSERT_EQ(init.Columns.size(), 1u);
  const TDataTableColumn& column = init.Columns[0];
  // With null as its data, DataTables passes the whole row to the renderer, which is why
  // data["code"] works there.
  EXPECT_EQ(column.Data, "null");
  EXPECT_EQ(column.ColumnClass, "dtr-action narrow");
  EXPECT_FALSE(column.Orderable);
  ASSERT_EQ(init.Listeners.size(), 1u);
  EXPECT_EQ(init.Listeners[0].Event, "column-sizing.dt");
  EXPECT_EQ(column.Render, R"js((data, type, row) => (type === "display") ? "\u003Cdiv style=\"min-height:32px;\"\u003E" + "\u003Cbutton type=\"button\" class=\"btn\u0026quot; x\" onclick=\"Swal.fire({title: \u0026quot;Delete \\u0027it\\u0027?\u0026quot;, text: \u0026quot;Really \\\u0026quot;delete\\\u0026quot;?\u0026quot;, icon: \u0026#39;warning\u0026#39;, showCancelButton: true}).then((result) =\u0026gt; {if (result.isConfirmed) {ajaxCall(\u0026quot;remove\u0026quot;, \u0026#39;code=" + encodeURIComponent(data["code"]).replace(/['()*!]/g, function(c){ return "%" + c.charCodeAt(0).toString(16).toUpperCase(); }) + "\u0026amp;name=" + encodeURIComponent(data["name"]).replace(/['()*!]/g, function(c){ return "%" + c.charCodeAt(0).toString(16).toUpperCase(); }) + "\u0026#39;, true)}})\"\u003E\u003Ci class=\"fa fa-trash\"\u003E\u003C/i\u003E Delete \u0026lt;now\u0026gt;\u003C/button\u003E" + ((row["active"]) ? "\u003Cbutton type=\"button\" class=\"\" onclick=\"ajaxCall(\u0026quot;open\u0026quot;, \u0026#39;code=" + encodeURIComponent(data["code"]).replace(/['()*!]/g, function(c){ return "%" + c.charCodeAt(0).toString(16).toUpperCase(); }) + "\u0026#39;, true)\"\u003E\u003C/button\u003E" : "") + "\u003C/div\u003E" : data)js");
  EXPECT_TRUE(ParsesAsScript("var f = " + column.Render + ";"));
  EXPECT_TRUE(ParsesAsScript(init.ToJavaScript()));
}

// Hostile row values stay URI-encoded inside the onclick code; page texts stay escaped.
TEST(DataTableCommon, ActionButtonsCarryRowValuesEncoded) {
  TDataTableInit init("tb");
  TDataTableActionColumn actions;
  TDataTableAction& open = actions.Add();
  open.CallbackName = "open";
  open.Caption = "<b>";
  open.ParamsField = "code;name";
  actions.AddColumnTo(init);
  // Runs the renderer instead of comparing its source. The row is passed as data too, as
  // DataTables does for this column.
  const std::string html = NodeOutput("var f = " + init.Columns[0].Render +
                                      ";var row = {code: \"x'-alert(1)-'\", name: \"</script><img src=x onerror=y>${x}\"};"
                                      "console.log(f(row, 'display', row));");
  // The code x'-alert(1)-' comes out as x%27-alert%281%29-%27, so no quote or bracket from the row
  // reaches the onclick code.
  EXPECT_EQ(html,
            "<button type=\"button\" class=\"\" onclick=\"ajaxCall(&quot;open&quot;, &#39;code=x%27-alert%281%29-%27"
            "&amp;name=%3C%2Fscript%3E%3Cimg%20src%3Dx%20onerror%3Dy%3E%24%7Bx%7D&#39;, true)\">&lt;b&gt;</button>\n");

  const std::string address = NodeOutput("var f = " + TColumnRenderAddress{{"a", "b", "c"}}.ToJavaScript() +
                                         ";console.log(f({a: '<img src=x>', b: '', c: 'Town'}, 'display'));");
  // The empty part b is skipped, leaving one space between the other two, and the markup in a is
  // shown as text.
  EXPECT_EQ(address, "&#60;img src=x&#62; Town\n");
}

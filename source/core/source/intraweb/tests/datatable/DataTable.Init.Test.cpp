/*
 * Fills TDataTableInit objects, turns them into table markup and JavaScript, and compares the text
 * with what is expected. The first test pins the whole script of a table with no options set; the
 * later ones mostly look for fragments in a longer script. A matching fragment does not show that
 * the brackets around it balance, so ParsesAsScript also hands the scripts to node, which
 * therefore has to be present where the tests run.
 */
#include "DataTable.Init.h"

#include "ScriptCheck.h"

#include <gtest/gtest.h>

#include <functional>

using namespace DataTable;
using namespace DataTable::Init;

TEST(DataTableInit, PlainTableGivesTheShortScript) {
  const TDataTableInit init("tb");
  EXPECT_EQ(init.ToJavaScript(),
            "var selectionTimer = null;$(document).ready(function(){"
            "let table = $(\"#tb\").DataTable({columns: [], order: [], "
            "language: { searchPlaceholder: \"Search\", search: \"\" }});});");
  EXPECT_EQ(init.ToDataTable(), init.ToTableTag() + "<script>" + init.ToJavaScript() + "</script>");
  EXPECT_THROW(init.DefaultValueOf("pageLength"), std::logic_error);
  EXPECT_TRUE(ParsesAsScript(init.ToJavaScript()));
}

TEST(DataTableInit, OptionsAndColumns) {
  struct TCase {
    const char* Name;
    std::function<void(TDataTableInit&)> Setup;
    const char* Want;
  };
  // Some fragments take in a neighbouring option to prove an absence: "order: [], language" shows
  // that paging is not written while it holds its default, even after it was set to false and
  // back. Designated initializers must name the fields in their declaration order, or the table
  // does not compile.
  const TCase Cases[] = {
      {"paging off", [](TDataTableInit& t) { t.Paging = false; }, "order: [], paging: false, language"},
      {"paging back on", [](TDataTableInit& t) { t.Paging = false; t.Paging = true; }, "order: [], language"},
      {"fresh order", [](TDataTableInit& t) { t.Orders.emplace_back(); }, "order: [[ -1, \"desc\" ]]"},
      {"numeric target", [](TDataTableInit& t) { t.ResponsiveTarget = "1"; }, "responsive: { details: { target: 1 } }"},
      {"selector target", [](TDataTableInit& t) { t.ResponsiveType = "column"; t.ResponsiveTarget = "tr"; },
       "responsive: { details: { type: \"column\", target: \"tr\" } }"},
      {"row group", [](TDataTableInit& t) { t.RowGroup.DataSrc = {"group", "sub"}; t.RowGroup.GroupClass = "g"; },
       "rowGroup: { dataSrc: [\"group\",\"sub\"], className: \"g\" }"},
      {"whole-row column", [](TDataTableInit& t) { t.Columns.push_back({.Data = "null"}); },
       "columns: [{ data: null, title: \"\" }]"},
      {"readonly column keeps its class",
       [](TDataTableInit& t) { t.Columns.push_back({.ColumnClass = "x", .Data = "code", .Editor = {.FieldType = "readonly"}}); },
       "{ name: \"code\", data: \"code\", title: \"\", className: \"x\", render: DataTable.render.text() }"},
      {"other columns become editable",
       [](TDataTableInit& t) { t.Columns.push_back({.Caption = "Code", .ColumnClass = "x", .Data = "code", .Render = "r", .Visible = false}); },
       "{ name: \"code\", data: \"code\", title: \"Code\", className: \"x editable\", render: r, visible: false }"},
      {"search and select",
       [](TDataTableInit& t) { t.Search.Return = true; t.SelectStyle = "os"; t.SelectToggleable = false; },
       "search: { return: true }, language: { searchPlaceholder: \"Search\", search: \"\" }, select: { style: \"os\", toggleable: false }"},
      {"callbacks", [](TDataTableInit& t) { t.DrawCallbacks = {"a();", "b();"}; t.ServerSide = true; t.Ajax = "f"; },
       "ajax: f, columns: [], drawCallback: function(settings) {{a();}{b();}}"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A fresh object for each case keeps the options of one case out of the next script.
    TDataTableInit init("tb");
    c.Setup(init);
    const std::string script = init.ToJavaScript();
    EXPECT_NE(script.find(c.Want), std::string::npos) << script;
    EXPECT_TRUE(ParsesAsScript(script));
  }
}

// Texts set by the page cannot leave their string literal or element.
TEST(DataTableInit, TextsAreEscapedForTheirContext) {
  TDataTableInit init("t\"b");
  init.TableCss = "a\" onmouseover=\"x";
  init.Columns.push_back({.Caption = "Say \"hi\" </script>", .Data = "co'de"});
  init.RowID = "id\"";
  init.Dom = "<'row'>";
  init.ScrollY = "50vh\"";
  init.RowGroup.DataSrc = {"g\"", "s"};
  init.Listeners.push_back({"click\"", "function(){}", "td\""});
  init.Editor.Editing = true;
  init.Editor.OnBlur = "submit\"";
  init.Columns[0].Editor.FieldOptions.Add("1", "One \"1\"");
  // A double quote would end an attribute value, so it is encoded there; in the text of the th
  // element it may stay, and only the angle brackets are encoded.
  EXPECT_EQ(init.ToTableTag(),
            "<table id=\"t&quot;b\" class=\"a&quot; onmouseover=&quot;x\"><thead><tr>"
            "<th>Say \"hi\" &lt;/script&gt;</th></tr></thead></table>");
  const std::string script = init.ToJavaScript();
  EXPECT_NE(script.find("title: \"Say \\\"hi\\\" \\u003C/script\\u003E\""), std::string::npos) << script;
  EXPECT_NE(script.find("label: \"Say \\\"hi\\\" \\u003C/script\\u003E:\", name: \"co\\u0027de\""), std::string::npos);
  // The option value "1" comes out as a bare number, its label as an escaped string.
  EXPECT_NE(script.find("options: [{ value: 1, label: \"One \\\"1\\\"\" }]"), std::string::npos);
  // An HTML parser ends a script element at the first closing tag, even in the middle of a
  // JavaScript string, so none may appear anywhere in the script.
  EXPECT_EQ(script.find("</script"), std::string::npos);
  EXPECT_TRUE(ParsesAsScript(script));
}

TEST(DataTableInit, EditingScriptIsTheSameOnEveryCall) {
  TDataTableInit init("tb");
  init.Editor.Editing = true;
  init.Editor.Ajax = "editorAjax";
  init.RowID = "code";
  init.SelectStyle = "single";
  init.ResponsiveType = "column";
  init.ResponsiveTarget = "0";
  init.Columns.push_back({.Caption = "Code", .Data = "code"});
  // The column whose data is "null" has no field to edit, so the fields list expected below holds
  // "code" alone.
  init.Columns.push_back({.Data = "null"});
  const std::string first = init.ToJavaScript();
  EXPECT_EQ(init.ToJavaScript(), first);
  EXPECT_NE(first.find("const editor = new DataTable.Editor({ajax: editorAjax, idSrc: \"code\", "
                       "fields: [{ label: \"Code:\", name: \"code\" }], table: \"#tb\"});"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("table.on(\"user-select\", function(e, dt, type, cell, originalEvent){"), std::string::npos);
  EXPECT_NE(first.find("tbody ul.dtr-details li.editable"), std::string::npos);
  // The script adds listeners that were not set here. Generating it must leave columns and
  // listeners as they were, or a second call would add to them again and give another script.
  EXPECT_EQ(init.Columns[0].ColumnClass, "");
  EXPECT_TRUE(init.Listeners.empty());
  EXPECT_TRUE(ParsesAsScript(first));
}

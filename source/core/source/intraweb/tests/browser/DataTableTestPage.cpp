/*
 * Table markup is generated when the layout meets a tag it does not know, and the rows are fetched
 * afterwards through named callbacks. Items answers one request of the server-side table, while
 * AllItems feeds both TBLMORE and TBLSCROLL. FCalls and FReceived collect what the callbacks saw,
 * and State returns them as JSON. Database must be set before a page is created, because the
 * constructor dereferences it. The editable table works on its own in-memory rows and registers
 * its callbacks while its markup is built.
 */
#include "DataTableTestPage.h"

#include <DataTable.Editor.DB.h>
#include <DataTable.Editor.Files.h>
#include <DataTable.Init.Common.h>
#include <DataTable.Params.h>
#include <Framework.Connection.h>
#include <Framework.SQL.h>

#include <nlohmann/json.hpp>

using namespace DataTable;
using namespace DataTable::Init;
using namespace DataTable::Init::Common;

const Framework::TDBConnection* TDataTableTestPage::Database = nullptr;

namespace {

// Builds a fresh clause on each call, so nothing added to one result can carry over into another.
std::shared_ptr<Framework::TSQLSelectClause> ItemRows() {
  auto select = std::make_shared<Framework::TSQLSelectClause>();
  for (const char* column : {"A.ID", "A.CODE", "A.NAME", "A.QTY", "A.ACTIVE", "A.LINE1", "A.LINE2", "A.CITY", "A.PHOTO", "A.FLAG"})
    select->AddColumn(column);
  select->AddFrom(std::make_shared<Framework::TSQLTableClause>("DTITEMS", "A"));
  select->AddOrderBy(Framework::Column("A.ID"));
  return select;
}

// Must select from the same table as ItemRows, or the totals would not match the rows; with the
// host's data it counts 40 + 4 = 44.
std::shared_ptr<Framework::TSQLSelectClause> ItemCount() {
  auto select = std::make_shared<Framework::TSQLSelectClause>();
  select->AddColumn(std::make_shared<Framework::TSQLCountAll>());
  select->AddFrom(std::make_shared<Framework::TSQLTableClause>("DTITEMS", "A"));
  return select;
}

// The reference points into table.Columns. Finish with it before adding the next column, since a
// growing container may move its elements.
TDataTableColumn& AddColumn(TDataTableInit& table, const char* data, const char* caption) {
  TDataTableColumn& column = table.Columns.emplace_back();
  column.Data = data;
  column.Caption = caption;
  return column;
}

}  // namespace

TDataTableTestPage::TDataTableTestPage(TWebComponent* owner) : TIWAppForm(owner) {
  Title = "Kassora data tables";
  ContentFiles.push_back("1.0.0/css/bootstrap.min.css");
  TIWAppLib lib(*this);
  FItems = std::make_unique<DB::TDBDataTable>(*Database, ItemRows, ItemCount);
  FMore = std::make_unique<DB::TDBDataTable>(*Database, ItemRows, ItemCount);

  // The server-side table: the request as the table sent it.
  RegisterCallBack("Items", [this](const TIWParams& p) {
    // Counted before the parameters are parsed, so a request that fails to parse is still seen.
    ++FCalls["Items"];
    Params::TDataTableParams params;
    params.Load(p.Value("datatable"));
    CallbackResponse = FItems->GetData(params);
  });
  // The client-side tables: every row at once.
  RegisterCallBack("AllItems", [this](const TIWParams&) {
    ++FCalls["AllItems"];
    Params::TDataTableParams params;
    // In DataTables a length of -1 stands for all rows, which a table that pages and sorts in the
    // browser needs.
    params.SetLength(-1);
    CallbackResponse = FMore->GetData(params);
  });
  // The lambda keeps the name as a pointer, which stays valid after the loop because it refers to
  // a string literal.
  for (const char* name : {"Open", "Delete", "Sums", "Selected", "RowClick"})
    RegisterCallBack(name, [this, name](const TIWParams& p) { Record(name, p); });
  RegisterCallBack("State", [this](const TIWParams&) {
    nlohmann::ordered_json state = {{"loads", FItems->LoadCount()}, {"calls", FCalls}};
    for (const auto& [name, pairs] : FReceived) {
      nlohmann::ordered_json& received = state["received"][name];
      // The entry starts as null, so push_back turns it into an array of [key, value] pairs that
      // keeps order and repeated names. A callback recorded without parameters stays null.
      for (const auto& [key, value] : pairs) received.push_back({key, value});
    }
    CallbackResponse = state.dump();
  });

  FLayout.HTML = {
      "<div class=\"container-fluid py-3\">",
      "<h1 class=\"h4\">Items</h1>{%TBLITEMS%}",
      "<h2 class=\"h5 mt-4\">By city</h2>{%TBLMORE%}",
      "<h2 class=\"h5 mt-4\">Scrolling</h2>{%TBLSCROLL%}",
      "{%TBLEDIT%}",
      "</div>",
  };
  // No controls exist under these names, so their tags arrive here and the returned string takes
  // their place. Any other unknown tag yields nothing.
  FLayout.OnUnknownTag = [this](const std::string& tag) {
    if (tag == "TBLITEMS") return ItemsTable();
    if (tag == "TBLMORE") return MoreTable();
    if (tag == "TBLSCROLL") {
      TDataTableInit table("TBLSCROLL");
      table.Ajax = TDataTableAjax{"", "AllItems"};
      AddColumn(table, "code", "Code");
      AddColumn(table, "name", "Name");
      table.Scroller = true;
      table.ScrollY = "160px";
      table.ScrollCollapse = true;
      table.Info = false;
      table.Ordering = false;
      table.Searching = false;
      table.SearchPlaceholder.clear();
      return table.ToDataTable();
    }
    if (tag == "TBLEDIT") return EditorTable();
    return std::string();
  };
  LayoutMgr = &FLayout;
}

TDataTableTestPage::~TDataTableTestPage() = default;

TLibAttributes TDataTableTestPage::LibAttributes() const {
  return {&Lib<Lib_jQuery>(),   &Lib<Lib_DataTables>(), &Lib<Lib_DataTablesEditor>(), &Lib<Lib_Bootstrap>(),
          &Lib<Lib_Unicons>(),  &Lib<Lib_SweetAlert2>()};
}

// Counts every call but keeps only the latest parameters: after two clicks on Open the count is 2
// and the pairs are those of the second.
void TDataTableTestPage::Record(const std::string& callback, const TIWParams& params) {
  ++FCalls[callback];
  FReceived[callback] = params.Pairs();
}

std::string TDataTableTestPage::ItemsTable() {
  TDataTableInit table("TBLITEMS");
  table.TableCss = "table table-sm w-100";
  table.ServerSide = true;
  // The script keeps a count in the browser that can be set against the server's count for Items.
  table.Ajax = TDataTableAjax{"window.itemsDraws = (window.itemsDraws || 0) + 1;", "Items"};
  // Hidden but still part of the row data, since Delete sends the id. It also still occupies
  // column index 0.
  AddColumn(table, "id", "ID").Visible = false;
  AddColumn(table, "code", "Code");
  AddColumn(table, "name", "Name \"as sold\"");
  AddColumn(table, "qty", "Qty").ColumnClass = "text-end";
  AddColumn(table, "active", "Active").Render = TColumnRenderBadge({"Yes", "bg-success"}, {"", ""});
  // Has no field of its own: the renderer combines line1, line2 and city from the row, so there is
  // no single column to order by.
  TDataTableColumn& address = AddColumn(table, "null", "Address");
  address.Render = TColumnRenderAddress{{"line1", "line2", "city"}};
  address.Orderable = false;
  AddColumn(table, "photo", "Photo").Render = TColumnRenderImage{"32px", "rounded"};
  AddColumn(table, "flag", "Flag").Render = TColumnRenderCheckbox{};
  // Index 1 is the code column, because the hidden id column counts as 0.
  table.Orders.push_back({1, TOrderDirection::od_Ascending});
  table.DeferRender = false;
  table.ResponsiveType = "inline";
  table.ResponsiveTarget = "tr";
  table.SelectStyle = "multi";
  table.SelectSelector = "td:not(.dtr-action)";
  // Selecting and deselecting share one handler, so Selected records whichever change came last.
  table.Listeners.push_back({"select.dt deselect.dt", TSelectHandler{"Selected", "code"}, ""});
  table.DrawCallbacks.push_back(TDrawCallbackSummary{
      "Sums", {{"qty", TDataTableSummary::TDataTableSummaryType::dt_Sum},
               {"code", TDataTableSummary::TDataTableSummaryType::dt_Count},
               {"name", TDataTableSummary::TDataTableSummaryType::dt_None}}});
  table.InitCompletes.push_back(NewInitCompleteTooltip());
  table.SearchLabel = "Find:";
  table.SearchPlaceholder = "Code or name";

  TDataTableActionColumn actions;
  actions.ColumnClass = " text-nowrap ";
  TDataTableAction& open = actions.Add();
  open.CallbackName = "Open";
  open.Caption = "Open";
  open.Css = "btn btn-sm btn-outline-primary";
  open.ParamsField = "code;name";
  open.WebFontClass = "uil uil-eye";
  TDataTableAction& remove = actions.Add();
  remove.CallbackName = "Delete";
  remove.Caption = "Delete";
  remove.Css = "btn btn-sm btn-outline-danger";
  remove.Confirmation = true;
  // The quotes, apostrophe and markup in these two texts must survive being written into the
  // page's script.
  remove.ConfirmationTitle = "Delete \"this\" item?";
  remove.ConfirmationText = "It's gone <b>for good</b>.";
  remove.ParamsField = "id;name";
  // The host makes active false for ids up to 40 that divide by three, so row 3 and row 4 cover
  // both cases.
  remove.VisibleWhenField = "active";
  // Comes after both actions are filled in and after the data columns, which puts the buttons in
  // the last column.
  actions.AddColumnTo(table);
  return table.ToDataTable();
}

std::string TDataTableTestPage::MoreTable() {
  TDataTableInit table("TBLMORE");
  table.TableCss = "table table-sm w-100";
  table.Ajax = TDataTableAjax{"window.moreLoaded = true;", "AllItems"};
  // Some codes contain a quote, such as H"3 and H'4, so the row ids do too.
  table.RowID = "code";
  // Must stay the first column: ResponsiveTarget "0" below names it by index as the cell that
  // opens the row's details.
  TDataTableColumn& control = AddColumn(table, "null", "");
  control.ColumnClass = "dtr-control";
  control.AllowEmptyDefaultContent = true;
  control.Orderable = false;
  AddColumn(table, "code", "Code");
  AddColumn(table, "name", "Name");
  AddColumn(table, "city", "City");
  // The host leaves LINE2 null for plain rows with even ids, so item 1 shows "Unit 1" and item 2
  // shows "none".
  AddColumn(table, "line2", "Unit").DefaultContent = "none";
  // Index 3 is city, counting the control column as 0. Row grouping needs rows of one city next to
  // each other, which this order provides.
  table.Orders.push_back({3, TOrderDirection::od_Descending});
  table.InitDestroy = true;
  table.Paging = true;
  table.ResponsiveType = "column";
  table.ResponsiveTarget = "0";
  table.Search.CaseInsensitive = false;
  table.Search.Return = true;
  table.Dom = "<\"top\"lf>rt<\"bottom\"ip>";
  table.RowCallback = "function(row, data){ if (data.flag) row.classList.add(\"flagged\"); }";
  table.RowGroup.DataSrc = {"city"};
  table.RowGroup.GroupClass = "grp";
  table.RowGroup.GroupStartClass = "grp-start";
  table.RowGroup.GroupEndClass = "grp-end";
  table.RowGroup.EmptyDataGroup = "No city";
  table.SelectStyle = "os";
  table.SelectToggleable = false;
  // Evaluated in the browser for each row, so inactive rows such as item 3 cannot be selected.
  table.SelectSelectable = "function(data){ return data.active; }";
  table.Listeners.push_back({"click", TRowClickHandler{"RowClick", "code;name"}, "tbody tr td"});
  return table.ToDataTable();
}

// Returns before creating data or callbacks when the Editor's files are absent, so the rest of the
// page works without it. Each call replaces FEdited, so rendering again restores the two original
// rows.
std::string TDataTableTestPage::EditorTable() {
  if (DataTable::Editor::FileNames().empty()) return {};
  FEdited = Framework::TMemDS::New();
  TMemDataSet& ds = FEdited->DataSet();
  ds.AddFieldDef("OBJECTID", TFieldType::Integer);
  ds.AddFieldDef("CODE", TFieldType::String, 10);
  ds.AddFieldDef("NAME", TFieldType::String, 40);
  ds.CreateDataSet();
  ds.AppendRecord({std::int64_t(1), std::string("A1"), std::string("First")});
  ds.AppendRecord({std::int64_t(2), std::string("B2"), std::string("Second")});
  RegisterCallBack("EditRows", [this](const TIWParams&) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // Walks the data set's own cursor, which is left at the end afterwards. The lower-case keys
    // must match the column and RowID names below.
    for (FEdited->First(); !FEdited->Eof(); FEdited->Next())
      rows.push_back({{"objectid", FEdited->FieldByName("OBJECTID").AsInteger()},
                      {"code", FEdited->FieldByName("CODE").AsString()},
                      {"name", FEdited->FieldByName("NAME").AsString()}});
    CallbackResponse = nlohmann::ordered_json{{"data", rows}}.dump();
  });
  RegisterCallBack("EditSave", [this](const TIWParams& p) {
    Editor::DB::TDataTableEditor_JSONToDataSet editor(*FEdited, "objectid");
    editor.Process(p.Value("payload"), CallbackResponse);
    // The prefix test takes an answer beginning with {"data" as success. Only then is an edit
    // still open posted; any other answer leaves it unposted.
    if (FEdited->State() != TDataSetState::Browse && CallbackResponse.rfind("{\"data\"", 0) == 0) FEdited->Post();
    // Records the name read back from the data set rather than from the payload, so State shows
    // what actually arrived there.
    Record("EditSave", {{"name", FEdited->FieldByName("NAME").AsString()}});
  });

  TDataTableInit table("TBLEDIT");
  table.TableCss = "table table-sm w-100";
  table.Ajax = TDataTableAjax{"", "EditRows"};
  table.RowID = "objectid";
  // This value identifies the row when a change is saved, so it is shown but not editable.
  AddColumn(table, "objectid", "ID").Editor.FieldType = "readonly";
  AddColumn(table, "code", "Code");
  AddColumn(table, "name", "Name");
  table.SelectStyle = "os";
  table.Editor.Editing = true;
  table.Editor.Single = true;
  table.Editor.Ajax = TDataTableEditorAjax{"EditSave"};
  table.Editor.OnBlur = "submit";
  // The heading is returned together with the table, so both are missing when there is no Editor.
  return "<h2 class=\"h5 mt-4\">Edited in place</h2>" + table.ToDataTable();
}

/*
 * Builds the lookup dialog as markup and script, and answers its calls from the browser.
 * GenerateModal writes a table that loads its rows through GetDataLookup whenever the dialog is
 * shown. A choice comes back to SetValueLookup or SetValueMultiLookup, which compare the keys with
 * rows read anew, run the dialog's callback and hide the dialog. The page has one controller for
 * its dialogs and the calls carry no dialog id, so they are answered for the dialog last given to
 * New; that must happen before Show.
 */
#include "IWModalLookup.h"

#include "Common.IW.h"
#include "DataTable.Init.Common.h"

#include <Framework.JSON.h>
#include <Framework.Session.h>
#include <WebEscape.h>

#include <algorithm>
#include <stdexcept>

using namespace DataTable::Init;
using namespace DataTable::Init::Common;

namespace {

// These names are both registered with the page and written into the scripts, so the two sides
// must use the same constants.
const char* const CallbackGetData = "GetDataLookup";
const char* const CallbackGetValues = "GetValueMultiLookup";
const char* const CallbackSetValue = "SetValueLookup";
const char* const CallbackSetValues = "SetValueMultiLookup";

std::string Q(const std::string& text) { return ScriptString(text); }

// "$("#id")" with the id as an escaped literal.
std::string ById(const std::string& id, const std::string& rest = {}) { return "$(" + Q("#" + id + rest) + ")"; }

// The title goes in as markup, so the caller must escape it. Four divs are left open for the
// content that follows.
std::string DialogOpening(const std::string& id, const std::string& titleHtml) {
  return "<div class=\"modal\" id=\"" + HtmlAttribute(id) + "\" tabindex=\"-1\">" +
         "<div class=\"modal-dialog modal-fullscreen\">" + "<div class=\"modal-content\">" + "<div class=\"modal-header\">" +
         "<h3 class=\"modal-title\">" + titleHtml + "</h3>" +
         "<button type=\"button\" class=\"btn-close\" data-bs-dismiss=\"modal\" aria-label=\"Close\"></button>" + "</div>" +
         "<div class=\"modal-body\">";
}

// Closes the body, content, dialog and outer divs left open by DialogOpening; the header is
// already closed there.
const char* const DialogClosing = "</div></div></div></div>";

// The text a key has in the browser: strings as they stand, numbers and Booleans as JSON writes
// them; null is no key.
std::optional<std::string> KeyText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  // The number 42 gives "42" and true gives "true", the texts the browser sends for them.
  if (value.is_number() || value.is_boolean()) return value.dump();
  return std::nullopt;
}

}  // namespace

// Reads the rows on every call, with no caching: a SQL definition is queried on the current
// session's connection, a data set definition is converted as it stands. A definition of another
// kind, or one without a data set, gives an empty array.
nlohmann::ordered_json LookupRows(TIWLookupProp& aLookupProp) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  const Framework::TDataSetToJSON converter;
  if (auto* sqlProp = dynamic_cast<TIWLookupProp_SQL*>(&aLookupProp)) {
    Framework::TAppSession* session = Framework::CurrentSession();
    if (!session) throw Framework::ELogonError("The request has no session with a database.");
    const Framework::TSqlPart clause = sqlProp->SQLClause();
    converter.Execute(rows, *session->Connection().OpenDataSet(*clause));
  } else if (auto* dsProp = dynamic_cast<TIWLookupProp_DS*>(&aLookupProp)) {
    if (const std::shared_ptr<Framework::IDS> ds = dsProp->DS()) converter.Execute(rows, *ds);
  }
  return rows;
}

TIWModalLookup::TIWModalLookup(TWebComponent* aOwner, std::string aID, TIWLookupProp& aLookupProp)
    : TWebComponent(aOwner), FID(std::move(aID)), FModalID("modal-" + FID), FLookupProp(aLookupProp) {
  // The id is stored in the definition itself, which is held by reference. Two dialogs sharing a
  // definition would both use the table id of the one made last, so each dialog needs its own. For
  // the id EDCODE the table is tbLookup-EDCODE and the dialog modal-EDCODE.
  FLookupProp.SetTableID("tbLookup-" + FID);
}

std::string TIWModalLookup::GenerateModal() const {
  const std::string K = FLookupProp.KeyField();
  const std::string T = FLookupProp.TableID();
  const std::string& M = FModalID;
  const std::string S = "QRScanner-" + FID;
  const std::string SM = "modal-" + S;
  // The script appends the encoded key to this: with key field CODE and key "A 1" it sends
  // CODE=A%201, and the controller reads the parameter by the same field name.
  const std::string keyParam = Q(UrlComponent(K) + "=");

  // Keys come back as text, while a row may hold its key as a number: compare the text of both.
  std::string afterLoad;
  // With multiple choice, the keys already chosen are fetched and their rows selected. This
  // belongs after the load, since rows must be in the table before they can be selected.
  if (MultiLookup)
    afterLoad = std::string("ajaxCall(") + Q(CallbackGetValues) + ", \"\", false,\r\n  function(response) {\r\n" +
                "    let keys = JSON.parse(response);\r\n" +
                "    $.fn.dataTable.Api(settings).rows((idx, data) => keys.indexOf(String(data[" + Q(K) +
                "])) != -1).select();\r\n    return true;\r\n  }\r\n);";

  std::shared_ptr<TDataTableInit> init = FLookupProp.NewTableInit();
  init->TableCss = "display responsive w-100";
  init->Ajax = TDataTableAjax{afterLoad, CallbackGetData}.ToJavaScript();
  init->InitCompletes.push_back(NewInitCompleteTooltip());
  init->ResponsiveType = "column";
  // nth-child counts from 1, so the second cell is the box column inserted at index 1 below. A
  // click there selects the row; a click on another cell unfolds the row's details. With single
  // choice, column 0 alone unfolds them.
  init->ResponsiveTarget = MultiLookup ? "td:not(:nth-child(2))" : "0";
  init->ScrollY = MultiLookup ? "50vh" : "60vh";
  init->Scroller = true;
  // This column shows no field of the row: it holds the control by which the Responsive extension
  // unfolds columns that do not fit.
  TDataTableColumn details;
  details.Data = "null";
  details.ColumnClass = "dtr-control";
  details.AllowEmptyDefaultContent = true;
  details.Orderable = false;
  // The definition's own columns move one place to the right, and two when the box is added; the
  // targets above rely on this order.
  init->Columns.insert(init->Columns.begin(), details);
  if (MultiLookup) {
    init->SelectStyle = "multi";
    init->SelectSelector = "td:nth-child(2)";
    TDataTableColumn box;
    box.Data = "null";
    box.ColumnClass = "all";
    box.Render = "DataTable.render.select()";
    box.Orderable = false;
    init->Columns.insert(init->Columns.begin() + 1, box);
  } else {
    // With single choice a click on a cell sends the row's key at once; there is no button to
    // confirm it.
    init->Listeners.push_back({"click", TRowClickHandler{CallbackSetValue, K}.ToJavaScript(), "tbody tr td"});
  }

  std::string out = DialogOpening(M, HtmlText(FLookupProp.Title())) + init->ToTableTag();
  // The Continue button sends the keys of the selected rows as one JSON array. With no row
  // selected it sends nothing and the dialog stays open.
  if (MultiLookup)
    out += std::string("<div class=\"d-flex justify-content-end mt-2\">") +
           "<button type=\"button\" class=\"btn btn-secondary rounded-pill btn-multi-select\">Continue</button></div>" +
           "<script>" +
           // Bound through its own dialog: a later render's copy must not bind the live one again.
           "$(document.currentScript).closest(\".modal\").find(\".btn-multi-select\").on(\"click\", function() {" + "let table = " + ById(init->ID()) +
           ".DataTable();" + "let data = table.rows({ selected: true }).data();" + "let A = [];" +
           "for (let i = 0; i < data.length; i++) {" + "A.push(data[i][" + Q(K) + "]);" + "}" + "if (A.length) {" +
           "ajaxCall(" + Q(CallbackSetValues) + ", " + keyParam + " + encodeURIComponent(JSON.stringify(A)), true);" + "}" +
           "});" + "</script>";
  out += DialogClosing;
  if (FLookupProp.QRScanner())
    out += DialogOpening(SM, "Scan") + "<div id=\"" + HtmlAttribute(S) + "\" class=\"qrscanner-container\"></div>" +
           DialogClosing;

  // The script must come after both dialogs, because prevAll finds only the siblings before it.
  // The enclosing function makes the early return possible: when the body already holds the
  // dialog, the script ends before the handlers below are bound a second time.
  out += "<script>(function() {";
  // Move the dialogs to the body once; when they live there already this render's copies go.
  out += "let ids = [" + Q(M) + ", " + Q(SM) + "];" +
         "let fresh = $(document.currentScript).prevAll(\".modal\").filter(function() { return ids.includes(this.id); });" +
         "if ($(document.body).children(\".modal\").filter(function() { return this.id === ids[0]; }).length) {" +
         "fresh.remove();" + "return;" + "}" + "fresh.appendTo(document.body);";
  // The table is set up when the dialog is first shown, not at page load, because the widths and
  // row heights of a hidden table cannot be measured. On later openings the old rows are cleared
  // before the dialog appears, then loaded again and measured once it is visible.
  out += "var modal = " + ById(M) + ";" + "modal.on(\"show.bs.modal\", function(event) {" + "let table = " + ById(T) + ";" +
         "if ($.fn.DataTable.isDataTable(table)) {" + "table.DataTable().clear().draw();" + "}" + "});" +
         "modal.on(\"shown.bs.modal\", function(event) {" + "let table = " + ById(T) + ";" +
         "if ($.fn.DataTable.isDataTable(table)) {" + "table.DataTable().ajax.reload(function(json) {" +
         "table.DataTable().columns.adjust().responsive.recalc().scroller.measure().draw();" + "});" + "} else {" +
         init->ToJavaScript() + "}" + "});";
  // The scan button goes into the table's search box, which exists only after init.dt. A scanned
  // text must equal a loaded key, found through the column named after the key field, so the
  // definition has to name that column so. The picked flag lets one opening of the scanner send
  // one choice, although the camera may decode the same code repeatedly. An unknown code pauses
  // the scanner until the message is closed.
  if (FLookupProp.QRScanner()) {
    const std::string qrButton = "<button type=\"button\" class=\"btn btn-qrscanner\" data-bs-toggle=\"modal\" data-bs-target=\"#" +
                                 HtmlAttribute(SM) + "\"><i class=\"fa fa-qrcode\"></i></button>";
    out += ById(T) + ".on(\"init.dt\", function() {" + "let filter = " + ById(T, "_wrapper .dt-search") + ";" +
           "filter.addClass(\"d-flex justify-content-end\");" + "filter.append(" + Q(qrButton) + ");" + "let scanner;" +
           "let picked = false;" + "let table = $(this);" + "let scannerModal = " + ById(SM) + ";" +
           "scannerModal.on(\"shown.bs.modal\", function(event) {" + "picked = false;" +
           "scanner = new Html5QrcodeScanner(" + Q(S) + ", {" + "qrbox: function(viewfinderWidth, viewfinderHeight) {" +
           "let qrboxSize = Math.floor(Math.min(viewfinderWidth, viewfinderHeight) * 0.7);" + "return {" +
           "width: qrboxSize, " + "height: qrboxSize" + "}" + "}" + "}, " + "false" + ");" +
           "scanner.render(function(decodedText, decodedResult) {" + "if (picked) {" + "return;" + "}" +
           "let filtered = table.DataTable().column(" + Q(K + ":name") +
           ").data().filter((value, index) => String(value) === decodedText ? true : false);" +
           "if (filtered && filtered.length > 0) {" + "picked = true;" + ById(SM) + ".modal(\"hide\");" + "ajaxCall(" +
           Q(CallbackSetValue) + ", " + keyParam + " + encodeURIComponent(decodedText), true);" + "} else {" +
           "if (scanner.getState() === Html5QrcodeScannerState.SCANNING) {" + "scanner.pause(true);" + "}" +
           "Swal.fire({" + "titleText: " + Q("Invalid " + K + ": ") + " + decodedText.substring(0, 30)," +
           "text: \"Please try again!\"," + "icon: \"error\"," + "}).then(() => {" +
           "if (scanner.getState() === Html5QrcodeScannerState.PAUSED) {" + "scanner.resume();" + "}" + "});" + "}" +
           "});" + "});" + "scannerModal.off(\"hide.bs.modal\").on(\"hide.bs.modal\", function(event) {" +
           "scanner.clear();" + "});" + "});";
  }
  out += "})();</script>";
  return out;
}

TIWModalLookupController::TIWModalLookupController(TWebComponent* aOwner)
    : TWebComponent(aOwner), FForm([aOwner]() -> TIWAppForm& {
        // FForm is a reference and has to be bound in the initialiser, so the cast and its check
        // run in a function called on the spot.
        auto* form = dynamic_cast<TIWAppForm*>(aOwner);
        IWAssert(form != nullptr, "IWModalLookup", "the lookup controller's owner is not a page");
        return *form;
      }()) {
  // The names are registered for the whole page and the handlers capture this, so a page should
  // have one controller, living as long as calls can arrive.
  FForm.RegisterCallBack(CallbackGetData, [this](const TIWParams& p) { GetDataLookup(p); });
  FForm.RegisterCallBack(CallbackGetValues, [this](const TIWParams& p) { GetValueMultiLookup(p); });
  FForm.RegisterCallBack(CallbackSetValue, [this](const TIWParams& p) { SetValueLookup(p); });
  FForm.RegisterCallBack(CallbackSetValues, [this](const TIWParams& p) { SetValueMultiLookup(p); });
}

// Finds the page's controller by its component name or makes it at first use, then points it at
// the given dialog, replacing the one served before.
TIWModalLookupController& TIWModalLookupController::New(TWebComponent* aOwner, TIWModalLookup& aLookupModal) {
  auto* form = dynamic_cast<TIWAppForm*>(aOwner);
  IWAssert(form != nullptr, "IWModalLookup", "the lookup controller's owner is not a page");
  auto* controller = dynamic_cast<TIWModalLookupController*>(form->FindComponent(ComponentName));
  if (!controller) {
    controller = &form->Make<TIWModalLookupController>(aOwner);
    // Without the name, FindComponent would not find the controller at the next call and another
    // would be made.
    controller->Name = ComponentName;
  }
  // Only the address is kept, so the dialog must outlive the calls made while it is served.
  controller->SetModalLookup(&aLookupModal);
  return *controller;
}

// The title is written at each call because the dialog stays in the body from its first render,
// while the definition's title may have changed since. It is set as text, so it needs no HTML
// escaping.
void TIWModalLookupController::Show(bool aValue) {
  TIWModalLookup& lookup = Served();
  FForm.ExecuteJS(ById(lookup.ModalID(), " .modal-title") + ".text(" + Q(lookup.LookupProp().Title()) + ");" +
                  ById(lookup.ModalID()) + ".modal(" + Q(aValue ? "show" : "hide") + ");");
}

TIWModalLookup& TIWModalLookupController::Served() const {
  if (!FModalLookup) throw ECallbackRefused("No lookup is open.");
  return *FModalLookup;
}

void TIWModalLookupController::GetDataLookup(const TIWParams&) {
  nlohmann::ordered_json answer;
  // DataTables takes the rows from the "data" member of the answer.
  answer["data"] = LookupRows(Served().LookupProp());
  FForm.CallbackResponse = answer.dump();
}

void TIWModalLookupController::GetValueMultiLookup(const TIWParams&) {
  TIWModalLookup& lookup = Served();
  // Without a ValuesProvider the answer is an empty array, and no row is preselected.
  nlohmann::ordered_json keys = nlohmann::ordered_json::array();
  if (lookup.ValuesProvider)
    for (const std::string& key : lookup.ValuesProvider()) keys.push_back(key);
  FForm.CallbackResponse = keys.dump();
}

namespace {

// Throws ECallbackRefused unless every key is the key of a row: the browser may send any text, and
// a choice must be one the dialog offered.
void CheckKeysOffered(TIWLookupProp& prop, const std::vector<std::string>& keys) {
  const std::string keyField = prop.KeyField();
  std::vector<std::string> offered;
  // The rows are read again and not remembered from the opening, so a key whose row has gone in
  // the meantime is refused.
  for (const auto& row : LookupRows(prop)) {
    const auto it = row.find(keyField);
    // A row without the key field, or with a null key, offers nothing: rows with the keys 7 and
    // null offer just "7".
    if (it == row.end()) continue;
    if (std::optional<std::string> text = KeyText(*it)) offered.push_back(std::move(*text));
  }
  // One key that is not offered refuses the whole choice, before a callback has seen any of it.
  for (const std::string& key : keys)
    if (std::find(offered.begin(), offered.end(), key) == offered.end())
      throw ECallbackRefused("The lookup offers no row with the key " + key + ".");
}

}  // namespace

// The check comes before the callback, and hiding comes last: when either throws, Show is not
// reached and the dialog is not told to close.
void TIWModalLookupController::SetValueLookup(const TIWParams& params) {
  TIWModalLookup& lookup = Served();
  const std::string value = params.Value(lookup.LookupProp().KeyField());
  CheckKeysOffered(lookup.LookupProp(), {value});
  if (lookup.Callback) lookup.Callback(value);
  Show(false);
}

void TIWModalLookupController::SetValueMultiLookup(const TIWParams& params) {
  TIWModalLookup& lookup = Served();
  // With exceptions turned off, malformed text gives a discarded value, which is not an array and
  // so ends in the same error as JSON of another kind.
  const nlohmann::ordered_json parsed =
      nlohmann::ordered_json::parse(params.Value(lookup.LookupProp().KeyField()), nullptr, false);
  if (!parsed.is_array()) throw std::invalid_argument("The chosen keys are not a JSON array.");
  std::vector<std::string> values;
  // The browser sends keys as the rows hold them, so [7,"A"] may arrive; it becomes "7" and "A",
  // the form in which CheckKeysOffered compares them.
  for (const auto& element : parsed) values.push_back(element.is_string() ? element.get<std::string>() : element.dump());
  CheckKeysOffered(lookup.LookupProp(), values);
  if (lookup.CallbackMulti) lookup.CallbackMulti(values);
  Show(false);
}

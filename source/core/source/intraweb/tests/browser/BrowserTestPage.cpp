/*
 * The constructor calls Build, which makes the controls, wires their handlers and finally hands
 * over an HTML layout that places them by name. The handlers run later, on requests from the
 * browser, so they reach controls and data through members of the form. Visible results go to the
 * FOut label, while named callbacks put counters, dialog parameters and list state into
 * CallbackResponse, letting a test compare what the server holds with what the page shows.
 */
#include "BrowserTestPage.h"

#include <DocumentNumber.IW.h>
#include <IWBSStyle.h>
#include <IWButtonEdit.h>
#include <IWCheckList.h>
#include <IWUtilsEx.h>
#include <RegionCollapse.IW.h>
#include <WebDBControls.h>
#include <WebStdControls.h>

#include <chrono>
#include <thread>

// Combines ways out of several contexts: both quote characters, a backtick with a ${} expression,
// a closing script tag and an image with an error handler. Every payload sets window.pwned, so one
// variable tells whether any of them ran. The last three bytes before "end" are U+2028, a line
// separator in JavaScript. "end" must stay a separate literal, because its "e" is a hex digit and
// would otherwise be read as part of the \xA8 escape.
const char* const TBrowserTestPage::Hostile =
    "q\"s'b`${window.pwned=1}</script><script>window.pwned=1</script><img src=x onerror=\"window.pwned=1\">"
    "\xE2\x80\xA8" "end";

namespace {

// Returns the new button by reference so that a caller can assign OnAsyncClick in the same
// statement. The name must also appear as a {%NAME%} tag in the layout.
TIWButton& Button(TIWAppForm& page, const char* name, const char* caption, const char* css = "btn btn-primary") {
  auto& button = page.Make<TIWButton>(page, name);
  button.Caption = caption;
  button.Css = css;
  return button;
}

}  // namespace

TBrowserTestPage::TBrowserTestPage(TWebComponent* owner) : TIWAppForm(owner) {
  Title = "Kassora web layer";
  ContentFiles.push_back("1.0.0/css/bootstrap.min.css");
  TIWAppLib lib(*this);
  Build();
}

TLibAttributes TBrowserTestPage::LibAttributes() const {
  return {&Lib<Lib_jQuery>(), &Lib<Lib_Bootstrap>(), &Lib<Lib_SweetAlert2>(), &Lib<Lib_Unicons>(),
          &Lib<Lib_FontAwesome>(), &Lib<Lib_App>()};
}

// FOut, FList and FPanel keep plain pointers to controls made here, for handlers that run after
// Build has returned.
void TBrowserTestPage::Build() {
  auto& out = Make<TIWLabel>(*this, "LBLOUT");
  out.Caption = "Ready";
  out.Css = "badge text-bg-secondary fs-6";
  FOut = &out;

  // FRuns counts runs on the server and window.executed counts runs of the returned script, so a
  // lost script shows up as a difference between the two.
  Button(*this, "BTNJS", "Run a callback").OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) {
    ++FRuns;
    FOut->Caption = "Clicked " + std::to_string(FRuns);
    ExecuteJS("window.executed = (window.executed || 0) + 1;");
  };
  // Only the CSS class d-none hides this button, and its handler is wired like the others. It
  // shares FRuns with BTNJS, so a run of it also changes the answer of Runs.
  auto& hidden = Button(*this, "BTNHIDDEN", "Hidden", "btn btn-danger d-none");
  hidden.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) {
    ++FRuns;
    ExecuteJS("window.hiddenRan = true;");
  };
  auto& slow = Button(*this, "BTNSLOW", "Slow save", "btn btn-outline-secondary");
  slow.LockOnAsyncEvents = true;
  slow.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) {
    // Keeps the request open for 200 ms, long enough to observe the page while the click is still
    // being handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    FOut->Caption = "Saved";
  };
  auto& uploader = Make<TIWFileUploader>(*this, "UPL");
  uploader.Css = "form-control";
  uploader.OnAsyncUploadCompleted = [this](TIWCustomControl& sender, const TIWParams&) {
    // Reports the first file only: a 5-byte a.txt gives "Uploaded a.txt (5 bytes)". With no files
    // the text is just "Uploaded ".
    const auto& files = static_cast<TIWFileUploader&>(sender).Files;
    FOut->Caption = "Uploaded " + (files.empty() ? std::string() : files.front().FileName + " (" +
                                                                      std::to_string(files.front().Bytes.size()) + " bytes)");
  };
  RegisterCallBack("Echo", [this](const TIWParams& p) { CallbackResponse = "echo:" + p.Value("x"); });
  RegisterCallBack("Runs", [this](const TIWParams&) { CallbackResponse = std::to_string(FRuns); });

  // Dialogs.
  Button(*this, "BTNSWAL", "Ask").OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) {
    // Hostile travels both as dialog text and as the value of p, next to the plain value n, so the
    // parameters must come back unchanged after passing through the browser.
    SwalConfirm(*this, "Please confirm", Hostile, {{"p", Hostile}, {"n", "2"}}, TIWSwalType::sw_Question, "SwalDone",
                [this](const TIWParams& p) {
                  ++FSwalRuns;
                  // Clearing first keeps the parameters of the latest confirmation only, while
                  // FSwalRuns goes on counting.
                  FSwalParams.clear();
                  // One pair per line, so n with 2 becomes "n=2". Hostile holds no "\n", which
                  // keeps the lines separable.
                  for (const auto& [name, value] : p.Pairs()) FSwalParams += name + "=" + value + "\n";
                  FOut->Caption = "Confirmed";
                });
  };
  RegisterCallBack("SwalState", [this](const TIWParams&) {
    CallbackResponse = std::to_string(FSwalRuns) + "\n" + FSwalParams;
  });
  Button(*this, "BTNDETAILS", "Details", "btn btn-outline-secondary").OnAsyncClick =
      [this](TIWCustomControl&, const TIWParams&) { SwalDetails(*this, "Something failed", Hostile, TIWSwalType::sw_Error); };
  auto& remove = Button(*this, "BTNDEL", "Delete", "btn btn-outline-danger");
  remove.OnAsyncClick = [this](TIWCustomControl&, const TIWParams& p) {
    FOut->Caption = "Deleted " + p.Value("swalconfirm");
  };
  Make<TIWSwalConfirm>(*this, remove, "Delete the record?", "This cannot be undone.", TIWSwalType::sw_Warning);

  // Reports in a new window.
  Button(*this, "BTNPDF", "Open report", "btn btn-outline-primary").OnAsyncClick =
      [this](TIWCustomControl&, const TIWParams&) {
        // The content is just a PDF header and end marker, without pages.
        NewReportWindow(*this, "%PDF-1.4\n%%EOF\n", "Monthly report.fr3");
      };
  Button(*this, "BTNPDFHOSTILE", "Open oddly named report", "btn btn-outline-primary").OnAsyncClick =
      [this](TIWCustomControl&, const TIWParams&) { NewReportWindow(*this, "%PDF-1.4\n%%EOF\n", Hostile); };

  // Check list.
  auto& listRegion = Make<TIWRegion>(*this, "LST");
  FList = &Make<TIWCheckList>(*this, listRegion, true);
  FList->Add("A", "Alpha", true);
  FList->Add("B", "Beta", true);
  FList->Add("C", "Gamma", false);
  FList->Add(Hostile, Hostile, false);
  // The sorted keys come before the bar and the selected ones after it. Hostile contains neither a
  // comma nor a bar, so the answer can still be split.
  RegisterCallBack("ListState", [this](const TIWParams&) {
    CallbackResponse = FList->GetSortedStr(',') + "|" + FList->GetSelectedStr(',');
  });

  // A folding panel.
  auto& panel = Make<TIWRegion>(*this, "PNL");
  panel.Css = "card card-body";
  FPanel = &Make<TIWRegionCollapse_HTML>(*this, panel);
  FPanel->SetHTML({"<p class=\"mb-0\">This panel folds away and opens again.</p>"}).Show(true);
  // The new state is the opposite of what the server holds; as the panel starts shown, the first
  // click folds it.
  Button(*this, "BTNFOLD", "Fold", "btn btn-outline-secondary").OnAsyncClick =
      [this](TIWCustomControl&, const TIWParams&) { FPanel->AsyncShow(!FPanel->Visible()); };

  // Data-bound controls over one record.
  FDocument = Framework::TMemDS::New();
  FDocument->DataSet().AddFieldDef("DocNo", TFieldType::String, 40);
  // Wide enough for Hostile, which is over 100 bytes long and is written here by BTNDOCNO.
  FDocument->DataSet().AddFieldDef("NextNo", TFieldType::String, 400);
  FDocument->DataSet().AddFieldDef("DocNoSetKey", TFieldType::String, 20);
  FDocument->DataSet().AddFieldDef("Customer", TFieldType::String, 80);
  FDocument->DataSet().CreateDataSet();
  FDocument->Append();
  FDocument->FieldByName("NextNo").SetAsString("INV-0042");
  FDocument->FieldByName("Customer").SetAsString("Harbour Café");
  FDocument->Post();
  auto& docNo = Make<TIWDBEdit>(*this, "EDTNO");
  docNo.DataSource = FDocument.get();
  docNo.DataField = "DocNo";
  docNo.Css = "form-control";
  Make<TIWNextDocNo>(*this, docNo, "NextNo");
  Button(*this, "BTNDOCNO", "Change number set", "btn btn-outline-secondary").OnAsyncClick =
      [this](TIWCustomControl&, const TIWParams&) {
        // The record was posted during Build, so it has to be put back into edit state before its
        // fields are assigned.
        FDocument->Edit();
        FDocument->FieldByName("NextNo").SetAsString(Hostile);
        FDocument->FieldByName("DocNoSetKey").SetAsString("2");
      };
  auto& customer = Make<TIWDBEdit>(*this, "EDTCUSTOMER");
  customer.DataSource = FDocument.get();
  customer.DataField = "Customer";
  Make<TIWButtonEdit>(*this, customer).SetOnAsyncClick([this](TIWCustomControl&, const TIWParams&) {
    FOut->Caption = "Customer lookup";
  });

  // Styling.
  auto& tip = Make<TIWLabel>(*this, "LBLTIP");
  tip.Caption = Hostile;
  Make<TIWBSStyleTooltips>(*this, tip);
  InitializeTooltips(*this);
  auto& sw = Make<TIWCheckBox>(*this, "CHKSW");
  sw.Caption = "Print receipts";
  sw.Css = "form-check form-switch";
  Make<TIWBSStyleSwitch>(*this, sw);

  // A control appears where its name stands as a tag. The "for" attributes of the two labels work
  // only if the edits are rendered with their names as element ids.
  FLayout.HTML = {
      "<div class=\"container py-4\">",
      "<h1 class=\"h3 mb-3\"><span class=\"uil uil-store\"></span> Kassora web layer {%LBLTIP%}</h1>",
      "<p>Status: {%LBLOUT%}</p>",
      "<div class=\"row g-4\">",
      "<div class=\"col-md-6\"><div class=\"card\"><div class=\"card-header\">Callbacks and dialogs</div>",
      "<div class=\"card-body d-flex flex-wrap gap-2\">{%BTNJS%}{%BTNHIDDEN%}{%BTNSWAL%}{%BTNDETAILS%}{%BTNDEL%}",
      "{%BTNPDF%}{%BTNPDFHOSTILE%}{%BTNSLOW%}</div><div class=\"card-body pt-0\">{%UPL%}</div></div></div>",
      "<div class=\"col-md-6\"><div class=\"card\"><div class=\"card-header\">Order of columns</div>",
      "<div class=\"card-body\">{%LST%}</div></div></div>",
      "<div class=\"col-md-6\"><div class=\"card\"><div class=\"card-header\">Document</div>",
      "<div class=\"card-body\"><label class=\"form-label\" for=\"EDTNO\">Number</label>{%EDTNO%}",
      "<label class=\"form-label mt-2\" for=\"EDTCUSTOMER\">Customer</label>{%EDTCUSTOMER%}",
      "<div class=\"mt-2 d-flex gap-2 align-items-center\">{%BTNDOCNO%}{%CHKSW%}</div></div></div></div>",
      "<div class=\"col-md-6\"><div class=\"card\"><div class=\"card-header\">Panel {%BTNFOLD%}</div>",
      "<div class=\"card-body\">{%PNL%}</div></div></div>",
      "</div></div>",
  };
  // LayoutMgr points at a member, so the layout lives as long as the form that uses it.
  LayoutMgr = &FLayout;
}

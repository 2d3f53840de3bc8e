/*
 * Builds scripts on the server and hands them to the page or application to run in the browser.
 * The dialog functions fill a TIWSwal, whose ToJavaScript writes a Swal.fire call and the
 * callbacks that follow the user's answer. Those callbacks carry "swalconfirm", the mark by which
 * TIWSwalConfirm tells a confirmed click from the first one. A PDF report goes into the
 * application's cache first, and only its URL reaches the window script.
 */
#include "IWUtilsEx.h"

#include <WebEscape.h>
#include <WebMime.h>

// ToJavaScript indexes this by the numeric value of TIWSwalType, so sw_Error (2) gives "error";
// the array and the enum must change together.
const char* const c_SwalIcon[6] = {"", "warning", "error", "success", "info", "question"};

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// The parameter expression of the callbacks: the entered value first, then each pair; keys and
// values are URL-encoded on their way (names on the server, values by the browser).
std::string ParamsExpression(const TIWSwal& swal) {
  std::vector<std::string> terms;
  // The entered value exists only in the browser, so the term names result.value, the parameter of
  // the handler into which ToJavaScript writes this expression.
  if (!swal.Input.empty()) terms.push_back(ScriptString("value=") + " + encodeURIComponent(result.value)");
  for (const auto& [key, value] : swal.Params)
    terms.push_back(ScriptString(UrlComponent(key) + "=") + " + encodeURIComponent(" + ScriptString(value) + ")");
  // An empty JavaScript string keeps the concatenation in CallbackCall valid when there is nothing
  // to send.
  if (terms.empty()) return "\"\"";
  std::string expression;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    // With an input and the pair id=7 the expression amounts to "value=" +
    // encodeURIComponent(result.value) + "&" + "id=" + encodeURIComponent("7").
    if (i > 0) expression += " + " + ScriptString("&") + " + ";
    expression += terms[i];
  }
  return expression;
}

// The params argument is a JavaScript expression, not finished text, so it is joined with + and
// must never be empty.
std::string CallbackCall(const std::string& name, const std::string& params) {
  return "ajaxCall(" + ScriptString(name) + ", " + params + " + " + ScriptString("&swalconfirm=true") + ", true);";
}

std::string ChangeFileExt(const std::string& name, const std::string& ext) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a folder: "a.b/report" becomes "a.b/report.pdf", while
  // "report.xlsx" becomes "report.pdf".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ext;
  return name.substr(0, dot) + ext;
}

}  // namespace

std::string TIWSwal::ToJavaScript() const {
  // These options are written even when false or empty: SweetAlert2 shows its confirm button by
  // default, so leaving that option out would not hide it.
  std::vector<std::string> options = {
      "title: " + ScriptString(Title),
      "text: " + ScriptString(Text),
      "icon: " + ScriptString(c_SwalIcon[static_cast<int>(Icon)]),
      std::string("showDenyButton: ") + Bool(BtnDeny.Show),
      std::string("showCancelButton: ") + Bool(BtnCancel.Show),
      std::string("showConfirmButton: ") + Bool(BtnConfirm.Show),
      std::string("showCloseButton: ") + Bool(BtnClose.Show),
  };
  // Empty values are left out, which keeps SweetAlert2's own defaults. With literal false the
  // value goes in unquoted, since quoting would turn an expression into plain text.
  const auto add = [&](const char* name, const std::string& value, bool literal = true) {
    if (!value.empty()) options.push_back(std::string(name) + ": " + (literal ? ScriptString(value) : value));
  };
  add("html", HTML);
  add("target", Target, false);
  add("footer", Footer);
  add("input", Input);
  add("inputLabel", InputLabel);
  add("inputPlaceholder", InputPlaceholder);
  add("preConfirm", PreConfirm, false);
  if (!ValidationMessageClass.empty())
    options.push_back("customClass: { validationMessage: " + ScriptString(ValidationMessageClass) + " }");
  add("denyButtonText", BtnDeny.Text);
  add("cancelButtonText", BtnCancel.Text);
  add("confirmButtonText", BtnConfirm.Text);
  add("closeButtonHtml", BtnClose.Text);

  std::string script = "Swal.fire({";
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i > 0) script += ",";
    script += options[i];
  }
  const std::string params = ParamsExpression(*this);
  // Dismissal by the cancel button, the close button or a click outside matches none of the three
  // branches and posts nothing.
  script += "}).then((result) => {if (result.isConfirmed) {" + CallbackCall(CallbackName, params) +
            "} else if (result.isDenied) {" + CallbackCall(DenyCallbackName, params) +
            "} else if (result.isDismissed && result.dismiss == Swal.DismissReason.esc) {" +
            CallbackCall(EscCallbackName, params) + "}});";
  return script;
}

// The id becomes part of a jQuery selector, so a dot or colon in it would be read as selector
// syntax.
void ReloadDataTable(TIWAppForm& form, const std::string& aTableID, bool aResetPaging) {
  form.ExecuteJS("$(" + ScriptString("#" + aTableID) + ").DataTable().ajax.reload(null, " + Bool(aResetPaging) + ");");
}

// The elements are collected once, so those added to the page later get no tooltip from this
// script.
void InitializeTooltips(TIWAppForm& form) {
  form.AddBodyScript(
      "$(document).ready(function() { [].slice.call(document.querySelectorAll(\"[data-bs-toggle=\\\"tooltip\\\"]\"))"
      ".map(function(e) { return new bootstrap.Tooltip(e); }); });");
}

void NewReportWindow(TIWAppForm& form, const std::string& aBytes, const std::string& aReportName) {
  TIWApplication& application = *form.WebApplication();
  std::string url;
  // The call fills url and returns the stream that receives the bytes, so it must come before url
  // is used. "report.pdf" serves only to find the MIME type; the visible name travels in the f
  // parameter.
  application.Cache().NewCacheStream(MimeTypeOfFile("report.pdf"), &form, TCacheType::OneTime, url) = aBytes;
  NewWindowEx(application, url + "?f=" + UrlComponent(ChangeFileExt(aReportName, ".pdf")));
}

void SwalConfirm(TIWAppForm& form, const std::string& aTitle, const std::string& aText, const TIWSwal::TParams& aParams,
                 TIWSwalType aType, const std::string& aCallbackName, const std::string& aDenyCallbackName,
                 bool aShowCancelButton) {
  TIWSwal swal;
  swal.Title = aTitle;
  swal.Text = aText;
  swal.Icon = aType;
  swal.Params = aParams;
  swal.CallbackName = aCallbackName;
  swal.DenyCallbackName = aDenyCallbackName;
  swal.BtnConfirm.Show = true;
  swal.BtnDeny.Show = !aDenyCallbackName.empty();
  swal.BtnCancel.Show = aShowCancelButton;
  form.ExecuteJS(swal);
}

void SwalConfirm(TIWAppForm& form, const std::string& aTitle, const std::string& aText, const TIWSwal::TParams& aParams,
                 TIWSwalType aType, const std::string& aCallbackName, const TIWCallbackProc& aCallback) {
  // A later call with the same name but another callback keeps the first one, so data that differs
  // between calls belongs in aParams rather than in the callback's captures.
  if (!form.HasCallBack(aCallbackName)) form.RegisterCallBack(aCallbackName, aCallback);
  SwalConfirm(form, aTitle, aText, aParams, aType, aCallbackName, std::string(), true);
}

void SwalDetails(TIWAppForm& form, const std::string& aTitle, const std::string& aDetails, TIWSwalType aType) {
  TIWSwal swal;
  swal.Title = aTitle;
  swal.Icon = aType;
  swal.BtnConfirm.Show = true;
  // The order of escaping matters: the browser undoes the attribute escaping before it runs the
  // script, so the string literal is made first and wrapped for the attribute second.
  if (!aDetails.empty()) {
    // The details go into the copy button's script as a string literal inside an attribute, and
    // into the box as text.
    swal.Footer =
        "<div class=\"w-100\"><div class=\"d-flex justify-content-end\">"
        "<button class=\"btn btn-md border-0 focus-ring\" type=\"button\" title=\"Copy to clipboard\" "
        "onclick=\"navigator.clipboard.writeText(" + HtmlAttribute(ScriptString(aDetails)) + ");\">"
        "<span class=\"uil-clipboard\"></span></button></div>"
        "<div class=\"overflow-auto fs-6\" style=\"white-space:pre-line; max-height: 25vh;\">" + HtmlText(aDetails) +
        "</div></div>";
  }
  form.ExecuteJS(swal);
}

void NewWindowEx(TIWApplication& application, const std::string& aURL) {
  if (application.Browser != "Safari" && application.Browser != "Safari Mobile") return application.NewWindow(aURL);
  // The name starts 9 characters after the match, the length of "filename=": in attachment;
  // filename="a.pdf" the match is at 12, the rest from 21 is "a.pdf" in quotes, and the quotes are
  // then removed. The object URL is released after a second, which leaves the click time to start
  // the download.
  const char* const lines[] = {
      "var xhr = new XMLHttpRequest();",
      "xhr.open(\"GET\", %URL%, true);",
      "xhr.responseType = \"blob\";",
      "xhr.onload = function () {",
      "  if (xhr.status !== 200) return;",
      "  var url = URL.createObjectURL(xhr.response);",
      "  var disposition = xhr.getResponseHeader(\"Content-Disposition\") || \"\";",
      "  var at = disposition.indexOf(\"filename=\");",
      "  var name = at < 0 ? \"\" : disposition.substring(at + 9).replace(/[\"']/g, \"\");",
      "  var link = document.createElement(\"a\");",
      "  link.href = url;",
      "  link.download = name;",
      "  var w = window.open(\"\", \"_blank\");",
      "  if (w) {",
      "    w.document.body.appendChild(link);",
      "    link.click();",
      "  }",
      "  setTimeout(function () { URL.revokeObjectURL(url); }, 1000);",
      "};",
      "xhr.send();",
  };
  std::string script;
  for (const char* line : lines) {
    std::string text = line;
    // The placeholder stands without quotes in the template because ScriptString supplies them.
    if (const std::size_t at = text.find("%URL%"); at != std::string::npos) text.replace(at, 5, ScriptString(aURL));
    script += text + "\r\n";
  }
  application.ExecuteJS(script);
}

bool Display(const TIWCustomControl& control) { return !ContainsCss(control.Css, "d-none"); }

// The flag is inverted because the class hides the control: showing removes it.
void SetDisplay(TIWCustomControl& control, bool value) { control.Css = ToggleCss(control.Css, "d-none", !value); }

TIWSwalConfirm::TIWSwalConfirm(TIWAppForm& aForm, TIWCustomControl& aControl, std::string aTitle, std::string aText,
                               TIWSwalType aType)
    : TWebComponent(&aForm),
      FEvent(aControl.OnAsyncClick),
      FForm(aForm),
      FText(std::move(aText)),
      FTitle(std::move(aTitle)),
      FType(aType) {
  // FEvent has already taken the button's handler by now; assigning first would lose it. A handler
  // set on the control later replaces this one and with it the confirmation.
  aControl.OnAsyncClick = [this](TIWCustomControl& sender, const TIWParams& params) { OnAsyncClick(sender, params); };
}

void TIWSwalConfirm::OnAsyncClick(TIWCustomControl& sender, const TIWParams& params) {
  if (params.Has("swalconfirm")) {
    if (FEvent) FEvent(sender, params);
    return;
  }
  // The dialog posts to the button's own click callback, so the confirmed click comes back through
  // this method, now with "swalconfirm", and takes the branch above.
  SwalConfirm(FForm, FTitle, FText, params.Pairs(), FType, sender.HTMLName() + ".DoOnAsyncClick", std::string(), true);
}

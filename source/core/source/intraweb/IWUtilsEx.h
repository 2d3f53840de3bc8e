#pragma once

#include <WebApplication.h>
#include <WebControl.h>
#include <WebCss.h>
#include <WebForm.h>

#include <string>
#include <utility>
#include <vector>

// Small operations of pages and controls: reload a data table, tooltips, a PDF in a new window,
// SweetAlert2 dialogs calling back to the server, a confirmation in front of a button, showing
// and hiding through the class "d-none". The CSS class-list functions come from WebCss.h.

enum class TIWSwalType { sw_None, sw_Warning, sw_Error, sw_Success, sw_Info, sw_Question };

// Icon names of the dialog types, in the order of TIWSwalType ("" for sw_None).
extern const char* const c_SwalIcon[6];

// One SweetAlert2 dialog. Every string is written into the script as an escaped string literal;
// HTML, Footer and the button texts are the page's own markup (the dialog shows them as HTML),
// Text, Input, InputLabel and InputPlaceholder plain text. Target and PreConfirm are script
// expressions and are written as they stand: they must come from the program.
struct TIWSwal {
  struct TIWSwalButton {
    bool Show = false;
    std::string Text;
  };
  using TParams = std::vector<std::pair<std::string, std::string>>;

  TIWSwalButton BtnCancel;
  TIWSwalButton BtnClose;
  TIWSwalButton BtnConfirm;
  TIWSwalButton BtnDeny;
  std::string CallbackName;
  std::string DenyCallbackName;
  std::string EscCallbackName;
  std::string Footer;
  std::string HTML;
  TIWSwalType Icon = TIWSwalType::sw_None;
  std::string Input;
  std::string InputLabel;
  std::string InputPlaceholder;
  TParams Params;  // sent with every callback, in order
  std::string PreConfirm;
  std::string Text;
  std::string Title;
  std::string Target;
  std::string ValidationMessageClass;

  // The script that opens the dialog and posts the confirm, deny or Escape callback with the
  // parameters and "swalconfirm=true".
  std::string ToJavaScript() const;
  operator std::string() const { return ToJavaScript(); }
};

// Runs the reload of the data table `aTableID`; aResetPaging false keeps the current page.
void ReloadDataTable(TIWAppForm& form, const std::string& aTableID, bool aResetPaging);
// Makes every element with data-bs-toggle="tooltip" a Bootstrap tooltip once the page is ready.
void InitializeTooltips(TIWAppForm& form);
// Opens PDF bytes in a new window under the name aReportName with the extension ".pdf". The file
// lives in the session's cache until it has been fetched or the page is closed.
void NewReportWindow(TIWAppForm& form, const std::string& aBytes, const std::string& aReportName);
// A question dialog: confirm posts aCallbackName, deny (shown when aDenyCallbackName is set)
// posts aDenyCallbackName.
void SwalConfirm(TIWAppForm& form, const std::string& aTitle, const std::string& aText, const TIWSwal::TParams& aParams,
                 TIWSwalType aType, const std::string& aCallbackName, const std::string& aDenyCallbackName,
                 bool aShowCancelButton);
// Registers aCallback under aCallbackName unless the page has a callback of that name, then shows
// the question dialog with the cancel button and no deny button.
void SwalConfirm(TIWAppForm& form, const std::string& aTitle, const std::string& aText, const TIWSwal::TParams& aParams,
                 TIWSwalType aType, const std::string& aCallbackName, const TIWCallbackProc& aCallback);
// A message dialog whose footer shows aDetails (as text) with a button copying them.
void SwalDetails(TIWAppForm& form, const std::string& aTitle, const std::string& aDetails, TIWSwalType aType);

// Opens a URL in a new window. Safari does not let a page open a download in a new window, so
// there the file is fetched by script and saved under the name its Content-Disposition gives.
void NewWindowEx(TIWApplication& application, const std::string& aURL);

// Whether the control (or region) is displayed: its classes hold no "d-none".
bool Display(const TIWCustomControl& control);
void SetDisplay(TIWCustomControl& control, bool value);

// A confirmation dialog in front of a button: the first click asks, and only the confirmed click
// (which carries "swalconfirm") reaches the button's own click handler, with every parameter of
// the first click. Owned by the page; lives as long as it.
class TIWSwalConfirm : public TWebComponent {
public:
  TIWSwalConfirm(TIWAppForm& aForm, TIWCustomControl& aControl, std::string aTitle, std::string aText,
                 TIWSwalType aType);

private:
  void OnAsyncClick(TIWCustomControl& sender, const TIWParams& params);

  TIWAsyncEvent FEvent;
  TIWAppForm& FForm;
  std::string FText;
  std::string FTitle;
  TIWSwalType FType;
};

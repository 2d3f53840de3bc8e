/*
 * Attaches the lookup dialog to an edit, a button or a whole page and brings the choice back.
 * Opening goes through the page's controller, which is pointed at a dialog just before showing it
 * and later runs that dialog's Callback or CallbackMulti. For the edits, the choice then passes
 * the CanEdit check and reaches SetValue or SetValues, which store it, call OnChange and set the
 * clear button's display. The handlers put on the controls capture this, so a lookup must live as
 * long as its control can raise events.
 */
#include "IWLookup.h"

#include "Common.IW.h"
#include "IWUtilsEx.h"

#include <WebCss.h>
#include <WebEscape.h>

#include <strings.h>

namespace {

// The name is the control's HTML name plus the suffix: for a control EDCODE the clear button is
// EDCODEBtnClear.
TIWButton& NewButton(TIWAppForm& owner, const TIWCustomControl& control, const std::string& suffix, const char* css) {
  auto& button = owner.Make<TIWButton>(owner, control.HTMLName() + suffix);
  button.SetParent(control.Parent());
  button.Css = css;
  button.EmbeddedInOther = true;
  return button;
}

}  // namespace

// ---- TIWCustomLookup ----

TIWCustomLookup::TIWCustomLookup(TIWAppForm& aOwner, TIWEdit& aControl, TIWLookupProp& aLookupProp)
    : TWebComponent(&aOwner),
      FOwner(aOwner),
      FControl(aControl),
      FBtnClear(NewButton(aOwner, aControl, "BtnClear", "btn focus-ring border border-start-0 border-end-0")),
      FBtnLookup(NewButton(aOwner, aControl, "BtnLookup", "btn focus-ring border rounded-end")),
      FModalLookup(std::make_unique<TIWModalLookup>(this, aControl.HTMLName(), aLookupProp)) {
  // The choice goes through LookupCallbackValue so that CanEdit is asked when it arrives; the
  // state may have changed since the dialog was opened.
  FModalLookup->Callback = [this](const std::string& value) { LookupCallbackValue(value); };
  FControl.Css = "form-control read-only-control border-end-0";
  FControl.Editable = false;
  FControl.OnAsyncKeyPress = [this](TIWCustomControl&, const TIWParams&) {
    if (CanEdit()) ShowLookup();
  };
  FControl.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderControl(tag); };
  FBtnClear.ContentHTML = "<i class=\"fa fa-times\"></i>";
  // Nothing has been set yet, so there is nothing to clear; SetValue shows the button later.
  SetDisplay(FBtnClear, false);
  FBtnClear.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { SetValue(""); };
  FBtnLookup.ContentHTML = "<i class=\"fa fa-search\"></i>";
  FBtnLookup.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { ShowLookup(); };
}

TIWCustomLookup::~TIWCustomLookup() = default;

// New has to come before Show: it makes or finds the page's controller and points it at this
// dialog.
void TIWCustomLookup::ShowLookup() { TIWModalLookupController::New(&FOwner, *FModalLookup).Show(true); }

void TIWCustomLookup::LookupCallbackValue(const std::string& aValue) {
  if (CanEdit()) SetValue(aValue);
}

// OnChange runs after the value is stored, so a handler that reads Value sees the new one.
void TIWCustomLookup::SetValue(const std::string& aValue) {
  DoSetValue(aValue);
  if (OnChange) OnChange(*this);
  SetDisplay(FBtnClear, !aValue.empty());
}

void TIWCustomLookup::SetEnabled(bool aValue) {
  FEnabled = aValue;
  FBtnLookup.Enabled = aValue;
  FControl.Enabled = aValue;
}

void TIWCustomLookup::SetBtnClearDisplay(bool aValue) { SetDisplay(FBtnClear, aValue); }

void TIWCustomLookup::SetBtnLookupDisplay(bool aValue) { SetDisplay(FBtnLookup, aValue); }

void TIWCustomLookup::ToggleControlCss(const std::string& aClass, bool aFlag) {
  FControl.Css = ToggleCss(FControl.Css, aClass, aFlag);
}

// The dialog is written again at each render of the edit; its own script drops the copy when the
// body already holds one.
void TIWCustomLookup::RenderControl(TIWHTMLTag& tag) {
  tag.AddRawHTML(FBtnClear.RenderElement());
  tag.AddRawHTML(FBtnLookup.RenderElement());
  tag.AddRawHTML(FModalLookup->GenerateModal());
  tag.WrapIn("div").AddStringParam("class", "input-group");
}

// ---- TIWLookup ----

void TIWLookup::DoSetValue(const std::string& aValue) {
  FValue = aValue;
  FControl.Text = aValue;
}

// ---- TIWMultiLookup ----

TIWMultiLookup::TIWMultiLookup(TIWAppForm& aOwner, TIWEdit& aControl, TIWLookupProp& aLookupProp)
    : TIWCustomLookup(aOwner, aControl, aLookupProp) {
  // GenerateModal reads this flag to choose the columns and the way a choice is sent, so it must
  // be set before the edit is rendered.
  ModalLookup().MultiLookup = true;
  // The single Callback set by the base class stays in use beside this one: a scanned code arrives
  // there and replaces the whole list through DoSetValue.
  ModalLookup().CallbackMulti = [this](const std::vector<std::string>& values) { LookupCallbackMulti(values); };
  ModalLookup().ValuesProvider = [this] { return GetValues(); };
}

// The text is not split: "A;B" becomes one entry, not two.
void TIWMultiLookup::DoSetValue(const std::string& aValue) {
  FValueList->Clear();
  if (!aValue.empty()) FValueList->Add(aValue);
  FControl.Text = aValue;
}

std::string TIWMultiLookup::GetValue() const {
  std::string out;
  // The separator goes before every entry but the first: A, B and C give "A;B;C". A key that holds
  // ";" itself cannot be told apart here; GetValues keeps the keys separate.
  for (int i = 0; i < FValueList->Count(); ++i) out += (i ? ";" : "") + FValueList->Items(i);
  return out;
}

void TIWMultiLookup::LookupCallbackMulti(const std::vector<std::string>& aValues) {
  if (CanEdit()) SetValues(aValues);
}

void TIWMultiLookup::SetValues(const std::vector<std::string>& aValues) {
  FValueList->Clear();
  for (const std::string& value : aValues) FValueList->Add(value);
  // At this point ValueList is new but the edit still has its old text, so handlers should read
  // the values and not the edit.
  if (OnChange) OnChange(*this);
  if (aValues.empty())
    FControl.Text.clear();
  else if (aValues.size() == 1)
    FControl.Text = aValues.front();
  else
    FControl.Text = std::to_string(aValues.size()) + " selected";
  // Follows the text, not the count: a list of one empty key leaves the button hidden.
  SetDisplay(BtnClear(), !FControl.Text.empty());
}

// ---- TIWButtonLookup ----

TIWButtonLookup::TIWButtonLookup(TIWAppForm& aOwner, TIWButton& aControl, TIWLookupProp& aLookupProp)
    : TWebComponent(&aOwner), FOwner(aOwner), FOnAsyncClick(std::move(aControl.OnAsyncClick)) {
  IWAssert(!aControl.OnHTMLTag, "IWLookup", "the button already has a render handler");
  FModalLookup = std::make_unique<TIWModalLookup>(this, aControl.HTMLName(), aLookupProp);
  aControl.OnAsyncClick = [this](TIWCustomControl& sender, const TIWParams& params) {
    // The button's former handler runs first, so a title it changes in the definition is the one
    // Show writes.
    if (FOnAsyncClick) FOnAsyncClick(sender, params);
    TIWModalLookupController::New(&FOwner, *FModalLookup).Show(true);
  };
  // The dialog goes into a div after the button, since HTML allows no interactive content inside a
  // button.
  aControl.OnHTMLTag = [this](TIWHTMLTag& tag) { tag.AddAfter("div").AddRawHTML(FModalLookup->GenerateModal()); };
}

TIWButtonLookup& TIWButtonLookup::SetCallback(TIWModalLookup::TCallback aCallback) {
  FModalLookup->Callback = std::move(aCallback);
  return *this;
}

// ---- TIWFormLookup ----

TIWFormLookup::TIWFormLookup(TIWAppForm& aForm, const std::string& aID, TIWLookupProp& aLookupProp)
    : TWebComponent(&aForm), FForm(aForm), FModalLookup(std::make_unique<TIWModalLookup>(this, aID, aLookupProp)) {
  // The page has no render event of its own: its body scripts run at every full render, and this
  // one writes the dialog into a div of the body, where its script runs as it would in place.
  FForm.AddBodyScript("(function() {let holder = document.createElement(\"div\");document.body.appendChild(holder);"
                      "holder.appendChild(document.createRange().createContextualFragment(" +
                      ScriptString(FModalLookup->GenerateModal()) + "));})();");
}

// The markup was built once, in the constructor. Setting MultiLookup afterwards does not reach it,
// while a new title does, as Show writes it again.
void TIWFormLookup::Execute() { TIWModalLookupController::New(&FForm, *FModalLookup).Show(true); }

TIWFormLookup& TIWFormLookup::SetCallback(TIWModalLookup::TCallback aCallback) {
  FModalLookup->Callback = std::move(aCallback);
  return *this;
}

// ---- TIWCustomLookupList ----

int TIWCustomLookupList::IndexOf(const std::string& aID) const {
  // The search stops at the first match, so with a repeated id the later entries are reached by
  // neither Items nor SetItems.
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (strcasecmp(FList[i].first.c_str(), aID.c_str()) == 0) return int(i);
  return -1;
}

// Repeated ids are not refused: after adding X as "a" and Y as "A", Items("A") gives X, and
// SetItems("a", Z) replaces X and leaves Y.
int TIWCustomLookupList::Add(const std::string& aID, TIWCustomLookup* aValue) {
  FList.emplace_back(aID, aValue);
  return int(FList.size()) - 1;
}

TIWCustomLookup* TIWCustomLookupList::Items(const std::string& aID) const {
  const int index = IndexOf(aID);
  return index < 0 ? nullptr : FList[std::size_t(index)].second;
}

void TIWCustomLookupList::SetItems(const std::string& aID, TIWCustomLookup* aValue) {
  const int index = IndexOf(aID);
  if (index < 0)
    Add(aID, aValue);
  else
    FList[std::size_t(index)].second = aValue;
}

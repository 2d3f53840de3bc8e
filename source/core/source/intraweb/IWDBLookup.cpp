/*
 * Connects three kinds of lookup to a data set: an edit bound to the looked-up field, a label with
 * a separate text edit, and an edit that shows one field while the lookup fills another. Each
 * constructor checks the binding and then chains handlers to the data set, so state changes show
 * or hide the buttons. A chosen value travels from the modal's callback into the field, and for
 * the first two kinds the field's change event then updates the display.
 */
#include "IWDBLookup.h"

#include "Common.IW.h"
#include "IWUtilsEx.h"

#include <WebCss.h>
#include <WebEscape.h>
#include <WebEvents.h>

#include <stdexcept>

namespace {

// The data set of a data-aware control, with the field it names; throws std::invalid_argument
// when either is missing.
Framework::IDS& BoundDataSet(Framework::IDS* dataSource, const std::string& fieldName, const std::string& control) {
  // Checked once at construction, so the methods below can use the data source without testing it
  // for null.
  if (!dataSource) throw std::invalid_argument(control + ": the lookup needs a data source.");
  if (!dataSource->FindField(fieldName))
    throw std::invalid_argument(control + ": the data set has no field " + fieldName + ".");
  return *dataSource;
}

// Runs `handler` after the data set's state-change handler.
template <class THandler>
void ChainStateChange(Framework::IDS& ds, THandler handler) {
  // The slot is copied out, extended and stored back; extending the local alone would not reach
  // the data set.
  Framework::IDS::TStateChange slot = ds.OnStateChange();
  ChainEvent(slot, [handler](TDataSetState) { handler(); });
  ds.SetOnStateChange(slot);
}

// Runs `handler` after the data set's data-change handler when the field changed, or the row as a
// whole (moved, posted, cancelled).
template <class THandler>
void ChainFieldChange(Framework::IDS& ds, const std::string& fieldName, THandler handler) {
  // Resolved once and later compared by address, so the data set must keep this field object while
  // the handler is attached.
  const TField* field = ds.FindField(fieldName);
  Framework::IDS::TDataChange slot = ds.OnDataChange();
  ChainEvent(slot, [field, handler](const TField* changed) {
    if (!changed || changed == field) handler();
  });
  ds.SetOnDataChange(slot);
}

TIWButton& NewSearchButton(TIWAppForm& owner, const TIWCustomControl& control, const std::string& iconCss) {
  // The name comes from the control beside it, which keeps the search buttons of several lookups
  // on a page apart.
  auto& button = owner.Make<TIWButton>(owner, control.HTMLName() + "BtnLookup");
  button.SetParent(control.Parent());
  button.Css = "btn focus-ring border rounded-end";
  button.EmbeddedInOther = true;
  // The content is raw HTML, so the class text is escaped as an attribute.
  button.ContentHTML = "<i class=\"" + HtmlAttribute(iconCss) + "\"></i>";
  return button;
}

// Each opening makes a new controller, while the lookup itself is kept and used again.
void OpenLookup(TIWAppForm& owner, TIWModalLookup& lookup) { TIWModalLookupController::New(&owner, lookup).Show(true); }

}  // namespace

// ---- TIWDBLookup ----

TIWDBLookup::TIWDBLookup(TIWAppForm& aOwner, TIWDBEdit& aControl, TIWLookupProp& aLookupProp)
    : TIWCustomLookup(aOwner, aControl, aLookupProp), FDBEdit(aControl) {
  Framework::IDS& ds = BoundDataSet(aControl.DataSource, aControl.DataField, aControl.HTMLName());
  ChainStateChange(ds, [this] { ApplyState(); });
  ChainFieldChange(ds, aControl.DataField, [this] { FieldChanged(); });
  // Comes after the binding check, since it uses the data source at once, and gives the first
  // render the right look.
  ApplyState();
}

TField& TIWDBLookup::Field() const { return FDBEdit.DataSource->FieldByName(FDBEdit.DataField); }

bool TIWDBLookup::CanEdit() const { return IsEditing(*FDBEdit.DataSource); }

void TIWDBLookup::ApplyState() {
  const bool editing = CanEdit();
  // Active is tested first, so a closed data set counts as empty without its field being read.
  const bool empty = !FDBEdit.DataSource->Active() || Field().AsString().empty();
  // While editing, the search button continues the group on the right, so the edit gives up its
  // right border. Otherwise the edit is the last part and gets the rounded end.
  ToggleControlCss("border-end-0", editing);
  ToggleControlCss("rounded-end", !editing);
  ToggleControlCss("read-only-control", editing);
  SetBtnClearDisplay(editing && !empty);
  SetBtnLookupDisplay(editing);
}

// Outside edit and insert state the clear button stays hidden: clearing would write a field the
// data set does not let change.
void TIWDBLookup::FieldChanged() { SetBtnClearDisplay(CanEdit() && !Field().AsString().empty()); }

// The clear button needs no call here: the field's change reaches FieldChanged through the data
// set's handler.
void TIWDBLookup::DoSetValue(const std::string& aValue) { Field().SetAsString(aValue); }

std::string TIWDBLookup::GetValue() const { return Field().AsString(); }

// ---- TIWDBLabelLookup ----

TIWDBLabelLookup::TIWDBLabelLookup(TIWAppForm& aOwner, TIWDBLabel& aDBLabel, TIWEdit& aTextEdit,
                                   TIWLookupProp& aLookupProp, const std::string& aButtonImageCss)
    : TWebComponent(&aOwner),
      FOwner(aOwner),
      FDBLabel(aDBLabel),
      FTextEdit(aTextEdit),
      FBtnClear(aOwner.Make<TIWButton>(aOwner, aDBLabel.HTMLName() + "BtnClear")),
      FBtnLookup(NewSearchButton(aOwner, aTextEdit, aButtonImageCss)),
      FModalLookup(std::make_unique<TIWModalLookup>(this, aTextEdit.HTMLName(), aLookupProp)) {
  // Throws before any handler is attached to the controls or the data set.
  Framework::IDS& ds = BoundDataSet(aDBLabel.DataSource, aDBLabel.DataField, aDBLabel.HTMLName());
  FModalLookup->Callback = [this](const std::string& value) { LookupCallbackValue(value); };
  IWAssert(!FDBLabel.OnHTMLTag, "IWDBLookup", "the label already has a render handler");
  FDBLabel.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderLabel(tag); };
  // The label's classes move to the outer span made in RenderLabel, so that they cover the clear
  // button too. They are cleared here to keep them from applying twice.
  FLabelCss = FDBLabel.Css;
  FDBLabel.Css.clear();

  FBtnClear.SetParent(FDBLabel.Parent());
  FBtnClear.Css = "bg-transparent focus-ring border-0 p-0 ms-1";
  FBtnClear.EmbeddedInOther = true;
  FBtnClear.ContentHTML = "<i class=\"fa fa-times\"></i>";
  FBtnClear.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { SetValue(""); };

  ChainStateChange(ds, [this] { ApplyState(); });
  ChainFieldChange(ds, FDBLabel.DataField, [this] { FieldChanged(); });

  FTextEdit.Css = "form-control border-end-0";
  // RenderTextEdit is assigned, not chained, so an existing handler would be lost.
  IWAssert(!FTextEdit.OnHTMLTag, "IWDBLookup", "the text edit already has a render handler");
  FTextEdit.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderTextEdit(tag); };
  FBtnLookup.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { OpenLookup(FOwner, *FModalLookup); };
}

TIWDBLabelLookup::~TIWDBLabelLookup() = default;

TField& TIWDBLabelLookup::Field() const { return FDBLabel.DataSource->FieldByName(FDBLabel.DataField); }

bool TIWDBLabelLookup::CanEdit() const { return IsEditing(*FDBLabel.DataSource); }

void TIWDBLabelLookup::LookupCallbackValue(const std::string& aValue) {
  // The data set may have left edit state while the modal was open, so the state is tested when
  // the answer arrives. A late value is dropped without an error.
  if (CanEdit()) SetValue(aValue);
}

void TIWDBLabelLookup::SetValue(const std::string& aValue) {
  Field().SetAsString(aValue);
  // Called after the write, so the handler reads the new value from the field. Clearing comes this
  // way too, with empty text.
  if (OnChange) OnChange(*this);
}

void TIWDBLabelLookup::ApplyState() {
  const bool editing = CanEdit();
  FTextEdit.Css = ToggleCss(FTextEdit.Css, "border-end-0", editing);
  FTextEdit.Css = ToggleCss(FTextEdit.Css, "rounded-end", !editing);
  SetDisplay(FBtnLookup, editing);
  // Opening or closing the data set also changes whether the label has text to show, so its
  // display is worked out again here.
  FieldChanged();
  SetDisplay(FBtnClear, editing);
}

void TIWDBLabelLookup::FieldChanged() {
  // The test of Active must stay first, as it keeps the field of a closed data set from being
  // read.
  SetDisplay(FDBLabel, FDBLabel.DataSource->Active() && !Field().AsString().empty());
}

void TIWDBLabelLookup::RenderLabel(TIWHTMLTag& tag) {
  // The button is added behind the label before the wrapping, so both end up inside the one outer
  // span.
  tag.AddAfter("span").AddRawHTML(FBtnClear.RenderElement());
  tag.WrapIn("span").AddStringParam("class", FLabelCss);
}

void TIWDBLabelLookup::RenderTextEdit(TIWHTMLTag& tag) {
  tag.AddRawHTML(FBtnLookup.RenderElement());
  // The modal's markup is made anew with each render of the edit and stands in the same group.
  tag.AddRawHTML(FModalLookup->GenerateModal());
  tag.WrapIn("div").AddStringParam("class", "input-group");
}

// ---- TIWDBFieldLookup ----

TIWDBFieldLookup::TIWDBFieldLookup(TIWAppForm& aOwner, const std::string& aFieldName, TIWDBEdit& aDBTextEdit,
                                   TIWLookupProp& aLookupProp, const std::string& aButtonImageCss)
    : TWebComponent(&aOwner),
      FOwner(aOwner),
      FFieldName(aFieldName),
      FDBTextEdit(aDBTextEdit),
      FBtnLookup(NewSearchButton(aOwner, aDBTextEdit, aButtonImageCss)),
      FModalLookup(std::make_unique<TIWModalLookup>(this, aDBTextEdit.HTMLName(), aLookupProp)) {
  Framework::IDS& ds = BoundDataSet(aDBTextEdit.DataSource, aDBTextEdit.DataField, aDBTextEdit.HTMLName());
  // The second call checks the field the lookup writes, which may differ from the one the edit
  // shows. Its result is the same data set, so only the exception matters.
  BoundDataSet(&ds, aFieldName, aDBTextEdit.HTMLName());
  FModalLookup->Callback = [this](const std::string& value) { LookupCallbackValue(value); };
  FDBTextEdit.Css = "form-control border-end-0";
  // Chained, so a render handler already on the edit is kept, where the label lookup insists on
  // being the only one.
  ChainEvent(FDBTextEdit.OnHTMLTag, [this](TIWHTMLTag& tag) {
    tag.AddRawHTML(FBtnLookup.RenderElement());
    tag.AddRawHTML(FModalLookup->GenerateModal());
    tag.WrapIn("div").AddStringParam("class", "input-group");
  });
  ChainStateChange(ds, [this] { ApplyState(); });
  FBtnLookup.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { OpenLookup(FOwner, *FModalLookup); };
  ApplyState();
}

TIWDBFieldLookup::~TIWDBFieldLookup() = default;

bool TIWDBFieldLookup::CanEdit() const { return IsEditing(*FDBTextEdit.DataSource); }

void TIWDBFieldLookup::LookupCallbackValue(const std::string& aValue) {
  // Writes the named field, not the edit's own. With an edit on a name field and aFieldName set to
  // a key field, the key is stored; what the edit then shows is up to the data set.
  if (CanEdit()) FDBTextEdit.DataSource->FieldByName(FFieldName).SetAsString(aValue);
}

// Depends on the state alone, as there is no clear button that would have to follow the value.
// That is why the constructor chains no field-change handler.
void TIWDBFieldLookup::ApplyState() {
  const bool editing = CanEdit();
  FDBTextEdit.Css = ToggleCss(FDBTextEdit.Css, "border-end-0", editing);
  FDBTextEdit.Css = ToggleCss(FDBTextEdit.Css, "rounded-end", !editing);
  SetDisplay(FBtnLookup, editing);
}

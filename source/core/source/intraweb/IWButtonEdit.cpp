/*
 * Joins an edit and a button into one input group when the edit is rendered. The data set's state
 * sets the icon and the edit's read-only look through ApplyState, while SetOnAsyncClick alone
 * decides whether the button is enabled. The icon is kept as text and reaches the button at the
 * next render.
 */
#include "IWButtonEdit.h"

#include <WebCss.h>
#include <WebEvents.h>

TIWButtonEdit::TIWButtonEdit(TIWAppForm& aOwner, TIWDBEdit& aControl)
    : TWebComponent(&aOwner), FDBEdit(aControl), FButton(aOwner.Make<TIWButton>(aOwner, aControl.Name + "Button")) {
  FDBEdit.Css = "form-control border-end-0";
  // Assigned rather than chained, so it takes the place of an earlier render handler.
  FDBEdit.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderEdit(tag); };
  FButton.SetParent(FDBEdit.Parent());
  FButton.Css = "btn focus-ring border rounded-end disabled";
  FButton.Visible = true;
  FButton.Enabled = false;
  FButton.EmbeddedInOther = true;
  if (FDBEdit.DataSource) {
    Framework::IDS::TStateChange stateChange = FDBEdit.DataSource->OnStateChange();
    ChainEvent(stateChange, [this](TDataSetState) { ApplyState(); });
    FDBEdit.DataSource->SetOnStateChange(stateChange);
  }
  ApplyState();
}

void TIWButtonEdit::ApplyState() {
  // Without a data source this is false for good, and the icon stays the eye.
  const bool editing = FDBEdit.DataSource && IsEditing(*FDBEdit.DataSource);
  FDBEdit.Css = ToggleCss(FDBEdit.Css, "read-only-control", editing && !FDBEdit.Editable);
  FButtonIcon = editing ? "<i class=\"fa fa-pencil\"></i>" : "<i class=\"fa fa-eye\"></i>";
}

void TIWButtonEdit::SetOnAsyncClick(TIWAsyncEvent aEvent) {
  const bool assigned = static_cast<bool>(aEvent);
  FButton.OnAsyncClick = std::move(aEvent);
  FButton.Enabled = assigned;
  // The class follows Enabled, so the button's look and behaviour agree. An empty event turns both
  // off again.
  FButton.Css = ToggleCss(FButton.Css, "disabled", !assigned);
}

void TIWButtonEdit::RenderEdit(TIWHTMLTag& tag) {
  FButton.ContentHTML = FButtonIcon;
  tag.AddRawHTML(FButton.RenderElement());
  // Wrapping comes last, so the group encloses both the edit and the button.
  tag.WrapIn("div").AddStringParam("class", "input-group");
}

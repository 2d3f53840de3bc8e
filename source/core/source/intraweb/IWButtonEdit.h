#pragma once

#include <WebDBControls.h>

// A data-aware edit with an action button in the same Bootstrap input group: a pencil while the
// data set is being edited, an eye otherwise; the button is enabled only with a click handler.
// The button is made on the page beside the edit and written inside the edit's group. Owned by
// the page.
class TIWButtonEdit : public TWebComponent {
public:
  TIWButtonEdit(TIWAppForm& aOwner, TIWDBEdit& aControl);

  void SetOnAsyncClick(TIWAsyncEvent aEvent);
  TIWButton& Button() const { return FButton; }
  const std::string& ButtonIcon() const { return FButtonIcon; }

private:
  void ApplyState();
  void RenderEdit(TIWHTMLTag& tag);

  TIWDBEdit& FDBEdit;
  TIWButton& FButton;
  std::string FButtonIcon;
};

#include "IWBSStyle.h"

#include <AsciiText.h>
#include <WebEvents.h>

namespace {

// Chains a handler giving the first "input" child of the control's element the class (and the
// switch role, when asked).
void StyleFirstInput(TIWCustomControl& control, bool asSwitch) {
  ChainEvent(control.OnHTMLTag, [asSwitch](TIWHTMLTag& tag) {
    for (TIWHTMLTag* child : tag.Children())
      if (SameTextAscii(child->TagName(), "input")) {
        child->AddClass("form-check-input");
        if (asSwitch) child->AddStringParam("role", "switch");
        return;
      }
  });
}

}  // namespace

TIWBSStyleCheckBox::TIWBSStyleCheckBox(TIWAppForm& aOwner, TIWCheckBox& aControl) : TWebComponent(&aOwner) {
  StyleFirstInput(aControl, false);
}

TIWBSStyleRadioButton::TIWBSStyleRadioButton(TIWAppForm& aOwner, TIWRadioButton& aControl) : TWebComponent(&aOwner) {
  StyleFirstInput(aControl, false);
}

TIWBSStyleSwitch::TIWBSStyleSwitch(TIWAppForm& aOwner, TIWCheckBox& aControl) : TWebComponent(&aOwner) {
  StyleFirstInput(aControl, true);
}

TIWBSStyleTooltips::TIWBSStyleTooltips(TIWAppForm& aOwner, TIWLabel& aControl)
    : TWebComponent(&aOwner), FTitle(aControl.Caption) {
  aControl.Caption = "<i class=\"uil-info-circle\"></i>";
  aControl.RawText = true;
  ChainEvent(aControl.OnHTMLTag, [this](TIWHTMLTag& tag) {
    tag.AddStringParam("data-bs-toggle", "tooltip");
    tag.AddStringParam("data-bs-title", FTitle);  // escaped as an attribute when written
    tag.AddIntegerParam("tabindex", 0);
  });
}

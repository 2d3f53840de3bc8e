#pragma once

#include <WebStdControls.h>

#include <string>

// Bootstrap 5 looks for plain controls, each attached to its control's render event (chained, so
// a handler already there still runs first). Owned by the page.

// The check box's input gets "form-check-input".
class TIWBSStyleCheckBox : public TWebComponent {
public:
  TIWBSStyleCheckBox(TIWAppForm& aOwner, TIWCheckBox& aControl);
};

class TIWBSStyleRadioButton : public TWebComponent {
public:
  TIWBSStyleRadioButton(TIWAppForm& aOwner, TIWRadioButton& aControl);
};

// A check box drawn as a switch: "form-check-input" and role="switch" on its input.
class TIWBSStyleSwitch : public TWebComponent {
public:
  TIWBSStyleSwitch(TIWAppForm& aOwner, TIWCheckBox& aControl);
};

// Turns a label into an information icon whose tooltip is the label's former caption (shown as
// text). The page must initialise tooltips (InitializeTooltips).
class TIWBSStyleTooltips : public TWebComponent {
public:
  TIWBSStyleTooltips(TIWAppForm& aOwner, TIWLabel& aControl);
  const std::string& Title() const { return FTitle; }

private:
  std::string FTitle;
};

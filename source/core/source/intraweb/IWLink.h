#pragma once

#include <WebStdControls.h>

// A label written as a link acting as a button: its click is the control's event, the address
// goes nowhere.
class TIWLink : public TIWLabel {
public:
  using TIWLabel::TIWLabel;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

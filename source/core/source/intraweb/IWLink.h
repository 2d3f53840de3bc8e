#pragma once

#include <WebStdControls.h>

#include <string>

// A link acting as a button: its click is the control's event, the address goes nowhere.
class TIWLink : public TIWCustomControl {
public:
  using TIWCustomControl::TIWCustomControl;
  std::string Caption;
  // The caption is program markup (an icon) written as it stands, not text.
  bool RawText = false;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

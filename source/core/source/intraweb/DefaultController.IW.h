#pragma once

#include <Framework.DS.h>
#include <WebStdControls.h>

// A button and a label marking the current record as the default one ("IsDefault"): the label
// shows on the default record, the button on the others, enabled only while editing; a click asks
// for confirmation and then sets the field. Owned by the page.
class TIWDefault_Controller : public TWebComponent {
public:
  TIWDefault_Controller(TIWAppForm& aOwner, TIWButton& aButton, TIWLabel& aLabel, Framework::IDS& aDataSource);

private:
  void Click();
  void ApplyState();

  TIWButton& FButton;
  TIWLabel& FLabel;
  Framework::IDS& FDataSource;
  TIWAppForm& FForm;
};

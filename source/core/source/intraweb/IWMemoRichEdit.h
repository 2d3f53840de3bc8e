#pragma once

#include <Framework.DS.h>
#include <WebEvents.h>
#include <WebStdControls.h>

#include <memory>
#include <string>

// A memo editing a rich-text field as plain text: it shows the field's plain text, is editable
// only while the data set is in edit or insert state, and writes what the user types back as rich
// text. Owned by the page.
class TIWMemoToRichEdit : public TWebComponent {
public:
  TIWMemoToRichEdit(TIWAppForm& aOwner, Framework::IDS& aDataSource, std::string aField, TIWMemo& aControl);

private:
  void StateChange(TDataSetState state);
  void MemoChange();

  TIWMemo& FControl;
  Framework::IDS& FDataSet;
  std::string FField;
};

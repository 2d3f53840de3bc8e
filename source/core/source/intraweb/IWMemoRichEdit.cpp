/*
 * Keeps a memo and a rich-text field in step: a state change of the data set loads the field as
 * plain text and sets whether the memo can be edited, and a change in the memo is written back as
 * rich text.
 */
#include "IWMemoRichEdit.h"

#include <RichText.h>
#include <WebDBControls.h>

TIWMemoToRichEdit::TIWMemoToRichEdit(TIWAppForm& aOwner, Framework::IDS& aDataSource, std::string aField,
                                     TIWMemo& aControl)
    : TWebComponent(&aOwner), FControl(aControl), FDataSet(aDataSource), FField(std::move(aField)) {
  Framework::IDS::TStateChange stateChange = FDataSet.OnStateChange();
  ChainEvent(stateChange, [this](TDataSetState state) { StateChange(state); });
  // The handler was chained onto a local copy, which takes effect once it is set back.
  FDataSet.SetOnStateChange(stateChange);
  ChainEvent(FControl.OnAsyncChange, [this](TIWCustomControl&, const TIWParams&) { MemoChange(); });
}

void TIWMemoToRichEdit::StateChange(TDataSetState state) {
  // In other states the field is not read, and the memo keeps its last text.
  if (state == TDataSetState::Browse || state == TDataSetState::Edit || state == TDataSetState::Insert)
    FControl.Text = RichTextToPlainText(FDataSet.FieldByName(FField).AsString());
  FControl.Editable = IsEditing(FDataSet);
}

void TIWMemoToRichEdit::MemoChange() { FDataSet.FieldByName(FField).SetAsString(PlainTextToRichText(FControl.Text)); }

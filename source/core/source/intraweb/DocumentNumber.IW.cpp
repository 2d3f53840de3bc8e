/*
 * Feeds one placeholder by two routes. The render handler writes it into the edit's tag, and the
 * data-change handler sends a script for an edit the browser already shows. Both read the number
 * from the data set at that moment.
 */
#include "DocumentNumber.IW.h"

#include <WebEscape.h>
#include <WebEvents.h>

TIWNextDocNo::TIWNextDocNo(TIWAppForm& aOwner, TIWDBEdit& aControl, std::string aFieldName)
    : TWebComponent(&aOwner), FControl(aControl), FFieldName(std::move(aFieldName)), FForm(aOwner) {
  Framework::IDS::TDataChange dataChange = FControl.DataSource->OnDataChange();
  ChainEvent(dataChange, [this](const TField* field) {
    // A null field means no single field changed, and is skipped like the other fields.
    if (!field || field->FieldName() != "DocNoSetKey") return;
    FForm.ExecuteJS("$(" + ScriptString("#" + FControl.HTMLName()) + ").attr(\"placeholder\", " +
                    ScriptString(GetNextDocNo()) + ");");
  });
  FControl.DataSource->SetOnDataChange(dataChange);
  ChainEvent(FControl.OnHTMLTag, [this](TIWHTMLTag& tag) { tag.AddStringParam("placeholder", GetNextDocNo()); });
}

std::string TIWNextDocNo::GetNextDocNo() const { return FControl.DataSource->FieldByName(FFieldName).AsString(); }

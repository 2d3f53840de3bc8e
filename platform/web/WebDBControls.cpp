/*
 * Ties an edit and a label to a field of a data set. Rendering copies the field's text into the
 * control before the base class builds the tag; for the edit, a posted value goes the other way,
 * into the field.
 */
#include "WebDBControls.h"

bool IsEditing(const Framework::IDS& dataSource) {
  return dataSource.State() == TDataSetState::Edit || dataSource.State() == TDataSetState::Insert;
}

void TIWDBEdit::TakeBrowserValue(const TIWParams& params) {
  // Must run first, since the field is written from Text and not from params.
  TIWEdit::TakeBrowserValue(params);
  if (DataSource && params.Has("value") && IsEditing(*DataSource)) DataSource->FieldByName(DataField).SetAsString(Text);
}

std::unique_ptr<TIWHTMLTag> TIWDBEdit::RenderTag() {
  const bool editing = DataSource && IsEditing(*DataSource);
  if (DataSource && DataSource->Active()) {
    TField* field = DataSource->FindField(DataField);
    Text = field ? field->AsString() : std::string();
  }
  std::unique_ptr<TIWHTMLTag> tag = TIWEdit::RenderTag();
  if (!editing && Editable) tag->AddBoolParam("readonly");
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWDBLabel::RenderTag() {
  if (DataSource && DataSource->Active()) {
    TField* field = DataSource->FindField(DataField);
    Caption = field ? field->AsString() : std::string();
  }
  RawText = false;
  return TIWLabel::RenderTag();
}

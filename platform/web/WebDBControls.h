#pragma once

#include "WebStdControls.h"

#include <Framework.DS.h>

#include <string>

// A text input bound to a field of a data set: it shows the field's text, and in edit or insert
// state a change from the browser is written to the field. Outside those states it is read-only.
class TIWDBEdit : public TIWEdit {
public:
  using TIWEdit::TIWEdit;
  Framework::IDS* DataSource = nullptr;
  std::string DataField;

  void TakeBrowserValue(const TIWParams& params) override;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// A label showing the text of a field of a data set (as text, never as markup).
class TIWDBLabel : public TIWLabel {
public:
  using TIWLabel::TIWLabel;
  Framework::IDS* DataSource = nullptr;
  std::string DataField;

protected:
  std::unique_ptr<TIWHTMLTag> RenderTag() override;
};

// Whether the data set is in edit or insert state.
bool IsEditing(const Framework::IDS& dataSource);

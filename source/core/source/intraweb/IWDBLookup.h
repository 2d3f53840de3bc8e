#pragma once

#include "IWLookup.h"

#include <WebDBControls.h>

#include <memory>
#include <string>

// Lookups bound to a field of a data set. They follow the data set's state and the field's
// changes through chained events (the handlers already there keep running first), and take a
// choice only while the data set is in edit or insert state. Each needs a data source whose data
// set has the named field: construction throws std::invalid_argument otherwise.

// The lookup edit over a data-aware edit: the choice is written into the edit's field. Outside
// edit and insert state both buttons are hidden and the edit is rounded at its end.
class TIWDBLookup : public TIWCustomLookup {
public:
  TIWDBLookup(TIWAppForm& aOwner, TIWDBEdit& aControl, TIWLookupProp& aLookupProp);

protected:
  bool CanEdit() const override;
  void DoSetValue(const std::string& aValue) override;
  std::string GetValue() const override;

private:
  void ApplyState();
  void FieldChanged();
  TField& Field() const;

  TIWDBEdit& FDBEdit;
};

// A data-aware label showing the chosen value, with a clear button after it, and a separate edit
// whose search button opens the dialog. The label is shown only while its field holds text.
// Neither the label nor the edit may have a render handler of their own (EIWAssertion). The state
// is applied at the data set's first state change.
class TIWDBLabelLookup : public TWebComponent {
public:
  TIWDBLabelLookup(TIWAppForm& aOwner, TIWDBLabel& aDBLabel, TIWEdit& aTextEdit, TIWLookupProp& aLookupProp,
                   const std::string& aButtonImageCss);
  ~TIWDBLabelLookup() override;

  // Writes the value into the label's field, then calls OnChange.
  void SetValue(const std::string& aValue);
  TIWButton& BtnClear() const { return FBtnClear; }
  TIWButton& BtnLookup() const { return FBtnLookup; }
  TIWModalLookup& ModalLookup() const { return *FModalLookup; }
  const std::string& LabelCss() const { return FLabelCss; }

  TIWNotifyEvent OnChange;

private:
  bool CanEdit() const;
  void LookupCallbackValue(const std::string& aValue);
  void ApplyState();
  void FieldChanged();
  TField& Field() const;
  void RenderLabel(TIWHTMLTag& tag);
  void RenderTextEdit(TIWHTMLTag& tag);

  TIWAppForm& FOwner;
  TIWDBLabel& FDBLabel;
  TIWEdit& FTextEdit;
  std::string FLabelCss;
  TIWButton& FBtnClear;
  TIWButton& FBtnLookup;
  std::unique_ptr<TIWModalLookup> FModalLookup;
};

// A data-aware edit whose search button's choice goes into another field (aFieldName) of the same
// data set.
class TIWDBFieldLookup : public TWebComponent {
public:
  TIWDBFieldLookup(TIWAppForm& aOwner, const std::string& aFieldName, TIWDBEdit& aDBTextEdit,
                   TIWLookupProp& aLookupProp, const std::string& aButtonImageCss);
  ~TIWDBFieldLookup() override;

  TIWButton& BtnLookup() const { return FBtnLookup; }
  TIWModalLookup& ModalLookup() const { return *FModalLookup; }

private:
  bool CanEdit() const;
  void LookupCallbackValue(const std::string& aValue);
  void ApplyState();

  TIWAppForm& FOwner;
  std::string FFieldName;
  TIWDBEdit& FDBTextEdit;
  TIWButton& FBtnLookup;
  std::unique_ptr<TIWModalLookup> FModalLookup;
};

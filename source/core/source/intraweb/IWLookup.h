#pragma once

#include "IWModalLookup.h"

#include <Framework.ValueList.h>
#include <WebEvents.h>
#include <WebStdControls.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Lookup controls: components that attach the lookup dialog to controls a page already has. Each
// is made by the page (TIWAppForm::Make) with the page as its owner, since the page's lookup
// controller serves the dialog; the buttons they add are made on the page beside the control and
// written inside the control's markup. They do not own the definitions they are given.

using TIWNotifyEvent = std::function<void(TWebComponent& sender)>;

// A read-only edit with a clear button and a search button in one Bootstrap input group. The
// edit's key-press and render events are taken over; typing a key or pressing the search button
// opens the dialog (when CanEdit), the clear button sets an empty value.
class TIWCustomLookup : public TWebComponent {
public:
  TIWCustomLookup(TIWAppForm& aOwner, TIWEdit& aControl, TIWLookupProp& aLookupProp);
  ~TIWCustomLookup() override;

  std::string Value() const { return GetValue(); }
  // DoSetValue, then OnChange, then the clear button shows exactly when the value is not empty.
  void SetValue(const std::string& aValue);
  bool Enabled() const { return FEnabled; }
  // Enables the search button and the edit; the clear button is left as it is.
  void SetEnabled(bool aValue);
  void SetBtnClearDisplay(bool aValue);
  void SetBtnLookupDisplay(bool aValue);
  void ToggleControlCss(const std::string& aClass, bool aFlag);

  TIWEdit& Control() const { return FControl; }
  TIWButton& BtnClear() const { return FBtnClear; }
  TIWButton& BtnLookup() const { return FBtnLookup; }
  TIWModalLookup& ModalLookup() const { return *FModalLookup; }
  // Opens the dialog through the page's lookup controller.
  void ShowLookup();

  TIWNotifyEvent OnChange;

protected:
  virtual bool CanEdit() const { return true; }
  virtual void DoSetValue(const std::string& aValue) {}
  virtual std::string GetValue() const = 0;
  // A choice from the dialog: taken only when CanEdit.
  void LookupCallbackValue(const std::string& aValue);

  TIWAppForm& FOwner;
  TIWEdit& FControl;

private:
  void RenderControl(TIWHTMLTag& tag);

  bool FEnabled = true;
  TIWButton& FBtnClear;
  TIWButton& FBtnLookup;
  std::unique_ptr<TIWModalLookup> FModalLookup;
};

// A single value, shown in the edit.
class TIWLookup : public TIWCustomLookup {
public:
  using TIWCustomLookup::TIWCustomLookup;

protected:
  void DoSetValue(const std::string& aValue) override;
  std::string GetValue() const override { return FValue; }

private:
  std::string FValue;
};

// Several values: the dialog offers multiple choice with the chosen keys preselected; the edit
// shows the one value, or "<n> selected" for two or more. Value is the keys joined with ";".
class TIWMultiLookup : public TIWCustomLookup {
public:
  TIWMultiLookup(TIWAppForm& aOwner, TIWEdit& aControl, TIWLookupProp& aLookupProp);

  Framework::IValueList ValueList() const { return FValueList; }
  std::vector<std::string> GetValues() const { return FValueList->Values(); }
  // The list becomes exactly these values, in order; then OnChange and the edit's text.
  void SetValues(const std::vector<std::string>& aValues);

protected:
  // Empties the list and adds the value (as one entry) unless it is empty.
  void DoSetValue(const std::string& aValue) override;
  std::string GetValue() const override;

private:
  void LookupCallbackMulti(const std::vector<std::string>& aValues);

  Framework::IValueList FValueList = Framework::NewValueList();
};

// A plain button that opens the dialog after its own click handler. The button must have no
// render handler of its own (EIWAssertion); the dialog's markup follows the button.
class TIWButtonLookup : public TWebComponent {
public:
  TIWButtonLookup(TIWAppForm& aOwner, TIWButton& aControl, TIWLookupProp& aLookupProp);
  TIWButtonLookup& SetCallback(TIWModalLookup::TCallback aCallback);
  TIWModalLookup& ModalLookup() const { return *FModalLookup; }

private:
  TIWAppForm& FOwner;
  TIWAsyncEvent FOnAsyncClick;
  std::unique_ptr<TIWModalLookup> FModalLookup;
};

// A dialog of the page itself, opened by code (Execute); its markup is added to the page body on
// every full render.
class TIWFormLookup : public TWebComponent {
public:
  TIWFormLookup(TIWAppForm& aForm, const std::string& aID, TIWLookupProp& aLookupProp);
  void Execute();
  TIWFormLookup& SetCallback(TIWModalLookup::TCallback aCallback);
  TIWModalLookup& ModalLookup() const { return *FModalLookup; }

private:
  TIWAppForm& FForm;
  std::unique_ptr<TIWModalLookup> FModalLookup;
};

// Lookup components by id, in the order added (ids compare without regard to letter case; an id
// may occur twice). The components are not owned.
class TIWCustomLookupList {
public:
  // Appends the pair; returns its index.
  int Add(const std::string& aID, TIWCustomLookup* aValue);
  // The component of the first entry with the id, or null.
  TIWCustomLookup* Items(const std::string& aID) const;
  // Replaces the component of the first entry with the id, or appends the pair.
  void SetItems(const std::string& aID, TIWCustomLookup* aValue);
  int Count() const { return int(FList.size()); }

private:
  int IndexOf(const std::string& aID) const;
  std::vector<std::pair<std::string, TIWCustomLookup*>> FList;
};

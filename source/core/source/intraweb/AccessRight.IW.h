#pragma once

#include <WebControl.h>
#include <WebEvents.h>

#include <memory>
#include <string>

// Guards that check the logged-on user's right on a command before a button's own click handler
// runs. Each guarded button's click handler becomes a chain: the check first, then the handler the
// button had when the guard was made. A missing right throws Framework::EAccessDenied with the
// refusal text and the button's handler does not run. Replacing a button's handler afterwards
// replaces the whole chain, check included. Guards are owned by the page they guard.

using TIWClickEvent = TMulticastEvent<TIWCustomControl&, const TIWParams&>;

// New (right "new", refusal InsertsAreNotAllowed), Edit ("edit", ModificationsAreNotAllowed) and
// Delete ("delete", DeletesAreNotAllowed) of a browse page.
class TIWBrowse_AccessRight : public TWebComponent {
public:
  TIWBrowse_AccessRight(TIWAppForm& aOwner, std::string aCommandID, TIWCustomControl& aIWControl_New,
                        TIWCustomControl& aIWControl_Edit, TIWCustomControl& aIWControl_Delete);

private:
  std::string FCommandID;
  std::shared_ptr<TIWClickEvent> FEvent_OnNewAsyncClick;
  std::shared_ptr<TIWClickEvent> FEvent_OnEditAsyncClick;
  std::shared_ptr<TIWClickEvent> FEvent_OnDeleteAsyncClick;
};

// Edit, Print (right "print", refusal YouDoNotHaverPermissionToReport) and New of an entry page;
// Print and New may be null and are then left alone.
class TIWEntry_AccessRight : public TWebComponent {
public:
  TIWEntry_AccessRight(TIWAppForm& aOwner, std::string aCommandID, TIWCustomControl& aIWControl_Edit,
                       TIWCustomControl* aIWControl_Print = nullptr, TIWCustomControl* aIWControl_New = nullptr);

private:
  std::string FCommandID;
  std::shared_ptr<TIWClickEvent> FEvent_OnEditAsyncClick;
  std::shared_ptr<TIWClickEvent> FEvent_OnPrintAsyncClick;
  std::shared_ptr<TIWClickEvent> FEvent_OnNewAsyncClick;
};

// The process button of a print page, under the right "print".
class TIWPrint_AccessRight : public TWebComponent {
public:
  TIWPrint_AccessRight(TIWAppForm& aOwner, std::string aCommandID, TIWCustomControl& aIWControl_Process);

private:
  std::string FCommandID;
  std::shared_ptr<TIWClickEvent> FEvent_OnPrintAsyncClick;
};

/*
 * Puts a rights check in front of the click handlers of page buttons. Each constructor passes its
 * buttons to Guard with a right and a refusal text, and Guard swaps the handler for a chain of
 * check and earlier handler. A page must therefore assign its own handlers before it creates the
 * guard object.
 */
#include "AccessRight.IW.h"

#include <Framework.AccessRight.h>
#include <Framework.Texts.h>

namespace {

using Framework::TTextId;

std::shared_ptr<TIWClickEvent> Guard(TIWCustomControl& control, const std::string& commandId, int bit,
                                     std::string refusal) {
  auto chain = std::make_shared<TIWClickEvent>();
  // Captures by value because the check runs long after Guard has returned. The result of HasRight
  // is ignored: a refusal stops the chain by throwing.
  chain->Add([commandId, bit, refusal = std::move(refusal)](TIWCustomControl&, const TIWParams&) {
    Framework::TAccessRight::HasRight(commandId, bit, false, refusal);
  });
  // The old handler must be copied before the next line replaces it; in the other order the chain
  // would call itself without end.
  chain->Add(control.OnAsyncClick);
  // The lambda shares ownership of the chain, so the button still works if the guard object is
  // destroyed first.
  control.OnAsyncClick = [chain](TIWCustomControl& sender, const TIWParams& params) { chain->Invoke(sender, params); };
  return chain;
}

std::string PrintRefusal() {
  std::string text = Framework::Text(TTextId::YouDoNotHaverPermissionToReport);
  // A text without "%s" is used unchanged.
  if (const auto at = text.find("%s"); at != std::string::npos)
    text.replace(at, 2, Framework::Text(TTextId::PrintAction_Print));
  return text;
}

}  // namespace

// FCommandID is declared before the events and so is initialised first; the guards read the member
// because the parameter has been moved from.
TIWBrowse_AccessRight::TIWBrowse_AccessRight(TIWAppForm& aOwner, std::string aCommandID,
                                             TIWCustomControl& aIWControl_New, TIWCustomControl& aIWControl_Edit,
                                             TIWCustomControl& aIWControl_Delete)
    : TWebComponent(&aOwner),
      FCommandID(std::move(aCommandID)),
      FEvent_OnNewAsyncClick(
          Guard(aIWControl_New, FCommandID, Framework::rbNew, Framework::Text(TTextId::InsertsAreNotAllowed))),
      FEvent_OnEditAsyncClick(Guard(aIWControl_Edit, FCommandID, Framework::rbEdit,
                                    Framework::Text(TTextId::ModificationsAreNotAllowed))),
      FEvent_OnDeleteAsyncClick(Guard(aIWControl_Delete, FCommandID, Framework::rbDelete,
                                      Framework::Text(TTextId::DeletesAreNotAllowed))) {}

TIWEntry_AccessRight::TIWEntry_AccessRight(TIWAppForm& aOwner, std::string aCommandID,
                                           TIWCustomControl& aIWControl_Edit, TIWCustomControl* aIWControl_Print,
                                           TIWCustomControl* aIWControl_New)
    : TWebComponent(&aOwner), FCommandID(std::move(aCommandID)) {
  FEvent_OnEditAsyncClick =
      Guard(aIWControl_Edit, FCommandID, Framework::rbEdit, Framework::Text(TTextId::ModificationsAreNotAllowed));
  if (aIWControl_Print) FEvent_OnPrintAsyncClick = Guard(*aIWControl_Print, FCommandID, Framework::rbPrint, PrintRefusal());
  if (aIWControl_New)
    FEvent_OnNewAsyncClick =
        Guard(*aIWControl_New, FCommandID, Framework::rbNew, Framework::Text(TTextId::InsertsAreNotAllowed));
}

TIWPrint_AccessRight::TIWPrint_AccessRight(TIWAppForm& aOwner, std::string aCommandID,
                                           TIWCustomControl& aIWControl_Process)
    : TWebComponent(&aOwner),
      FCommandID(std::move(aCommandID)),
      FEvent_OnPrintAsyncClick(Guard(aIWControl_Process, FCommandID, Framework::rbPrint, PrintRefusal())) {}

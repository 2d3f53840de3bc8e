/*
 * Turns stored provider numbers into enumeration values and dispatches a button to the action it
 * names.
 */
#include "POSModels.h"

#include "GeneralHelpers.h"

#include <AsciiText.h>

TPOSPaymentGatewayProvider PaymentProviderFromNumber(std::int64_t number) {
  return number >= 0 && number <= 3 ? TPOSPaymentGatewayProvider(number) : TPOSPaymentGatewayProvider::pgpNotApplicable;
}

bool InvokePosButtonAction(const std::vector<TPosButtonAction>& actions, const TPosButton& button) {
  const std::string name = TrimText(button.SysActionName);
  for (const TPosButtonAction& action : actions) {
    if (!SameTextAscii(action.ActionName, name)) continue;
    // A matching entry without a function still counts as handled; calling an empty std::function
    // would throw.
    if (action.Action) action.Action(button);
    return true;
  }
  return false;
}

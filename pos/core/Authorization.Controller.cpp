/*
 * Checks identity first and rights second, shows the message for either failure itself, and leaves
 * the caller only the returned flags to act on.
 */
#include "Authorization.Controller.h"

#include "POSModels.h"
#include "PosDialogs.h"
#include "UserAuthentication.h"

TAuthorizationController::TAuthorizationController(std::vector<std::string> rightIds)
    : FRightIds(std::move(rightIds)) {}

TAuthorizationController::TResult TAuthorizationController::Authenticate(const std::string& staffId,
                                                                         const std::string& pin) {
  TUser user;
  if (!AuthenticateUser(staffId, pin, user)) {
    PosMessageDlg("Invalid Staff ID or PIN. Please try again.", mtWarning, mbOK);
    return {};
  }
  if (!UserHoldsRights(user.Code, FRightIds)) {
    PosMessageDlg("Access denied.", mtWarning, mbOK);
    // Another person has to sign in here, whereas a failed sign-in keeps the staff ID for another
    // try.
    return {false, true};
  }
  return {true, false};
}

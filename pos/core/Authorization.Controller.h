#pragma once

#include <string>
#include <vector>

// The logic of the authorisation dialog: a user who holds every listed right signs in on the
// spot with staff ID and PIN. The signed-in user does not change. Messages go through the
// program's message box.
class TAuthorizationController {
public:
  explicit TAuthorizationController(std::vector<std::string> rightIds);

  struct TResult {
    bool Granted = false;       // close the dialog with OK
    bool ClearStaffId = false;  // empty the staff ID box and focus it
  };
  // "Authenticate" (and Enter in the PIN box). A wrong staff ID or PIN shows "Invalid Staff ID or
  // PIN. Please try again."; a user lacking one of the rights "Access denied.". The view empties
  // the PIN box after every attempt. Database errors propagate.
  TResult Authenticate(const std::string& staffId, const std::string& pin);

  const std::vector<std::string>& RightIds() const { return FRightIds; }

private:
  std::vector<std::string> FRightIds;
};

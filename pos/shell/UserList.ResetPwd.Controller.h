#pragma once

#include <cstdint>
#include <string>

// The password change of one staff account (SY_USER by AUTOKEY). The account table is replaced
// by every data synchronisation, so a password changed here lasts until the next one.
class TResetPwdController {
public:
  explicit TResetPwdController(std::int64_t userKey) : FUserKey(userKey) {}

  // "Save": the three texts are taken without surrounding blanks, as sign-in takes a PIN. Checks,
  // in order, the current password against the stored hash, a non-empty new password and its
  // confirmation (each failure a warning), then stores a new hash. True after "Successfully
  // updated ..."; a database or hash error is shown as "Error changing password: ..." and gives
  // false.
  bool Save(const std::string& current, const std::string& newPassword, const std::string& confirm);

  static constexpr const char* SuccessMessage =
      "Successfully updated. The new password is kept on this terminal until the next data "
      "synchronisation brings the user accounts from the back office again.";

private:
  std::string LoadStoredPassword() const;
  void SaveNewPassword(const std::string& password) const;

  std::int64_t FUserKey;
};

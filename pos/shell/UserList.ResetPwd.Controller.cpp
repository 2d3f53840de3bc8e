/*
 * Changes the password of one user row, from the typed texts to the stored hash. Save drives it
 * all: LoadStoredPassword reads the hash, the checks run, and SaveNewPassword hashes and writes
 * the new text. Neither helper shows a message; what they throw ends in Save's catch, which
 * reports it and returns false.
 */
#include "UserList.ResetPwd.Controller.h"

#include <DBTable.h>
#include <GeneralHelpers.h>
#include <Hash.Password.h>
#include <HelperFunction.h>
#include <PosDialogs.h>

bool TResetPwdController::Save(const std::string& currentText, const std::string& newText, const std::string& confirmText) {
  // Trimming comes before the checks, so a new password of three blanks becomes empty and is
  // refused below.
  const std::string current = TrimText(currentText);
  const std::string newPassword = TrimText(newText);
  const std::string confirm = TrimText(confirmText);
  try {
    if (!THash_Password::IsValid(LoadStoredPassword(), current)) {
      PosMessageDlg("Invalid Password! Please enter a correct password.", mtWarning, mbOK);
      return false;
    }
    if (newPassword.empty()) {
      PosMessageDlg("New password cannot be empty!", mtWarning, mbOK);
      return false;
    }
    if (newPassword != confirm) {
      PosMessageDlg("New password and Confirm password do not match!", mtWarning, mbOK);
      return false;
    }
    SaveNewPassword(newPassword);
  } catch (const std::exception& e) {
    PosMessageDlg(std::string("Error changing password: ") + e.what(), mtError, mbOK);
    return false;
  }
  PosMessageDlg(SuccessMessage, mtInformation, mbOK);
  return true;
}

std::string TResetPwdController::LoadStoredPassword() const {
  const auto query = NewQuery();
  query->SetSQL("SELECT PASSWD FROM " + TDBTable::SY_USER + " WHERE AUTOKEY = :AUTOKEY");
  query->ParamByName("AUTOKEY").SetInt64(FUserKey);
  query->Open();
  // A missing row gives an empty text instead of an exception, which leaves the verdict to
  // IsValid.
  return query->Eof() ? std::string() : query->FieldByName("PASSWD").AsString();
}

void TResetPwdController::SaveNewPassword(const std::string& password) const {
  const auto query = NewQuery();
  query->SetSQL("UPDATE " + TDBTable::SY_USER + " SET PASSWD = :PASSWORD WHERE AUTOKEY = :AUTOKEY");
  query->ParamByName("PASSWORD").SetString(THash_Password::Make(password).ToText());
  query->ParamByName("AUTOKEY").SetInt64(FUserKey);
  // No row matched, so the key vanished after the load; without this throw Save would report
  // success.
  if (query->ExecSQL() == 0) throw std::runtime_error("The user account no longer exists.");
}

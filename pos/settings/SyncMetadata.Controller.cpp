/*
 * Turns the pairing dialog's input into one answer: a trimmed PIN or the path of a chosen package
 * file.
 */
#include "SyncMetadata.Controller.h"

#include <GeneralHelpers.h>
#include <PosDialogs.h>

bool TSyncMetadataController::Confirm(const std::string& pinText) {
  FPIN = TrimText(pinText);
  if (FPIN.empty()) {
    PosMessageDlg("PIN is empty", mtError, mbOK);
    return false;
  }
  return true;
}

bool TSyncMetadataController::TryOther() {
  const std::string file = FServices.ChooseZipFile ? FServices.ChooseZipFile() : std::string();
  // Cancelling leaves an earlier PIN or file untouched.
  if (file.empty()) return false;
  FZipFile = file;
  FPIN.clear();
  return true;
}

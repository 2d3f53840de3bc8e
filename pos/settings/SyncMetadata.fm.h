#pragma once

#include "SyncMetadata.Controller.h"

#include <BaseForm.h>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// The pairing dialog "Sync Metadata": a PIN from the metadata service, or "Try Other" for a
// package file.
class TfrmSyncMetadata : public TBaseForm {
public:
  explicit TfrmSyncMetadata(QWidget* owner, TSyncMetadataDialogServices services = {});

  // Shows the dialog modally: the PIN, else the chosen package's path, else "" (cancelled).
  static std::string AskPinOrZip(QWidget* owner = nullptr, TSyncMetadataDialogServices services = {});

  TSyncMetadataController& Controller() { return FController; }

  QLineEdit* edPinField = nullptr;
  QLabel* lblTryOther = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  TSyncMetadataController FController;
};

// The real file chooser: "Select ZIP file", "*.zip", an existing file.
TSyncMetadataDialogServices SyncMetadataDialogs(QWidget* owner);

/*
 * Builds the modal dialog and turns its outcome into one string. The buttons and the link pass
 * input to FController, and a true answer from it closes the dialog with mrOk. AskPinOrZip then
 * reads the answer from the same controller, so it must do so while the window still exists.
 */
#include "SyncMetadata.fm.h"

#include <MainForm.h>
#include <WindowParts.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSyncMetadataDialogServices SyncMetadataDialogs(QWidget* owner) {
  TSyncMetadataDialogServices s;
  // The lambda keeps the bare owner pointer, so it may be called only while that widget lives.
  s.ChooseZipFile = [owner]() -> std::string {
    QFileDialog dlgZIP(owner, "Select ZIP file");
    dlgZIP.setFileMode(QFileDialog::ExistingFile);
    dlgZIP.setNameFilter("ZIP files (*.zip)");
    dlgZIP.setDefaultSuffix("zip");
    // Cancelling and an empty selection both give "", which also keeps front() off an empty list.
    if (dlgZIP.exec() != QDialog::Accepted || dlgZIP.selectedFiles().isEmpty()) return {};
    return dlgZIP.selectedFiles().front().toStdString();
  };
  return s;
}

// Without a chooser in services, the dialog supplies the real one with itself as owner.
TfrmSyncMetadata::TfrmSyncMetadata(QWidget* owner, TSyncMetadataDialogServices services)
    : TBaseForm(owner), FController(services.ChooseZipFile ? std::move(services) : SyncMetadataDialogs(this)) {
  setObjectName("frmSyncMetadata");
  setWindowTitle("Sync Metadata");
  setFixedSize(400, 230);

  edPinField = NewTextBox(this, "Enter PIN");
  // The "#" is only a dummy target: it makes the text a link, so that linkActivated fires.
  lblTryOther = new QLabel("<a href=\"#\">Try Other</a>", this);
  lblTryOther->setTextFormat(Qt::RichText);
  lblTryOther->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  btnOK = NewPrimaryButton(this, "OK");
  btnOK->setDefault(true);
  btnCancel = NewButton(this, "Cancel");

  connect(btnOK, &QPushButton::clicked, this, [this] {
    // A false answer from Confirm leaves the dialog open for another try.
    if (FController.Confirm(edPinField->text().toStdString())) SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(lblTryOther, &QLabel::linkActivated, this, [this] {
    if (FController.TryOther()) SetModalResult(mrOk);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblTryOther);
  buttons->addStretch(1);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(22, 18, 22, 18);
  layout->addWidget(NewTitle(this, "Sync Metadata using PIN"));
  layout->addSpacing(8);
  layout->addWidget(edPinField);
  layout->addStretch(1);
  layout->addLayout(buttons);
}

std::string TfrmSyncMetadata::AskPinOrZip(QWidget* owner, TSyncMetadataDialogServices services) {
  TfrmSyncMetadata window(owner ? owner : ApplicationMainForm(), std::move(services));
  if (window.ShowModal() != mrOk) return {};
  return window.FController.Answer();
}

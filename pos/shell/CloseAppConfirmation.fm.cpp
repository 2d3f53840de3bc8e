/*
 * Builds the question shown before closing and turns the answer into a modal result. The backup
 * window is a callback held once for the whole program, because this code only knows how to run
 * it, not what it is. It has to be registered before the dialog is constructed for its button to
 * appear.
 */
#include "CloseAppConfirmation.fm.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::function<void(QWidget*)>& BackupWindow() {
  // A function-local static is created on first use, so registration works even from code that
  // runs during program start.
  static std::function<void(QWidget*)> window;
  return window;
}
}  // namespace

void TfrmCloseAppConfirmation::SetBackupWindow(std::function<void(QWidget*)> runBackupWindow) {
  // A later call replaces the earlier callback; an empty function removes it, and dialogs built
  // afterwards hide the button.
  BackupWindow() = std::move(runBackupWindow);
}

TfrmCloseAppConfirmation::TfrmCloseAppConfirmation(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Close Application?");
  setFixedSize(440, 330);
  try {
    LoadFormIconResource(this, "DELETE_BLACK");
  } catch (const std::exception&) {
    // The window still works without its icon.
  }
  auto* image = new QLabel(this);
  image->setMinimumSize(80, 80);
  LoadImageResource(image, "ALERT");
  auto* title = new QLabel("Close Application", this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QString("font-size: 16pt; font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  auto* question = new QLabel("Are you sure want to close application?", this);
  question->setAlignment(Qt::AlignCenter);
  question->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  btnBackup = new QPushButton("Backup", this);
  btnQuit = new QPushButton("Quit", this);
  for (QPushButton* b : {btnBackup, btnQuit}) b->setFixedHeight(40);
  SetButtonColors(btnQuit, TAppColor::Primary, TAppColor::OnPrimary);
  // Visibility is settled once, here. The click handler tests the callback again, since it may
  // have been removed while the dialog was open and calling an empty std::function throws.
  btnBackup->setVisible(bool(BackupWindow()));
  connect(btnQuit, &QPushButton::clicked, this, [this] { SetModalResult(mrYes); });
  connect(btnBackup, &QPushButton::clicked, this, [this] {
    // No modal result is set, so the question is still open when the backup window returns.
    if (BackupWindow()) BackupWindow()(this);
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBackup);
  buttons->addWidget(btnQuit);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 24);
  layout->addWidget(image, 0, Qt::AlignHCenter);
  layout->addWidget(title);
  layout->addWidget(question, 1);
  layout->addLayout(buttons);
}

void TfrmCloseAppConfirmation::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) SetModalResult(mrCancel);
  else TBaseForm::keyPressEvent(event);
}

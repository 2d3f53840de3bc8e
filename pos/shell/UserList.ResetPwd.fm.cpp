/*
 * Builds the frameless password window and hands its input to the controller. The constructor
 * creates the fields and buttons, wires the clicks and then lays everything out. Save passes the
 * three texts on and closes the window with mrOk only when the controller returns true; Cancel
 * closes it with mrCancel.
 */
#include "UserList.ResetPwd.fm.h"

#include "WindowParts.h"

#include <AppColor.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TResetPwd::TResetPwd(QWidget* owner, std::int64_t userKey) : TBaseForm(owner), FController(userKey) {
  // The style sheet below selects by this name, which also keeps the border off the child widgets.
  setObjectName("ResetPwd");
  setWindowTitle("Reset Password");
  setWindowFlag(Qt::FramelessWindowHint);
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#ResetPwd { background: white; border: 1px solid %1; }").arg(ColorText(TAppColor::Border)));
  setFixedWidth(420);

  TextEditOri = NewPasswordBox(this);
  TextEditNew = NewPasswordBox(this);
  TextEditConfirm = NewPasswordBox(this);
  btnCancel = NewButton(this, "Cancel");
  btnSave = NewPrimaryButton(this, "Save");
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnSave, &QPushButton::clicked, this, [this] {
    // After a refused save the window stays open with the typed texts, so the user can correct
    // them.
    if (FController.Save(TextEditOri->text().toStdString(), TextEditNew->text().toStdString(),
                         TextEditConfirm->text().toStdString()))
      SetModalResult(mrOk);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSave);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 24);
  layout->setSpacing(6);
  layout->addWidget(NewTitle(this, "Reset Password"));
  layout->addSpacing(10);
  layout->addWidget(NewCaption(this, "Original Password"));
  layout->addWidget(TextEditOri);
  layout->addWidget(NewCaption(this, "New Password"));
  layout->addWidget(TextEditNew);
  layout->addWidget(NewCaption(this, "Confirm Password"));
  layout->addWidget(TextEditConfirm);
  layout->addSpacing(14);
  layout->addLayout(buttons);
}

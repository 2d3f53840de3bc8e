/*
 * Builds the log-out question and turns both mouse and keyboard answers into clicks on its two
 * buttons. Enter and Esc go through click(), so they run the same handlers as the mouse, including
 * the one that drops the user's rights.
 */
#include "LogOut.fm.h"

#include <AppColor.h>
#include <CustomDraw.h>
#include <ImageResources.h>
#include <UserAccessRight.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogOut::TfrmLogOut(QWidget* owner) : TBaseForm(owner) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Qt fills nothing in behind a translucent window, so paintEvent has to draw the card; without
  // it the labels would stand directly over whatever lies behind.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(420, 230);
  auto* image = new QLabel(this);
  image->setMinimumSize(40, 40);
  LoadImageResource(image, "NAVBAR_LOGOUT");
  auto* question = new QLabel("Are you sure you want to log out?", this);
  question->setAlignment(Qt::AlignCenter);
  question->setStyleSheet(QString("font-size: 13pt; font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  btnCancel = new QPushButton("Cancel", this);
  btnLogout = new QPushButton("Logout", this);
  for (QPushButton* b : {btnCancel, btnLogout}) b->setFixedHeight(40);
  SetButtonColors(btnLogout, 0xDC2626, 0xFFFFFF);
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnLogout, &QPushButton::clicked, this, [this] {
    SetModalResult(mrOk);
    TAccessRight::ClearLoginUserRights();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnLogout);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 28, 28, 24);
  layout->addWidget(image, 0, Qt::AlignHCenter);
  layout->addWidget(question, 1);
  layout->addLayout(buttons);
}

void TfrmLogOut::keyPressEvent(QKeyEvent* event) {
  // Qt reports the main Enter key and the one on the numeric keypad as different codes, so both
  // are tested.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) btnLogout->click();
  else if (event->key() == Qt::Key_Escape) btnCancel->click();
  else TBaseForm::keyPressEvent(event);
}

void TfrmLogOut::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }

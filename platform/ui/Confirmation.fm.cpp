/*
 * Builds a fixed-size frameless question card whose buttons end the modal run that
 * TBaseForm::ShowModal starts. Mouse clicks and the keyboard both go through the buttons' clicked
 * signals, so the result is decided in one place. The base window scales the button fonts on show,
 * and paintEvent draws the card behind the child widgets.
 */
#include "Confirmation.fm.h"

#include "AppColor.h"
#include "CustomDraw.h"
#include "ImageResources.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmConfirmation::TfrmConfirmation(QWidget* owner, const std::string& title, const std::string& message)
    : TBaseForm(owner) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Without a translucent background the areas outside the card's rounded corners would be painted
  // as an opaque rectangle.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(444, 276);

  imgConfirmation = new QLabel(this);
  imgConfirmation->setMinimumSize(64, 64);
  imgConfirmation->setAlignment(Qt::AlignCenter);
  lblTitle = new QLabel(this);
  lblTitle->setAlignment(Qt::AlignCenter);
  lblTitle->setStyleSheet(QString("font-size: 18pt; font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  lblMessage = new QLabel(this);
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setWordWrap(true);
  // Plain text keeps characters such as "<" in a message visible instead of having them read as
  // markup.
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));

  btnNo = new QPushButton("No", this);
  btnYes = new QPushButton("Yes", this);
  // The margins leave 444 - 48 = 396 pixels, so two buttons of 188 stand 20 pixels apart.
  for (QPushButton* b : {btnNo, btnYes}) b->setFixedSize(188, 40);
  SetButtonColors(btnYes, TAppColor::Primary, TAppColor::OnPrimary);
  connect(btnYes, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnNo, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnNo);
  buttons->addStretch();
  buttons->addWidget(btnYes);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(imgConfirmation, 0, Qt::AlignHCenter);
  layout->addWidget(lblTitle);
  layout->addWidget(lblMessage, 1);
  layout->addLayout(buttons);

  // The setters write into the labels, so they may run only after the labels have been created.
  SetImage("ALERT");
  SetTitle(title);
  SetMessage(message);
}

void TfrmConfirmation::SetImage(const std::string& image) { LoadImageResource(imgConfirmation, image); }
void TfrmConfirmation::SetTitle(const std::string& title) { lblTitle->setText(QString::fromStdString(title)); }
void TfrmConfirmation::SetMessage(const std::string& message) { lblMessage->setText(QString::fromStdString(message)); }

void TfrmConfirmation::keyPressEvent(QKeyEvent* event) {
  // Handling Enter here makes it answer Yes even when the No button has the focus. Other keys go
  // on to the base window.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: btnYes->click(); return;
    case Qt::Key_Escape: btnNo->click(); return;
    default: TBaseForm::keyPressEvent(event);
  }
}

void TfrmConfirmation::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }

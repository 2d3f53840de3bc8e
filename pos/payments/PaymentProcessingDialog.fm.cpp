#include "PaymentProcessingDialog.fm.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int BigDot = 15;
constexpr int SmallDot = 12;

void SizeDot(QFrame* dot, int size) {
  dot->setFixedSize(size, size);
  dot->setStyleSheet(QString("background-color: rgb(107, 78, 225); border-radius: %1px;").arg(size / 2));
}

}  // namespace

TfrmPaymentProcessing::TfrmPaymentProcessing(TPaymentProcessingServices services, QWidget* owner)
    : TBaseForm(nullptr), FController(std::move(services)), FOwner(owner) {
  setObjectName("frmPaymentProcessing");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setStyleSheet("#frmPaymentProcessing { background: white; border: 1px solid rgb(229, 229, 229); border-radius: 12px; }");
  setMinimumWidth(420);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  imgMain = new QLabel(this);
  imgMain->setObjectName("imgMain");
  imgMain->setFixedSize(96, 96);
  imgMain->setScaledContents(true);
  layout->addWidget(imgMain, 0, Qt::AlignHCenter);

  lblMessage = new QLabel(this);
  lblMessage->setObjectName("lblMessage");
  lblMessage->setTextFormat(Qt::PlainText);  // terminal and service texts are shown as they came
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setWordWrap(true);
  QFont bold = lblMessage->font();
  bold.setBold(true);
  lblMessage->setFont(bold);
  lblMessage->setStyleSheet("color: rgb(50, 48, 60);");
  layout->addWidget(lblMessage);

  pnlIndicator = new QFrame(this);
  pnlIndicator->setObjectName("pnlIndicator");
  auto* dots = new QHBoxLayout(pnlIndicator);
  dots->setSpacing(8);
  for (std::size_t i = 0; i < FShapes.size(); ++i) {
    FShapes[i] = new QFrame(pnlIndicator);
    FShapes[i]->setObjectName(QString("shpCircle%1").arg(i + 1));
    SizeDot(FShapes[i], SmallDot);
    dots->addWidget(FShapes[i], 0, Qt::AlignCenter);
  }
  pnlIndicator->setFixedHeight(BigDot + 12);
  layout->addWidget(pnlIndicator, 0, Qt::AlignHCenter);

  auto* buttons = new QHBoxLayout();
  FButtonRow = buttons;
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName("btnCancel");
  btnQueryStatus = new QPushButton(this);
  btnQueryStatus->setObjectName("btnQueryStatus");
  btnProceed = new QPushButton(this);
  btnProceed->setObjectName("btnProceed");
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  buttons->addWidget(btnQueryStatus);
  buttons->addStretch();
  buttons->addWidget(btnProceed);
  layout->addLayout(buttons);

  tmrIndicator = new QTimer(this);
  tmrIndicator->setInterval(200);
  connect(tmrIndicator, &QTimer::timeout, this, [this] { NextIndicator(); });
  tmrIndicator->start();
  queryCooldownTimer = new QTimer(this);
  queryCooldownTimer->setInterval(1000);
  connect(queryCooldownTimer, &QTimer::timeout, this, [this] {
    FController.CooldownTick();
    Refresh();
  });

  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FController.PressCancel();
    Refresh();
  });
  connect(btnQueryStatus, &QPushButton::clicked, this, [this] {
    FController.PressQueryStatus();
    Refresh();
  });
  connect(btnProceed, &QPushButton::clicked, this, [this] {
    FController.PressProceed();
    Refresh();
  });
  NextIndicator();
  Refresh();
}

void TfrmPaymentProcessing::NextIndicator() {
  FCurrentIndex = FCurrentIndex % 3 + 1;
  for (std::size_t i = 0; i < FShapes.size(); ++i)
    SizeDot(FShapes[i], static_cast<int>(i) + 1 == FCurrentIndex ? BigDot : SmallDot);
}

void TfrmPaymentProcessing::Refresh() {
  const TPaymentProcessingController& c = FController;
  lblMessage->setText(QString::fromStdString(c.Message()));
  if (c.Picture() != FShownPicture) {
    FShownPicture = c.Picture();
    imgMain->setProperty("picture", QString::fromStdString(FShownPicture));
    // A build without the picture resources shows the window without its picture.
    if (ImageExists(FShownPicture))
      imgMain->setPixmap(ImagePixmap(FShownPicture, imgMain->size()));
    else
      imgMain->clear();
  }
  pnlIndicator->setVisible(c.IndicatorVisible());
  const auto apply = [](QPushButton* button, const TPaymentProcessingController::TButton& state) {
    button->setText(QString::fromStdString(state.Caption));
    button->setVisible(state.Visible);
    button->setEnabled(state.Enabled);
  };
  apply(btnCancel, c.CancelButton());
  apply(btnQueryStatus, c.QueryButton());
  apply(btnProceed, c.ProceedButton());
  if (c.CancelCentred()) {
    // The connection test: Cancel alone in the middle of the row.
    if (FButtonRow->indexOf(btnCancel) == 0) {
      FButtonRow->removeWidget(btnCancel);
      FButtonRow->insertWidget(2, btnCancel);
    }
  }
  if (c.CooldownTimerRunning() && !queryCooldownTimer->isActive())
    queryCooldownTimer->start();
  else if (!c.CooldownTimerRunning())
    queryCooldownTimer->stop();
}

void TfrmPaymentProcessing::SetConfirmationMode(const std::string& providerName) {
  FController.SetConfirmationMode(providerName);
  Refresh();
}

void TfrmPaymentProcessing::EnableManualResolution(const std::string& providerName, const std::string& error) {
  FController.EnableManualResolution(providerName, error);
  Refresh();
}

void TfrmPaymentProcessing::CompleteStatusQuery(bool success, const std::string& errorMessage, bool answered) {
  FController.CompleteStatusQuery(success, errorMessage, answered);
  Refresh();
}

void TfrmPaymentProcessing::SetConnectionTestMode(const std::string& providerName) {
  FController.SetConnectionTestMode(providerName);
  Refresh();
}

void TfrmPaymentProcessing::ShowIfHidden() {
  if (isVisible()) return;
  adjustSize();
  if (FOwner) {
    winId();  // creates the native window, so it can be tied to the owner's
    if (QWindow* ownerWindow = FOwner->window()->windowHandle()) windowHandle()->setTransientParent(ownerWindow);
    const QRect area = FOwner->window()->frameGeometry();
    move(area.center() - rect().center());
  }
  show();
  raise();
  repaint();
}

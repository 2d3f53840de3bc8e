/*
 * Puts the controller's state on screen and passes clicks, timer ticks and the tender's calls to
 * it. Each of these changes the controller first and then calls Refresh, which sets the message,
 * picture, buttons and timer from it, so the widgets hold no decisions of their own.
 */
#include "PaymentProcessingDialog.fm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// The base class is initialised first, so it reads services.Ticks before `services` is moved into
// the controller. The base gets no parent; the owner is kept only for placing the window.
TfrmPaymentProcessing::TfrmPaymentProcessing(TPaymentProcessingServices services, QWidget* owner)
    : TfrmLoading(nullptr, "PAYMENT_PROCESSING", "", services.Ticks),
      FController(std::move(services)),
      FOwner(owner) {
  setObjectName("frmPaymentProcessing");
  setFixedSize(440, 300);
  // Matches the picture given to the base class, so the first Refresh does not load it again.
  FShownPicture = "PAYMENT_PROCESSING";
  imgMain->setProperty("picture", QString::fromStdString(FShownPicture));

  FButtonRow = new QHBoxLayout();
  btnCancel = new QPushButton(this);
  btnCancel->setObjectName("btnCancel");
  btnQueryStatus = new QPushButton(this);
  btnQueryStatus->setObjectName("btnQueryStatus");
  btnProceed = new QPushButton(this);
  btnProceed->setObjectName("btnProceed");
  FButtonRow->addWidget(btnCancel);
  FButtonRow->addStretch();
  FButtonRow->addWidget(btnQueryStatus);
  FButtonRow->addStretch();
  FButtonRow->addWidget(btnProceed);
  // The cast relies on the base class having installed a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addLayout(FButtonRow);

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
  Refresh();
}

void TfrmPaymentProcessing::Refresh() {
  const TPaymentProcessingController& c = FController;
  SetMessage(c.Message());
  // Compared first, so that a tick which changes only a caption does not set the image again.
  if (c.Picture() != FShownPicture) {
    FShownPicture = c.Picture();
    imgMain->setProperty("picture", QString::fromStdString(FShownPicture));
    SetImage(FShownPicture);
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
  // Cancel starts at index 0 of five items. Once it is taken out four remain, and inserting at 2
  // puts it third, just after Get Status. Its index is then no longer 0, so later refreshes leave
  // the row alone.
  if (c.CancelCentred() && FButtonRow->indexOf(btnCancel) == 0) {
    // The connection test: Cancel in the middle of the row.
    FButtonRow->removeWidget(btnCancel);
    FButtonRow->insertWidget(2, btnCancel);
  }
  // Starting an active QTimer restarts its interval, so a refresh between ticks would delay the
  // next one; hence the isActive test.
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

// A window already showing is left where it is. Without an owner it is shown with no placement.
void TfrmPaymentProcessing::ShowIfHidden() {
  if (isVisible()) return;
  if (FOwner) {
    winId();  // creates the native window, so it can be tied to the owner's
    if (QWindow* ownerWindow = FOwner->window()->windowHandle()) windowHandle()->setTransientParent(ownerWindow);
    // For an owner frame of 1000 by 700 at (0, 0) the centres are (499, 349) and (219, 149), so
    // the window goes to (280, 200).
    move(FOwner->window()->frameGeometry().center() - rect().center());
  }
  show();
  raise();
  // Paints at once instead of waiting for the event loop.
  repaint();
}

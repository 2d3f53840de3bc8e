/*
 * Adds the counter number, the undo countdown and the posting choice to the shared status dialog.
 * Each timer tick asks the controller for the undo state and copies it to the button, and the
 * timer stops once undo is no longer possible. SetCounter has to be called before Execute, which
 * shows the number and starts the countdown before the base class runs the dialog.
 */
#include "CloseCtrSuccess.fm.h"

#include <ImageResources.h>
#include <PaymentViewText.h>
#include <ReportServiceInterface.h>
#include <VendraPosting.fm.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A progress window supplied by the caller is kept; only an empty slot gets the default, which
// uses the dialog as its owner.
TAutoPostServices WithProgressWindow(TAutoPostServices services, QWidget* owner) {
  if (!services.ProgressWindow)
    services.ProgressWindow = [owner](const std::string& title, const std::string& subtitle) {
      return MakePostingProgressWindow(owner, title, subtitle);
    };
  return services;
}

}  // namespace

// The controller keeps a reference to the observer, so FCounterObserver must stay declared before
// FController: it is then built first and destroyed last.
TfrmCloseCtrSuccess::TfrmCloseCtrSuccess(QWidget* owner, TCounterObserverServices observer, TAutoPostServices posting)
    : TfrmCtrStatusBase(owner),
      FCounterObserver(std::make_unique<TCounterObserver>(this, std::move(observer))),
      FController(*FCounterObserver, WithProgressWindow(std::move(posting), this)) {
  setWindowTitle("Close Counter");
  lblCtrID = PlainLabel("Counter ID", this);
  lblCtrIDNo = PlainLabel("", this);
  lblCtrIDNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const int row = Values()->rowCount();
  Values()->addWidget(lblCtrID, row, 0);
  Values()->addWidget(lblCtrIDNo, row, 1);
  cbAutoPost = new QCheckBox("Auto Post to Vendra Account", this);
  btnUndo = new QPushButton("Undo", this);
  btnUndo->setEnabled(false);
  // The cast relies on the base dialog using a vertical box layout. If OK sits at index 3, the
  // check box takes 3, Undo takes 4 and OK moves to 5.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  const int okAt = layout->indexOf(btnOk);
  layout->insertWidget(okAt, cbAutoPost);
  layout->insertWidget(okAt + 1, btnUndo);
  SetStatusTexts();

  connect(btnUndo, &QPushButton::clicked, this, [this] {
    if (FController.Undo()) SetModalResult(mrOk);
  });
  // The base class's OK connection is dropped so that posting finishes before the dialog ends.
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (cbAutoPost->isChecked()) FController.ExecuteAutoPost();
    SetModalResult(mrOk);
  });
}

TfrmCloseCtrSuccess::~TfrmCloseCtrSuccess() = default;

void TfrmCloseCtrSuccess::SetStatusTexts() { lblCtrStatus->setText("Counter Closed"); }

void TfrmCloseCtrSuccess::PrintStatusReport(std::int64_t counterId) { ReportService().PrintCloseCounterById(counterId); }

// Enter on the focused check box toggles it instead of reaching the base class.
void TfrmCloseCtrSuccess::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && cbAutoPost->hasFocus()) {
    cbAutoPost->toggle();
    return;
  }
  TfrmCtrStatusBase::keyPressEvent(event);
}

// Also called once directly by Execute, so the button is right before the first second has passed.
// The timer is created once and then only started or stopped.
void TfrmCloseCtrSuccess::UndoTimerTick() {
  FController.RefreshUndo();
  btnUndo->setEnabled(FController.UndoEnabled());
  btnUndo->setText(Q(FController.UndoCaption()));
  if (FController.TimerRunning()) {
    if (!FUndoTimer) {
      FUndoTimer = new QTimer(this);
      FUndoTimer->setInterval(1000);
      connect(FUndoTimer, &QTimer::timeout, this, [this] { UndoTimerTick(); });
    }
    if (!FUndoTimer->isActive()) FUndoTimer->start();
  } else if (FUndoTimer) {
    FUndoTimer->stop();
  }
}

int TfrmCloseCtrSuccess::Execute(const std::string& operatorName, Currency ctrBalance, TDateTimeOffset ctrTime,
                                 std::int64_t counterId, bool shouldPrint) {
  lblCtrIDNo->setText(Q(FController.CounterDesc()));
  FController.Start(ctrTime);
  UndoTimerTick();
  return TfrmCtrStatusBase::Execute(operatorName, ctrBalance, ctrTime, counterId, shouldPrint);
}

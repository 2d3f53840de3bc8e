/*
 * Builds the busy window, animates its dots and keeps track of the current instance. A timer polls
 * the controller, which decides when a dot moves, and DrawIndicator reads the new sizes back from
 * it. ShowLoading and FreeLoading work on one shared slot and belong on the UI thread, since they
 * create and destroy widgets. The timer fires only while events are processed, so the dots stand
 * still as long as a job holds the thread.
 */
#include "LoadingDialog.fm.h"

#include "AppColor.h"
#include "CustomDraw.h"
#include "ImageResources.h"
#include "MainForm.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Polled more often than the dots move, so that a move is never a whole timer period late.
constexpr int IndicatorPollMs = 50;

// QPointer turns null when its widget is destroyed, so a window deleted by its owner leaves no
// dangling pointer here.
QPointer<TfrmLoading>& Slot() {
  static QPointer<TfrmLoading> slot;
  return slot;
}

}  // namespace

TfrmLoading::TfrmLoading(QWidget* owner, const std::string& image, const std::string& message, TTickSource ticks)
    : TBaseForm(owner), FController(std::move(ticks)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(320, 240);

  imgMain = new QLabel(this);
  imgMain->setFixedSize(96, 96);
  imgMain->setAlignment(Qt::AlignCenter);
  lblMessage = new QLabel(this);
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setWordWrap(true);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setStyleSheet(QString("font-size: 13pt; font-weight: 600; color: %1;").arg(ColorText(TAppColor::TextPrimary)));

  pnlIndicator = new QWidget(this);
  auto* dots = new QHBoxLayout(pnlIndicator);
  dots->setContentsMargins(0, 0, 0, 0);
  dots->setSpacing(8);
  // The loop variable is a reference, so this fills FShapes itself; DrawIndicator relies on that.
  for (QFrame*& shape : FShapes) {
    // Each circle sits in a slot of the large size, so that the row keeps still while they pulse.
    auto* slot = new QWidget(pnlIndicator);
    slot->setFixedSize(TLoadingDialogController::LargeCircle, TLoadingDialogController::LargeCircle);
    shape = new QFrame(slot);
    dots->addWidget(slot);
  }
  shpCircle1 = FShapes[0];
  shpCircle2 = FShapes[1];
  shpCircle3 = FShapes[2];

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(imgMain, 0, Qt::AlignHCenter);
  layout->addWidget(lblMessage, 1);
  layout->addWidget(pnlIndicator, 0, Qt::AlignHCenter);

  tmrIndicator = new QTimer(this);
  tmrIndicator->setInterval(IndicatorPollMs);
  connect(tmrIndicator, &QTimer::timeout, this, [this] {
    if (FController.Poll()) DrawIndicator();
  });
  tmrIndicator->start();

  // Needs the circles created above. The index is still 0, so all three start small.
  DrawIndicator();
  SetImage(image);
  SetMessage(message);
}

void TfrmLoading::SetImage(const std::string& image) { LoadImageResource(imgMain, image); }

void TfrmLoading::SetMessage(const std::string& message) { lblMessage->setText(QString::fromStdString(message)); }

void TfrmLoading::DrawIndicator() {
  for (int i = 0; i < TLoadingDialogController::CircleCount; ++i) {
    const int size = FController.CircleSize(i + 1);
    // Centres the circle in its slot: a small one gets (15 - 12) / 2 = 1 pixel of offset, a large
    // one 0. Half the size as radius makes the square frame round.
    const int offset = (TLoadingDialogController::LargeCircle - size) / 2;
    FShapes[std::size_t(i)]->setGeometry(offset, offset, size, size);
    FShapes[std::size_t(i)]->setStyleSheet(
        QString("background: %1; border-radius: %2px;").arg(ColorText(TAppColor::Primary)).arg(size / 2));
  }
}

void TfrmLoading::Show() {
  const QWidget* centre = ApplicationMainForm();
  // With neither a main window nor an owner, the window is not moved.
  if (!centre || centre == this) centre = parentWidget();
  // rect() starts at 0, 0, so its centre is the distance from the corner to the middle. Over a
  // 1920 x 1080 frame at the origin this gives (959, 539) - (159, 119) = (800, 420).
  if (centre) move(centre->frameGeometry().center() - rect().center());
  show();
  raise();
  // The caller's job runs on this thread next; without this the window would stay unpainted.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmLoading::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }

TfrmLoading* frmLoading() { return Slot().data(); }

TfrmLoading& ShowLoading(QWidget* owner, const std::string& image, const std::string& message) {
  // The earlier window goes first; overwriting the slot would lose the pointer needed to free it.
  FreeLoading();
  auto* window = new TfrmLoading(owner, image, message);
  Slot() = window;
  window->Show();
  return *window;
}

void FreeLoading() {
  if (TfrmLoading* window = Slot().data()) {
    // Emptied before closing, so that code run by the close finds no window and a nested
    // FreeLoading cannot delete it twice.
    Slot().clear();
    window->close();
    delete window;
  }
}

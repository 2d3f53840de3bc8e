/*
 * Runs the two windows of a cash movement. The first collects mode, amount, reason and the
 * follow-up choices, and closes with OK only after its controller has saved the entry; Execute
 * then copies the choices out for the caller. The second takes such choices, confirms the success,
 * and carries them out when it is closed. Nothing is printed and no drawer is opened by the first
 * window.
 */
#include "CashMgmt.fm.h"

#include "CounterObserver.h"
#include "CounterTemplates.fm.h"

#include <AppColor.h>
#include <CustomDraw.h>
#include <ImageResources.h>
#include <PaymentViewText.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* TemplateKey = "CashInOutTemplate";

}  // namespace

// A box only draws its state and reports presses. The owner sets Selected and must call update()
// afterwards, since changing the field does not repaint.
TModeBox::TModeBox(const QString& caption, QWidget* parent) : QWidget(parent), FCaption(caption) {
  setMinimumSize(140, 40);
}

void TModeBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Drawn one pixel inside the widget on each side, so the outline is not clipped at the edge.
  PaintModeBox(painter, rect().adjusted(1, 1, -1, -1), Selected, FCaption);
}

void TModeBox::mousePressEvent(QMouseEvent*) {
  if (OnPress) OnPress();
}

TfrmCashMgmt::TfrmCashMgmt(QWidget* owner, std::int64_t counterID) : TBaseForm(owner), FController(counterID) {
  setWindowTitle("Cash Management");
  auto* layout = new QVBoxLayout(this);
  auto* modes = new QHBoxLayout();
  pbModeCashIn = new TModeBox("Cash In", this);
  pbModeCashOut = new TModeBox("Cash Out", this);
  modes->addWidget(pbModeCashIn);
  modes->addWidget(pbModeCashOut);
  layout->addLayout(modes);
  layout->addWidget(PlainLabel("Amount", this));
  edAmount = new QLineEdit(this);
  edAmount->setPlaceholderText("0.00");
  layout->addWidget(edAmount);
  auto* reasonRow = new QHBoxLayout();
  reasonRow->addWidget(PlainLabel("Reason", this));
  reasonRow->addStretch();
  lblCounter = PlainLabel(Q(TCashMgmtController::ReasonCounterText(0)), this);
  reasonRow->addWidget(lblCounter);
  layout->addLayout(reasonRow);
  edReason = new QPlainTextEdit(this);
  edReason->setTabChangesFocus(true);
  layout->addWidget(edReason);
  cbPrintReceipt = new QCheckBox(this);
  cbCashFlowTemplate = new QComboBox(this);
  cbCashFlowTemplate->setPlaceholderText("Choose template");
  cbOpenDrawer = new QCheckBox("Open Cash Drawer", this);
  layout->addWidget(cbOpenDrawer);
  layout->addWidget(cbPrintReceipt);
  layout->addWidget(cbCashFlowTemplate);
  btnSave = new QPushButton("Save", this);
  btnCancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSave);
  layout->addLayout(buttons);

  SetUpTemplateCombo(cbCashFlowTemplate, cbPrintReceipt, TemplateKey);
  // Needs both mode boxes and the print check box to exist, and gives that check box its first
  // caption.
  SetMode(true);

  pbModeCashIn->OnPress = [this] { SetMode(true); };
  pbModeCashOut->OnPress = [this] { SetMode(false); };
  connect(edReason, &QPlainTextEdit::textChanged, this, [this] { ReasonChanged(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Keeps the controller, the two boxes and the print caption in step, so exactly one box is
// selected. Changing the mode elsewhere would leave the screen showing the old one.
void TfrmCashMgmt::SetMode(bool cashIn) {
  FController.SetCashIn(cashIn);
  pbModeCashIn->Selected = cashIn;
  pbModeCashOut->Selected = !cashIn;
  pbModeCashIn->update();
  pbModeCashOut->update();
  cbPrintReceipt->setText(Q(FController.PrintCaption()));
}

// Runs on every text change. Pasting 300 characters leaves the first 255 and shows "255/255" in
// red; at 254 the counter has its normal colour. Lengths are counted in UTF-16 units, so an emoji
// can take two.
void TfrmCashMgmt::ReasonChanged() {
  QString text = edReason->toPlainText();
  if (text.size() > TCashMgmtController::MaxReasonLength) {
    // Typing or pasting past the limit is cut back, the cursor kept at the end.
    text.truncate(TCashMgmtController::MaxReasonLength);
    // Without the blocker setPlainText would emit textChanged and enter this method again. It ends
    // with this block, so later typing is reported as usual.
    const QSignalBlocker block(edReason);
    edReason->setPlainText(text);
    edReason->moveCursor(QTextCursor::End);
  }
  const int length = int(text.size());
  lblCounter->setText(Q(TCashMgmtController::ReasonCounterText(length)));
  const bool full = length >= TCashMgmtController::MaxReasonLength;
  lblCounter->setStyleSheet(full ? "color: red;" : "");
}

void TfrmCashMgmt::btnSaveClick() {
  // On failure the dialog stays open with the typed values intact, so the user can correct them
  // and save again.
  if (!FController.Save(edAmount->text().toStdString(), edReason->toPlainText().toStdString())) return;
  // The choices are copied only after a successful save, and Execute reads these copies rather
  // than the check boxes.
  FShouldPrint = cbPrintReceipt->isChecked();
  FShouldOpenDrawer = cbOpenDrawer->isChecked();
  SetModalResult(mrOk);
}

void TfrmCashMgmt::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Puts the cursor in the amount each time the dialog is shown, so it can be typed at once.
  edAmount->setFocus();
}

void TfrmCashMgmt::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (event->key() == Qt::Key_Escape) {
    SetModalResult(mrCancel);
    return;
  }
  // Enter on a focused check box toggles it and goes no further; elsewhere the key is passed on to
  // the base form.
  for (QCheckBox* box : {cbOpenDrawer, cbPrintReceipt})
    if (enter && box->hasFocus()) {
      box->toggle();
      return;
    }
  TBaseForm::keyPressEvent(event);
}

int TfrmCashMgmt::Execute(QWidget* owner, std::int64_t counterID, TCashMgmtChoice& choice) {
  // Cleared first, so a cancelled dialog cannot leave the choices of an earlier call behind.
  choice = TCashMgmtChoice{};
  TfrmCashMgmt dialog(owner, counterID);
  const int result = dialog.ShowModal();
  if (result == mrOk) {
    choice.CashType = dialog.Controller().CashType();
    choice.ShouldPrint = dialog.FShouldPrint;
    choice.ShouldOpenDrawer = dialog.FShouldOpenDrawer;
  }
  return result;
}

TfrmCashSuccess::TfrmCashSuccess(QWidget* owner, const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer)
    : TBaseForm(owner), FShouldPrint(shouldPrint), FShouldOpenDrawer(shouldOpenDrawer) {
  // With no frame and a see-through background, the window's visible shape comes from the card
  // drawn in paintEvent.
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  imgCashSuccess = new QLabel(this);
  imgCashSuccess->setAlignment(Qt::AlignCenter);
  LoadImageResource(imgCashSuccess, "CHECK_CIRCLE");
  layout->addWidget(imgCashSuccess);
  lblCashSuccess = PlainLabel(Q(cashType + " Successfully"), this);
  lblCashSuccess->setAlignment(Qt::AlignCenter);
  QFont big = lblCashSuccess->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lblCashSuccess->setFont(big);
  layout->addWidget(lblCashSuccess);
  layout->addSpacing(16);
  btnOK = new QPushButton("Close", this);
  layout->addWidget(btnOK);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

void TfrmCashSuccess::paintEvent(QPaintEvent* event) {
  // The card goes first because the divider is drawn on top of it.
  PaintDialogCard(*this);
  // The divider above the button.
  QPainter painter(this);
  painter.setPen(QPen(QColor::fromRgb(TAppColor::Border), 2));
  // Taken from the button's current position, so the line stays 10 pixels above it after a layout
  // change. It spans the window up to 500 pixels: a 420 wide window gets 420, a 700 wide one 500.
  const int y = btnOK->geometry().top() - 10;
  painter.drawLine(0, y, std::min(width(), 500), y);
  TBaseForm::paintEvent(event);
}

void TfrmCashSuccess::btnOKClick() {
  // Runs before the dialog closes, so any warning about the drawer or the printer appears while
  // this window is still open.
  FinishCashMovement(FShouldOpenDrawer, FShouldPrint);
  SetModalResult(mrOk);
}

// Escape counts as Close here, not as a cancel: the movement is already written, so the drawer and
// receipt still follow.
void TfrmCashSuccess::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
    btnOKClick();
    return;
  }
  TBaseForm::keyPressEvent(event);
}

// Pressing the card itself, outside the button, closes the window in the same way.
void TfrmCashSuccess::mousePressEvent(QMouseEvent*) { btnOKClick(); }

int TfrmCashSuccess::Execute(const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer) {
  TfrmCashSuccess dialog(nullptr, cashType, shouldPrint, shouldOpenDrawer);
  return dialog.ShowModal();
}

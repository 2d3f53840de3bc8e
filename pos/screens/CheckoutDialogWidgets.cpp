/*
 * Supplies the small parts the checkout dialogs are built from: key filters, clickable frames and
 * labels, shortened text, button rows, line details and an error wrapper. The widgets made here
 * belong to the form or parent passed in, while the layouts are returned without a parent and must
 * be added to one by the caller. Handlers are plain functions stored in the widget or filter that
 * calls them.
 */
#include "CheckoutDialogWidgets.h"

#include <AppSession.h>
#include <POSModels.h>

#include <AppColor.h>
#include <BaseForm.h>

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <exception>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

class TKeyFilter : public QObject {
public:
  TKeyFilter(QObject* AParent, std::function<bool(QKeyEvent&)> AHandler) : QObject(AParent), FHandler(std::move(AHandler)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    // A handler that returns true swallows the key, so the control never sees it; false lets it
    // through.
    if (AEvent->type() == QEvent::KeyPress && FHandler(static_cast<QKeyEvent&>(*AEvent))) return true;
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  std::function<bool(QKeyEvent&)> FHandler;
};

}  // namespace

void InstallKeyFilter(QWidget* AControl, std::function<bool(QKeyEvent&)> AHandler) {
  // The control is the filter's parent, so the filter and its handler are freed along with it.
  AControl->installEventFilter(new TKeyFilter(AControl, std::move(AHandler)));
}

char TypedChar(const QKeyEvent& AEvent) {
  // Tested before the text, because the control character of this key would fail the range check
  // below.
  if (AEvent.key() == Qt::Key_Backspace) return '\b';
  const QString text = AEvent.text();
  // Keys such as the arrows carry no text. Of single characters only printable ASCII passes: "7"
  // gives '7', while Enter and "é" give 0.
  if (text.size() != 1) return 0;
  const char16_t c = text[0].unicode();
  return c >= 0x20 && c < 0x7f ? char(c) : 0;
}

TClickCard::TClickCard(QWidget* AParent) : QFrame(AParent) {
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
}

// Accepting the press keeps it from the parent and makes the matching release arrive here.
void TClickCard::mousePressEvent(QMouseEvent* AEvent) { AEvent->accept(); }

void TClickCard::mouseReleaseEvent(QMouseEvent* AEvent) {
  // Letting go outside the card cancels the click.
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick) OnClick();
}

void TClickLabel::mousePressEvent(QMouseEvent* AEvent) { AEvent->accept(); }

void TClickLabel::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick) OnClick();
}

// The text is cut for the label's width at this moment, so call it again after a resize; the
// tooltip keeps the full text. A label of 20 pixels or less, as before a layout, is cut for 400
// instead.
void SetElidedText(QLabel* ALabel, const QString& AText) {
  ALabel->setTextFormat(Qt::PlainText);
  ALabel->setToolTip(AText);
  const int width = ALabel->width() > 20 ? ALabel->width() : 400;
  ALabel->setText(ALabel->fontMetrics().elidedText(AText, Qt::ElideRight, width));
}

QHBoxLayout* NewButtonRow(QWidget* AForm, QPushButton*& ACancel, QPushButton*& AConfirm, const QString& AConfirmCaption) {
  ACancel = new QPushButton("Cancel", AForm);
  AConfirm = new QPushButton(AConfirmCaption, AForm);
  // Keeps Enter in a dialog from pressing one of these buttons just because it has the focus or
  // comes first.
  for (QPushButton* button : {ACancel, AConfirm}) button->setAutoDefault(false);
  TBaseForm::SetButtonColors(AConfirm, TAppColor::Primary, TAppColor::OnPrimary);
  auto* row = new QHBoxLayout;
  row->addWidget(ACancel);
  row->addWidget(AConfirm);
  return row;
}

QLabel* NewTitle(const QString& AText, QWidget* AParent) {
  auto* title = new QLabel(AText, AParent);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  return title;
}

QFormLayout* NewLineDetail(QWidget* AForm, const TSalesItems& AItem, const QString& AQtyCaption, TLineDetailLabels& ALabels) {
  ALabels.Sku = new QLabel(QString::fromStdString(AItem.ItemCode), AForm);
  ALabels.Name = new QLabel(QString::fromStdString(AItem.ItemDesc), AForm);
  ALabels.Uom = new QLabel(QString::fromStdString(AItem.Uom), AForm);
  ALabels.Qty = new QLabel(QString::fromStdString(AItem.Qty.ToString(TAppSession::QtyDecimals)), AForm);
  auto* detail = new QFormLayout;
  detail->addRow("SKU:", ALabels.Sku);
  detail->addRow("Item Name:", ALabels.Name);
  detail->addRow("UOM:", ALabels.Uom);
  detail->addRow(AQtyCaption, ALabels.Qty);
  // Item texts are shown as they are; the automatic format could take one with tags for rich text.
  for (QLabel* label : {ALabels.Sku, ALabels.Name, ALabels.Uom, ALabels.Qty}) label->setTextFormat(Qt::PlainText);
  return detail;
}

// Meant to wrap the body of an event handler, since exceptions must not pass through Qt's event
// loop. Those not derived from std::exception still leave this function.
void ShowErrors(const std::function<void()>& AAction) {
  try {
    AAction();
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
}

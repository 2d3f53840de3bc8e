#include "CheckoutDialogWidgets.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

class TKeyFilter : public QObject {
public:
  TKeyFilter(QObject* AParent, std::function<bool(QKeyEvent&)> AHandler) : QObject(AParent), FHandler(std::move(AHandler)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::KeyPress && FHandler(static_cast<QKeyEvent&>(*AEvent))) return true;
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  std::function<bool(QKeyEvent&)> FHandler;
};

}  // namespace

void InstallKeyFilter(QWidget* AControl, std::function<bool(QKeyEvent&)> AHandler) {
  AControl->installEventFilter(new TKeyFilter(AControl, std::move(AHandler)));
}

char TypedChar(const QKeyEvent& AEvent) {
  if (AEvent.key() == Qt::Key_Backspace) return '\b';
  const QString text = AEvent.text();
  if (text.size() != 1) return 0;
  const char16_t c = text[0].unicode();
  return c >= 0x20 && c < 0x7f ? char(c) : 0;
}

TClickCard::TClickCard(QWidget* AParent) : QFrame(AParent) {
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::PointingHandCursor);
}

void TClickCard::mousePressEvent(QMouseEvent* AEvent) { AEvent->accept(); }

void TClickCard::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick) OnClick();
}

void TClickLabel::mousePressEvent(QMouseEvent* AEvent) { AEvent->accept(); }

void TClickLabel::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()) && OnClick) OnClick();
}

void SetElidedText(QLabel* ALabel, const QString& AText) {
  ALabel->setTextFormat(Qt::PlainText);
  ALabel->setToolTip(AText);
  const int width = ALabel->width() > 20 ? ALabel->width() : 400;
  ALabel->setText(ALabel->fontMetrics().elidedText(AText, Qt::ElideRight, width));
}

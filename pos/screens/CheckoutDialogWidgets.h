#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>

#include <functional>

class QFormLayout;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QWidget;
struct TSalesItems;

// Small pieces the checkout dialogs share.

// Runs the handler for every key press that reaches the control before the control sees it; true
// swallows the key. The dialogs filter their edit boxes with it; Enter and Esc that a box leaves
// alone reach the window's own key handler.
void InstallKeyFilter(QWidget* AControl, std::function<bool(QKeyEvent&)> AHandler);

// A key press's one printable ASCII character, or 0 (Backspace gives '\b').
char TypedChar(const QKeyEvent& AEvent);

// A clickable card of a card list: a framed white panel; a click on it or any label in it runs
// OnClick. A card is never freed inside its own click: callers hide it and deleteLater.
class TClickCard : public QFrame {
public:
  explicit TClickCard(QWidget* AParent);
  std::function<void()> OnClick;

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
};

// A label that runs OnClick when clicked (the reset cross, the delete and add-to-cart images).
class TClickLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
};

// A label with plain text (outside text is never read as markup), cut with an ellipsis when it is
// wider than the label.
void SetElidedText(QLabel* ALabel, const QString& AText);

// The bottom row of a dialog: Cancel, then the confirming button in the program's primary colour.
// Neither button acts on Enter by itself: the window's own key handler decides what Enter does.
QHBoxLayout* NewButtonRow(QWidget* AForm, QPushButton*& ACancel, QPushButton*& AConfirm,
                          const QString& AConfirmCaption = "Apply");

// Runs an action of a window; an error it throws is shown in an error box and the window stays.
void ShowErrors(const std::function<void()>& AAction);

// A bold title label.
QLabel* NewTitle(const QString& AText, QWidget* AParent);

// The line's SKU, name, unit and quantity (at the quantity decimals) as the serial-number and
// batch windows show them; AQtyCaption names the quantity.
struct TLineDetailLabels {
  QLabel* Sku = nullptr;
  QLabel* Name = nullptr;
  QLabel* Uom = nullptr;
  QLabel* Qty = nullptr;
};
QFormLayout* NewLineDetail(QWidget* AForm, const TSalesItems& AItem, const QString& AQtyCaption, TLineDetailLabels& ALabels);

/*
 * Lays out the keypad and sends its keys one of two ways, depending on whether the quantity box
 * exists. With a box, digits are checked by TypeQtyKey and inserted at the caret, and Clear
 * deletes there; without one, both go to the callbacks. Enter goes to its callback in either case.
 * Keys typed on a real keyboard into the box meet the same check through an event filter.
 */
#include "QtyKeypad.fm.h"

#include "QtyEntry.h"

#include <ImageResources.h>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* KeyStyle =
    "QPushButton { background: white; border: 1px solid #D8D8E4; border-radius: 6px; font-size: 16pt; font-weight: 600;"
    " color: #222; } QPushButton:pressed { background: #E8E4FB; }";

}  // namespace

TQtyKeypad::TQtyKeypad(QWidget* AParent, bool AWithQtyBox) : QWidget(AParent) {
  setObjectName("pnlNumpad");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  if (AWithQtyBox) {
    FQtyBox = new QLineEdit(this);
    FQtyBox->setObjectName("edQty");
    FQtyBox->setPlaceholderText("Enter quantity");
    FQtyBox->setAlignment(Qt::AlignRight);
    FQtyBox->setMinimumHeight(36);
    FQtyBox->setStyleSheet("QLineEdit { font-size: 14pt; border: 1px solid #C8C8D8; border-radius: 6px; background: white; }");
    // The filter sees key presses before the box does, which lets it drop a character before it
    // appears.
    FQtyBox->installEventFilter(this);
    outer->addWidget(FQtyBox);
  }
  auto* pad = new QWidget(this);
  pad->setObjectName("grdNumpad");
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  outer->addWidget(pad, 1);
  // Listed row by row, four to a row: CLEAR at index 3 ends the first row, and "." at index 12
  // starts the fourth.
  const char* keys[] = {"7", "8", "9", "CLEAR", "4", "5", "6", "ENTER", "1", "2", "3", "0", "."};
  for (int i = 0; i < 13; ++i) {
    const std::string key = keys[i];
    auto* button = new QPushButton(pad);
    // Keypad buttons never take the focus by a click, so the field being edited keeps it together
    // with its caret.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    button->setStyleSheet(KeyStyle);
    if (key == "CLEAR" || key == "ENTER") {
      button->setObjectName(key == "CLEAR" ? "btnClear" : "btnEnter");
      if (ImageExists(key)) button->setIcon(ImageIcon(key));
      button->setIconSize(QSize(28, 28));
      if (key == "CLEAR") connect(button, &QPushButton::clicked, this, [this] { ClearClick(); });
      if (key == "ENTER") connect(button, &QPushButton::clicked, this, [this] {
          if (OnEnter) OnEnter();
        });
    } else {
      button->setObjectName(key == "." ? "btnDot" : QString::fromStdString("btn" + key));
      button->setText(QString::fromStdString(key));
      // The character is copied into the handler, because the key string lives only for this pass
      // of the loop.
      connect(button, &QPushButton::clicked, this, [this, k = key[0]] { DigitClick(k); });
    }
    grid->addWidget(button, i / 4, i % 4);
  }
  for (int i = 0; i < 4; ++i) {
    grid->setRowStretch(i, 1);
    grid->setColumnStretch(i, 1);
  }
}

void TQtyKeypad::DigitClick(char AKey) {
  if (!FQtyBox) {
    if (OnDigit) OnDigit(AKey);
    return;
  }
  const std::string text = FQtyBox->text().toStdString();
  const int caret = FQtyBox->cursorPosition();
  // Without a selection selectionStart() is -1, which TypeQtyKey would clamp to the start of the
  // text, so the caret serves as an empty selection.
  const int selStart = FQtyBox->hasSelectedText() ? FQtyBox->selectionStart() : caret;
  const int selEnd = FQtyBox->hasSelectedText() ? FQtyBox->selectionEnd() : caret;
  // Only the verdict is used. The insert below replaces the selection and moves the caret itself,
  // and as it sends no key event the filter would not check it.
  if (!TypeQtyKey(text, selStart, selEnd, AKey, Decimals)) return;
  FQtyBox->setFocus();
  FQtyBox->insert(QString(QChar(AKey)));
}

void TQtyKeypad::ClearClick() {
  if (!FQtyBox) {
    if (OnClear) OnClear();
    return;
  }
  // Removes the selection, or the one character before the caret; it does not empty the whole box.
  FQtyBox->backspace();
}

// Returning true swallows the key press, so a refused character never reaches the box. Events that
// are not refused go on to the base class.
bool TQtyKeypad::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FQtyBox && AEvent->type() == QEvent::KeyPress) {
    auto& key = static_cast<QKeyEvent&>(*AEvent);
    const QString text = key.text();
    // Editing and moving keys pass; a typed character must keep the box a quantity.
    if (text.size() == 1 && text[0].isPrint()) {
      const int caret = FQtyBox->cursorPosition();
      const int selStart = FQtyBox->hasSelectedText() ? FQtyBox->selectionStart() : caret;
      const int selEnd = FQtyBox->hasSelectedText() ? FQtyBox->selectionEnd() : caret;
      if (!TypeQtyKey(FQtyBox->text().toStdString(), selStart, selEnd, char(text[0].unicode()), Decimals)) return true;
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// The on-screen keypad of the number-pad and touch layouts: digits, "." and Clear and Enter, four
// by four. With a quantity box (number pad) the keys type into the box under the quantity rules;
// without one (touch) the layout routes them into the cart grid's quantity cell.
class TQtyKeypad : public QWidget {
public:
  TQtyKeypad(QWidget* AParent, bool AWithQtyBox);

  QLineEdit* QtyBox() const { return FQtyBox; }  // edQty; null without one
  // The quantity decimals the box accepts (the session's).
  int Decimals = 3;

  // Without a box, the layout's handlers of the keys; with one, OnEnter applies the box.
  std::function<void(char AKey)> OnDigit;
  std::function<void()> OnClear;
  std::function<void()> OnEnter;

  // A digit or "." pressed on the keypad.
  void DigitClick(char AKey);
  void ClearClick();

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  QLineEdit* FQtyBox = nullptr;
};

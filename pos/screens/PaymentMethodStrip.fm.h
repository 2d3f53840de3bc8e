#pragma once

#include "CheckoutLayout.h"

#include <POSModels.h>

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QToolButton;

// The payment-method strip a checkout layout embeds: the first three payment methods as large
// buttons, each starting a payment in that method, and "More Payment" for the screen of several
// tenders. It holds nothing of the sale: a press goes straight to the two handlers. Buttons beyond
// the listed methods stay blank and do nothing. The strip reads the methods only while it is built.
class TfrmPaymentButtons : public QWidget {
public:
  // OnMethod gets the pressed method's code; OnMore runs for the fourth button.
  TfrmPaymentButtons(QWidget* AParent, const std::vector<TPayment>& AMethods, TImagePos AImagePos, int ARows, int ACols,
                     std::function<void(const std::string& ACode)> AOnMethod, std::function<void()> AOnMore);

  // btnPm1 .. btnPm4.
  QToolButton* Button(int AIndex) const { return FButtons[AIndex]; }
  // Image above the caption, or left of it.
  void SetImagePos(TImagePos APos);

  // The icon of a payment kind: cash, card, e-wallet; anything else the "more" icon.
  static const char* IconName(std::int32_t APMType);
  // The method's name, and its shortcut in brackets on a second line while the shortcut is active.
  static std::string Caption(const TPayment& AMethod);

private:
  std::array<QToolButton*, 4> FButtons{};
};

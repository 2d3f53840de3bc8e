#pragma once

#include "FiuuTerminalService.h"
#include "PaymentVoidHandler.h"

#include <Currency.h>

#include <cstdint>
#include <string>
#include <vector>

// One Fiuu payment to void at the terminal.
struct TFiuuVoidPayment {
  Currency Amount;                    // the line's amount in the local currency
  std::string ExtendedInvoiceNumber;  // wallet reference or bill number (e-wallet and QR)
  std::string InvoiceNumber;          // 6-character card invoice number
  std::string PaymentDocNo;           // the terminal's number the sale stored, or the sale's 20-character id
  int PaymentType = 0;                // 1 card, 2 e-wallet scan, 3 DuitNow QR
};

// Fills in the terminal's number that voids `payment`. A stored 6-character card invoice number or
// an e-wallet or QR reference is taken as it stands; a stored transaction id (20 characters on a
// card line, 20 digits on an e-wallet or QR line) is looked up on the terminal first, and the reply
// must name that same transaction. Throws std::runtime_error with a text for the user.
void ResolveFiuuVoidNumber(const TFiuuTerminalService& terminal, TFiuuVoidPayment& payment);

// Voids a bill's Fiuu payments on the terminal before the bill is voided locally. The payments are
// the bill's lines stored as taken through Fiuu, whatever their method names today.
class TFiuuBillVoid : public TPaymentVoidHandler {
public:
  explicit TFiuuBillVoid(TFiuuTerminalService terminal = TFiuuTerminalService());

  bool Started() const override { return FStarted; }
  void PrepareVoid(std::int64_t salesId) override;
  // Looks up every terminal number first (a failure there voids nothing and leaves the handler not
  // started), then voids the payments in line order and stops at the first refusal.
  void Execute() override;
  std::string ReconciliationWarning() const override;

  const std::vector<TFiuuVoidPayment>& Payments() const { return FPayments; }

private:
  TFiuuTerminalService FTerminal;
  std::vector<TFiuuVoidPayment> FPayments;
  bool FStarted = false;
};

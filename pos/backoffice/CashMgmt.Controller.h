#pragma once

#include "CounterInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>

// The cash in/out dialog's logic: the mode, the reason counter and saving one cash movement of the
// counter. Errors are shown through the message service and the dialog stays open. UI thread only.
class TCashMgmtController {
public:
  static constexpr int MaxReasonLength = 255;

  // `service` checks the amount (default: the program's TCounterService).
  explicit TCashMgmtController(std::int64_t counterID, std::unique_ptr<ICounterService> service = nullptr);
  ~TCashMgmtController();

  void SetCashIn(bool cashIn) { FActiveCashIn = cashIn; }
  bool CashIn() const { return FActiveCashIn; }
  // "Cash In" or "Cash Out".
  std::string CashType() const { return FActiveCashIn ? "Cash In" : "Cash Out"; }
  std::string PrintCaption() const { return FActiveCashIn ? "Print Cash In Receipt" : "Print Cash Out Receipt"; }
  // "<n>/255" for a reason of n characters.
  static std::string ReasonCounterText(int characters);

  // Checks the amount and writes the movement (reason trimmed, the signed-in user, the application
  // clock). True once written. False while a save runs, for an invalid amount (its message shown
  // as an error) and when the insert fails ("Error adding record. Operation cancelled." and the
  // error's message).
  bool Save(const std::string& amountText, const std::string& reason);

private:
  std::int64_t FCounterID;
  std::unique_ptr<ICounterService> FCounterService;
  bool FActiveCashIn = true;
  bool FSavingInProgress = false;
};

// What closing the cash success dialog does: kicks the default printer's drawer and prints the
// cash in/out receipt of the session's open counter, as asked; each error is shown as a warning.
void FinishCashMovement(bool shouldOpenDrawer, bool shouldPrint);

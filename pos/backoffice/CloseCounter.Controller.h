#pragma once

#include "CounterObserver.h"

#include <Currency.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMemDataSet;
class TRecord;

// What the close dialog asks of the outside besides the database and the rights.
struct TCloseCounterServices {
  // The input box: false on Cancel; `value` starts as the current text.
  std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> InputQuery;
  // Whether the e-mail step exists (the report mail is installed).
  bool EmailAvailable = false;
};

// The close dialog's logic: the closing summary with the counted amounts typed into it, the masked
// expected amounts, the negative-sales guard, the cash count, the drawer and the e-mail recipient.
// UI thread only.
class TCloseCounterController {
public:
  static constexpr const char* Mask = "*****";
  static constexpr const char* NoEmail = "No email configured";

  TCloseCounterController(std::int64_t counterID, TCloseCounterServices services);
  ~TCloseCounterController();

  // Builds the summary afresh (TdmCounter::GetClosingSummary); errors propagate.
  void Load();
  TMemDataSet& Summary() { return *FSummary; }
  // False while a row's knock-off total is below 0.
  bool CanProceed() const;
  static bool HasNegativeSales(const TRecord& row);
  static Currency Difference(const TRecord& row);

  bool ShowAmounts() const { return FShowAmounts; }
  // Hiding needs nothing; showing needs "View Counter Report" (or a supervisor's grant).
  void ToggleShowAmounts();

  // The cash count window: true with the counted total on Complete.
  void SetCashCountWindow(std::function<bool(Currency& total)> window) { FCashCountWindow = std::move(window); }
  // The counted total into the default cash row's actual amount (code compared ignoring case);
  // without such a row, the warning "Default cash payment row not found." and nothing opens.
  void CashCount();
  // With "Direct Open Cash Drawer" (or a grant), the default printer's drawer is kicked; its
  // errors propagate.
  void OpenDrawer();

  // The recipient asked in "Enter Email"; the e-mail box follows whether one was given.
  void EditEmail();
  const std::string& EmailAddress() const { return FEmailAddress; }
  std::string EmailLabel() const { return FEmailAddress.empty() ? NoEmail : FEmailAddress; }
  bool SendEmailTicked() const { return FSendEmailTicked; }
  void SetSendEmailTicked(bool ticked) { FSendEmailTicked = ticked; }
  bool EmailAvailable() const { return FServices.EmailAvailable; }

  // The hand-over on Proceed: the summary (moved out), the choices and the recipient.
  void Proceed(bool printReport, TCloseCounterChoice& choice);

private:
  std::int64_t FCounterID;
  TCloseCounterServices FServices;
  std::function<bool(Currency& total)> FCashCountWindow;
  std::unique_ptr<TMemDataSet> FSummary;
  bool FShowAmounts = false;
  bool FSendEmailTicked = false;
  std::string FEmailAddress;
};

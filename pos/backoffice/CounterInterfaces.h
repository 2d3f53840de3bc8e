#pragma once

#include "CounterDTO.h"

#include <DateTime.h>

#include <cstdint>
#include <string>

// Checks a cash movement typed by the cashier and builds its record; nothing is written.
class ICounterService {
public:
  virtual ~ICounterService() = default;
  // True with `entry` filled; false with `errorMsg` "Invalid amount" or "Amount must be greater than
  // zero" (and `entry` reset). A leading "RM " is dropped once. The amount is read with "." as the
  // decimal point whatever the locale; exponents, blanks inside and anything but an optional sign,
  // digits and one "." are invalid. `buttonCaption` "Cash In" gives "CI" and a positive amount,
  // "Cash Out" "CO" and a negative one; any other caption leaves the type empty and the amount
  // positive.
  virtual bool BuildCashFlowEntry(const std::string& buttonCaption, const std::string& amountText,
                                  const std::string& description, std::int64_t userID, std::int64_t counterID,
                                  TDateTimeOffset dateTime, TCashFlowEntry& entry, std::string& errorMsg) = 0;
};

// The counter workflow as modal steps; every screen that offers a counter action goes through it.
// Each operation that shows a dialog returns its modal result (mrOk, mrCancel, ...).
class ICounterObserver {
public:
  virtual ~ICounterObserver() = default;
  // The cash in/out dialog for the session, then, on OK, the success dialog.
  virtual int ShowCashManagement(std::int64_t counterID) = 0;
  // The whole closing of the session.
  virtual int CloseCounterWorkflow(std::int64_t counterID) = 0;
  // The closing report over a date range, and of one session.
  virtual int ShowPrintBatchReport() = 0;
  virtual int ShowPrintCounterReport(std::int64_t counterID) = 0;
  // The posting window.
  virtual int ShowPostAccounting() = 0;
  // The success dialog of a cash movement ("Cash In" or "Cash Out").
  virtual int ShowCashSuccess(const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer) = 0;
  // Seconds left in which a close at closeAtTime (local; the zero time for none) may be undone.
  virtual int UndoSecondsRemaining(TDateTime closeAtTime) = 0;
  // Whether the close may be undone now: seconds remain and the session is not posted.
  virtual bool CanUndoClose(std::int64_t counterID, TDateTime closeAtTime) = 0;
};

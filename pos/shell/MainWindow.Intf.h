#pragma once

#include <DateTime.h>

#include <cstdint>
#include <string>

// What module windows may ask of the main window (UI thread only).
class IMainWindow {
public:
  virtual ~IMainWindow() = default;

  virtual void ShowLogin() = 0;
  virtual void ShowMainMenu() = 0;
  virtual void ShowCheckOut() = 0;
  // The transaction list, filtered when a counter or document number is given; a zero end date
  // takes the start date.
  virtual void ShowTransaction(const std::string& counterNo = {}, const std::string& docNo = {},
                               TDateTime startDate = {}, TDateTime endDate = {}) = 0;
  virtual void ShowCounterManagement() = 0;
  // A positive counter id filters the posting window to that counter session.
  virtual void ShowVendraPosting(std::int64_t counterID = 0) = 0;
  virtual void ShowStockItem() = 0;
  virtual void ShowUserList() = 0;
  virtual void ShowPromotion() = 0;
  virtual void ShowSetting() = 0;
  virtual void ShowLockCounter() = 0;
  virtual void ShowLogOut() = 0;
  // After a successful unlock: back to the module the lock screen was opened over.
  virtual void BackPreviousForm() = 0;
  // Re-reads the company, outlet and terminal captions.
  virtual void LoadData() = 0;
  // Frees the checkout layouts and the checkout state after a database switch.
  virtual void ResetCheckoutForDatabaseChange() = 0;
  // Re-reads the pending e-invoice count.
  virtual void RefreshUnsyncStatus() = 0;
  // Refreshes the backup-drive indicator for the configured drive root.
  virtual void UpdateUSBHint(const std::string& driveRoot) = 0;
};

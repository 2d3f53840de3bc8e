#pragma once

#include <DateTime.h>

#include <cstdint>
#include <functional>
#include <string>

// Optional faces of module windows that the main window drives. A module window of another
// subsystem implements the one that matches it; the main window finds it with dynamic_cast.

class ITransactionListModule {
public:
  virtual ~ITransactionListModule() = default;
  // Filters written before InitializeDate: counter number, document number, date range.
  virtual void SetFilters(const std::string& counterNo, const std::string& docNo, TDateTime startDate,
                          TDateTime endDate) = 0;
  // Sets the date range (today, or the filters given) and loads the first page.
  virtual void InitializeDate() = 0;
};

class IPostingModule {
public:
  virtual ~IPostingModule() = default;
  virtual void FilterByCounter(std::int64_t counterID) = 0;
};

class ISettingsModule {
public:
  virtual ~ISettingsModule() = default;
  // Reports whether a settings page has unsaved changes.
  std::function<void(bool hasChange)> OnChildValueChanged;
};

class ICheckoutModule {
public:
  virtual ~ICheckoutModule() = default;
  virtual void UI_CreatePaymentButton() = 0;
  virtual void UI_UpdateDocNo() = 0;
  virtual void Cart_ReaddItemAfterSync() = 0;
  // The catalogue layout rebuilds its categories and tiles; the others have nothing to do.
  virtual void BuildUI() {}
};

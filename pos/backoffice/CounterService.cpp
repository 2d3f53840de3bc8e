/*
 * Turns the text of a cash drawer entry into a TCashFlowEntry, or into an error message. The entry
 * is reset first, so after a failed check the caller holds a default entry rather than values from
 * an earlier call.
 */
#include "CounterService.h"

#include <SearchText.h>

bool TCounterService::BuildCashFlowEntry(const std::string& buttonCaption, const std::string& amountText,
                                         const std::string& description, std::int64_t userID,
                                         std::int64_t counterID, TDateTimeOffset dateTime, TCashFlowEntry& entry,
                                         std::string& errorMsg) {
  entry = TCashFlowEntry{};
  errorMsg.clear();
  std::string text = amountText;
  // Drops the first "RM " wherever it stands, so "RM 20.00" is parsed as "20.00".
  if (const std::size_t at = text.find("RM "); at != std::string::npos) text.erase(at, 3);
  const std::optional<Currency> amount = ParseSearchNumber(text);
  if (!amount) {
    errorMsg = "Invalid amount";
    return false;
  }
  if (*amount <= Currency(0)) {
    errorMsg = "Amount must be greater than zero";
    return false;
  }
  entry.Amount = *amount;
  if (buttonCaption == "Cash In") entry.TypeCode = "CI";
  else if (buttonCaption == "Cash Out") {
    entry.TypeCode = "CO";
    // Money leaving is stored negative: 20.00 becomes -20.00, after the positive check above.
    entry.Amount = -*amount;
  }
  entry.UserID = userID;
  entry.CounterID = counterID;
  entry.DocDateTime = dateTime;
  entry.Description = description;
  return true;
}

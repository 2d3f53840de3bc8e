/*
 * Declares the check that turns cash dialog input into an entry; the class adds no fields, so the
 * outcome travels through entry and errorMsg.
 */
#pragma once

#include "CounterInterfaces.h"

#include <cstdint>
#include <string>

// The program's cash-movement check (see ICounterService).
class TCounterService : public ICounterService {
public:
  bool BuildCashFlowEntry(const std::string& buttonCaption, const std::string& amountText,
                          const std::string& description, std::int64_t userID, std::int64_t counterID,
                          TDateTimeOffset dateTime, TCashFlowEntry& entry, std::string& errorMsg) override;
};

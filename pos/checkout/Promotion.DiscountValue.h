#pragma once

#include <Currency.h>

#include <string>

// Reads the discount text of a promotion row: an amount ("12.50") or a percentage ("12.5 %",
// a single "%" at the end). Both outputs are set to 0 first; on success exactly one holds the
// value, neither for an empty text. No upper bound: "150%" gives 150, the consumers cap it.
// `ruleCode` only feeds the messages. Throws EConvertError for an unreadable or negative value.
void ParsePromotionDiscount(const std::string& text, const std::string& ruleCode, Currency& amount,
                            Currency& percent);

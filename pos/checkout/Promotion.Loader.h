#pragma once

#include "Promotion.Types.h"

#include <string>
#include <vector>

// Reads the synchronised promotion tables into rules for one location: every usable rule of the
// active promotions that have no location rows or one for `locationCode` (exact; an empty code
// admits only promotions without location rows). The rules come grouped by kind: buy X discount Y,
// minimum spend, item based, mix and match, each in promotion and sequence order. A buy-X-
// discount-Y rule row yields one rule per detail row (alternatives sharing RuleKey).
//
// Runs on the shared connection. Throws std::runtime_error naming the rule for an invalid row,
// EConvertError for an unreadable discount text, and the database layer's errors; nothing is
// returned then. Writes diagnostic lines through PromotionDebug.
std::vector<TPromotion> GetPromotionInfo(const std::string& locationCode);

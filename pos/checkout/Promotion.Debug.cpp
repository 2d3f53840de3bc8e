/*
 * Passes promotion diagnostics on to the developer log.
 */
#include "Promotion.Debug.h"

#include <DeveloperLog.h>

bool PromotionDebugEnabled() { return DeveloperLogEnabled(); }

void PromotionDebug(const std::string& message) { DeveloperLog(TLogCategory::Promotion, message); }

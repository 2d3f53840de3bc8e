#pragma once

#include <string>

// Diagnostic lines of the promotion loader and engine: each message goes to the developer log in
// the category Promotion, so its line reads "[Promotion] " and the message. Callers test
// PromotionDebugEnabled() first so that they do not even format a message nobody reads.
bool PromotionDebugEnabled();
void PromotionDebug(const std::string& message);

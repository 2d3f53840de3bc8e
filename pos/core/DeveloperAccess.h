#pragma once

#include "DateTime.h"

#include <string>

// The verification code that unlocks developer functions (running an SQL script on a database):
// a six-digit time-based one-time code (30-second steps, SHA-1) from the installation setting
// DeveloperAccessSecret, accepted within a 90-second window. True only when `answer`, trimmed, is
// a whole number that passes the check. Without a stored secret nothing passes. A wrong form and
// a wrong value are not told apart.
bool VerifyDeveloperAccessCode(const std::string& answer, TUtcTime now = UtcNow());

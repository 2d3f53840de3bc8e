#pragma once

#include <string>
#include <vector>

struct TUser;

// Looking up and authenticating staff (SY_USER, current table names). Used on the UI thread;
// database errors propagate.

// True and the row when an active user's CODE equals the trimmed `staffCode` exactly (letter case
// included); false and an empty record otherwise.
bool GetActiveUser(const std::string& staffCode, TUser& user);

// True when an active user has the code and `pin`, trimmed, matches the stored hash. `user` holds the row
// whenever the user was found. After repeated failures for one staff ID each attempt first waits
// (TLoginThrottle); a failure for an unknown or inactive ID counts like a wrong PIN.
bool AuthenticateUser(const std::string& staffCode, const std::string& pin, TUser& user);

// True when SY_USER_RIGHT denies `userCode` none of `rightIds` (an OBJECTID is compared trimmed,
// as when rights are loaded).
bool UserHoldsRights(const std::string& userCode, const std::vector<std::string>& rightIds);

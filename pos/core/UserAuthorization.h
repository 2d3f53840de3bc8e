#pragma once

#include <functional>
#include <string>
#include <vector>

// On-the-spot supervisor authorisation. The shell registers a prompt (the authorisation dialog)
// at start-up; it asks for the staff ID and PIN of a user who holds every right in the list and
// answers true only when such a user signed in. It never changes the signed-in user.
using TAuthorizationPrompt = std::function<bool(const std::vector<std::string>& rightIds)>;

// Replaces the prompt; an empty one makes every request fail.
void SetAuthorizationPrompt(TAuthorizationPrompt prompt);

// Asks for a supervisor holding `rightId`, whatever the signed-in user holds. False when no
// prompt is registered or the prompt was cancelled.
bool RequestAuthorization(const std::string& rightId);

// True at once when the signed-in user holds `rightId`; otherwise RequestAuthorization.
bool CheckAccessRight(const std::string& rightId);

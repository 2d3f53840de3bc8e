/*
 * Keeps one process-wide prompt callback; a right check passes on the signed-in user's own right
 * first and consults that prompt only when it is missing.
 */
#include "UserAuthorization.h"

#include "UserAccessRight.h"

namespace {

TAuthorizationPrompt& Prompt() {
  static TAuthorizationPrompt prompt;
  return prompt;
}

}  // namespace

void SetAuthorizationPrompt(TAuthorizationPrompt prompt) { Prompt() = std::move(prompt); }

bool RequestAuthorization(const std::string& rightId) {
  return Prompt() && Prompt()(std::vector<std::string>{rightId});
}

bool CheckAccessRight(const std::string& rightId) {
  return TAccessRight::HasRight(rightId) || RequestAuthorization(rightId);
}

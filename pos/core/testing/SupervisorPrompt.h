#pragma once

#include <UserAuthorization.h>

#include <string>
#include <vector>

// Stands in for the supervisor authorisation dialog while it lives: records the rights asked for
// and grants or refuses them as `Grant` says.
class TSupervisorPromptFake {
public:
  TSupervisorPromptFake() {
    SetAuthorizationPrompt([this](const std::vector<std::string>& rightIds) {
      Requests.push_back(rightIds);
      return Grant;
    });
  }
  ~TSupervisorPromptFake() { SetAuthorizationPrompt(nullptr); }
  TSupervisorPromptFake(const TSupervisorPromptFake&) = delete;
  TSupervisorPromptFake& operator=(const TSupervisorPromptFake&) = delete;

  bool Grant = true;
  std::vector<std::vector<std::string>> Requests;
};

#pragma once

#include <functional>

// Called each time a running request reads its cancel flag, so tests can see how often that is.
// Set it only while no request runs; an empty function removes it.
void SetHttpCancelPollHook(std::function<void()> hook);

#pragma once

#include <functional>

class TProfileProvider;

// Answers the profile provider of the current company; set by the host.
extern std::function<TProfileProvider*()> CurrentProfileProvider;

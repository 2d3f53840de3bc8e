#pragma once

#include <string>
#include <string_view>

// The web layer's page for a failed request: a title and the message as escaped text.
std::string ExceptionPage(std::string_view message);

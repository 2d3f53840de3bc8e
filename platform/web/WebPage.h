#pragma once

#include "WebApplication.h"

#include <string>

// The whole HTML document of a page: its content files (style sheets and scripts below the base
// path, in order), the web layer's browser script, the session's anti-forgery token, the body,
// the body scripts and then the script queued for the session so far.
std::string RenderPage(TIWAppForm& form, TIWApplication& application);

#pragma once

#include <string>

// True for a name that stays inside the folder it is looked up in: relative, not empty, no ".."
// segment, no "\\" and no NUL. Links are the loader's matter.
bool IsPlainResourceName(const std::string& name);

#pragma once

#include <string>
#include <vector>

// Whether any of the texts contains ANeedle ignoring the case of ASCII letters; an empty (or
// blank) needle matches everything. The card lists of the checkout dialogs search with it.
bool CardMatches(const std::vector<std::string>& ATexts, const std::string& ANeedle);

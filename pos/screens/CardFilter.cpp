/*
 * Upper-cases the trimmed needle and each text in turn, and stops at the first text that contains
 * it.
 */
#include "CardFilter.h"

#include <GeneralHelpers.h>

#include <AsciiText.h>

bool CardMatches(const std::vector<std::string>& ATexts, const std::string& ANeedle) {
  const std::string needle = UpperAsciiText(TrimText(ANeedle));
  if (needle.empty()) return true;
  for (const std::string& text : ATexts)
    if (UpperAsciiText(text).find(needle) != std::string::npos) return true;
  return false;
}

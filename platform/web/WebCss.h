#pragma once

#include <string>

// CSS class lists: class names separated by blanks, as the "class" attribute holds them.

// The list split at every single space, each name kept the first time it occurs (letter case
// ignored; empty names count), with aClass appended unless it occurs; joined with single spaces.
std::string AddCss(const std::string& aList, const std::string& aClass);
// As AddCss without appending, and with the names equal to aClass (exactly) left out.
std::string RemoveCss(const std::string& aList, const std::string& aClass);
// Whether aClass is one of the names; the list is split at runs of blanks and control characters
// and names compare without regard to letter case.
bool ContainsCss(const std::string& aList, const std::string& aClass);
// RemoveCss when contained, else AddCss.
std::string ToggleCss(const std::string& aList, const std::string& aClass);
// AddCss when aFlag is true, else RemoveCss.
std::string ToggleCss(const std::string& aList, const std::string& aClass, bool aFlag);

/*
 * Edits space-separated class lists as plain text. Adding and removing both take the list apart
 * with UniqueNames, change the vector and put it back together with Join, so either one also drops
 * repeated names from the rest of the list. The membership test scans the text directly and builds
 * no vector, and the toggles only choose between adding and removing.
 */
#include "WebCss.h"

#include <AsciiText.h>

#include <vector>

namespace {

// The names split at every single space, duplicates (letter case ignored) dropped.
std::vector<std::string> UniqueNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = list.find(' ', start);
    // Two spaces in a row give an empty name between them: "a  b A" yields "a", "" and "b", the
    // last "A" being a repeat.
    const std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameTextAscii(n, name);
    if (!seen) names.push_back(name);
    // Tested after the name is handled, because the last name has no space behind it.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ' ';
    out += names[i];
  }
  return out;
}

}  // namespace

std::string AddCss(const std::string& aList, const std::string& aClass) {
  std::vector<std::string> names = UniqueNames(aList);
  bool present = false;
  for (const std::string& n : names) present = present || SameTextAscii(n, aClass);
  if (!present) {
    // An empty list holds no names, not one empty name.
    if (aList.empty()) names.clear();
    names.push_back(aClass);
  }
  return Join(names);
}

std::string RemoveCss(const std::string& aList, const std::string& aClass) {
  std::vector<std::string> names = UniqueNames(aList);
  std::erase(names, aClass);
  return Join(names);
}

bool ContainsCss(const std::string& aList, const std::string& aClass) {
  std::size_t i = 0;
  while (i < aList.size()) {
    while (i < aList.size() && static_cast<unsigned char>(aList[i]) <= ' ') ++i;
    const std::size_t start = i;
    while (i < aList.size() && static_cast<unsigned char>(aList[i]) > ' ') ++i;
    // Trailing blanks leave start at the end of the list; i > start keeps that empty rest from
    // being compared.
    if (i > start && SameTextAscii(aList.substr(start, i - start), aClass)) return true;
  }
  return false;
}

std::string ToggleCss(const std::string& aList, const std::string& aClass) {
  return ContainsCss(aList, aClass) ? RemoveCss(aList, aClass) : AddCss(aList, aClass);
}

std::string ToggleCss(const std::string& aList, const std::string& aClass, bool aFlag) {
  return aFlag ? AddCss(aList, aClass) : RemoveCss(aList, aClass);
}

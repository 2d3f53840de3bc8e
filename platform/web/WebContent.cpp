/*
 * Looks up request headers and parameters by name, giving empty text for a missing one.
 */
#include "WebContent.h"

#include <AsciiText.h>

#include <algorithm>

// "Content-Type" and "content-type" sort neither before the other, so a map with this order treats
// them as one key.
bool TCaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return LowerAscii(x) < LowerAscii(y);
  });
}

std::string TWebRequest::Header(const std::string& name) const {
  const auto it = Headers.find(name);
  return it == Headers.end() ? std::string() : it->second;
}

std::string TWebRequest::Param(const std::string& name) const {
  const auto it = Params.find(name);
  return it == Params.end() ? std::string() : it->second;
}

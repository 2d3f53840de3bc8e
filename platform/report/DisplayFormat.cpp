#include "DisplayFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::vector<std::string> Sections(const std::string& format) {
  std::vector<std::string> sections(1);
  for (char c : format) {
    if (c == ';') sections.emplace_back();
    else sections.back() += c;
  }
  return sections;
}

std::string FormatSection(const std::string& section, double value, bool negativeSign) {
  const size_t first = section.find_first_of("#0,.");
  if (first == std::string::npos) return section;
  const size_t last = section.find_last_of("#0,.");
  const std::string prefix = section.substr(0, first), suffix = section.substr(last + 1);
  const std::string digits = section.substr(first, last - first + 1);
  const size_t point = digits.find('.');
  const std::string intPart = digits.substr(0, point);
  const std::string fracPart = point == std::string::npos ? "" : digits.substr(point + 1);
  const bool group = intPart.find(',') != std::string::npos;
  int minInt = 0, minFrac = 0, maxFrac = 0;
  for (char c : intPart) minInt += c == '0';
  for (char c : fracPart) {
    if (c == '0') ++minFrac, ++maxFrac;
    if (c == '#') ++maxFrac;
  }
  const double scale = std::pow(10.0, maxFrac);
  const double rounded = std::round(std::fabs(value) * scale + 1e-9) / scale;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", maxFrac, rounded);
  std::string text = buffer;
  std::string whole = text.substr(0, text.find('.'));
  std::string frac = maxFrac ? text.substr(text.find('.') + 1) : "";
  while (int(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
  if (whole == "0" && minInt == 0) whole.clear();
  while (int(whole.size()) < minInt) whole.insert(whole.begin(), '0');
  if (group)
    for (int at = int(whole.size()) - 3; at > 0; at -= 3) whole.insert(size_t(at), ",");
  std::string result = whole;
  if (!frac.empty()) result += "." + frac;
  if (result.empty()) result = "0";
  return prefix + (negativeSign && rounded != 0 ? "-" : "") + result + suffix;
}

}  // namespace

std::string FormatNumber(const std::string& format, double value) {
  if (format.empty()) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
  }
  const std::vector<std::string> sections = Sections(format);
  if (value == 0 && sections.size() > 2 && !sections[2].empty()) return FormatSection(sections[2], 0, false);
  if (value < 0 && sections.size() > 1 && !sections[1].empty()) return FormatSection(sections[1], value, false);
  return FormatSection(sections[0], value, value < 0);
}

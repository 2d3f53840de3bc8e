#pragma once

#include <array>
#include <string>

// The seven report kinds a template belongs to (its DATAMAP), in the order every list shows them,
// with the display name, the INI key of the "Template" section that chooses the kind's template,
// and that key's default template.
struct TReportType {
  const char* DisplayName;
  const char* DataMap;
  const char* IniKey;
  const char* DefaultTemplate;
};

extern const std::array<TReportType, 7> ReportTypes;

inline constexpr const char* TemplateSection = "Template";

// The display name of a DATAMAP; the value itself when it is none of the seven.
std::string ReportTypeDisplayName(const std::string& dataMap);

#pragma once

#include <string>

class TReport;
class TReportSettings;

// Loads a template of the store into a report and sets the report's printer.
class TTemplateLoader {
public:
  explicit TTemplateLoader(TReportSettings& settings) : FSettings(settings) {}

  // Clears the report, then loads the named template. A name not in the store, or a row without
  // content, leaves the report cleared and the data map empty. Throws EReportError for content
  // that is not a template of ours (naming the template).
  void Load(const std::string& templateName, TReport& report);
  void SetCurrent(const std::string& templateName, const std::string& dataMap);
  // The printer of the current template; empty or "Default" (any case) means the default printer.
  void ConfigurePrinter(TReport& report);

  const std::string& TemplateName() const { return FTemplateName; }
  const std::string& DataMap() const { return FDataMap; }

private:
  TReportSettings& FSettings;
  std::string FTemplateName;
  std::string FDataMap;
};

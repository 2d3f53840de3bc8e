/*
 * Reads and stores the template choice of a report kind. Both directions go through TypeOf, which
 * finds the kind by its key in ReportTypes.
 */
#include "CounterTemplates.h"

#include <AppConfig.h>
#include <ReportSettings.h>
#include <ReportTypes.h>
#include <dmReport.h>

#include <stdexcept>

namespace {

const TReportType& TypeOf(const std::string& iniKey) {
  for (const TReportType& type : ReportTypes)
    if (iniKey == type.IniKey) return type;
  // An unknown key is a programming error and throws before the configuration is read or written.
  throw std::logic_error("No report kind uses the key " + iniKey);
}

}  // namespace

TTemplateChoice LoadTemplateChoice(const std::string& iniKey) {
  const TReportType& type = TypeOf(iniKey);
  return {TdmReport::GetTemplateListByDataMap(type.DataMap),
          ReadConfigWithDefault(TemplateSection, type.IniKey, type.DefaultTemplate)};
}

void SaveTemplateChoice(const std::string& iniKey, const std::string& templateName) {
  WriteConfig(TemplateSection, TypeOf(iniKey).IniKey, templateName);
}

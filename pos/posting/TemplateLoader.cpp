/*
 * Remembers which template is current, with its data map, and uses the name to look up the
 * printer. Load or SetCurrent therefore has to come before ConfigurePrinter.
 */
#include "TemplateLoader.h"

#include "ReportSettings.h"
#include "dmReport.h"

#include <Report.h>

#include <strings.h>

void TTemplateLoader::Load(const std::string& templateName, TReport& report) {
  report.Clear();
  FTemplateName = templateName;
  FDataMap.clear();
  if (templateName.empty()) return;
  std::string dataMap;
  const std::optional<std::string> content = TdmReport::GetTemplate(templateName, dataMap);
  if (!content) return;
  // Set before the content is parsed, so if LoadFromString throws, the name and the data map both
  // already belong to the new template.
  FDataMap = dataMap;
  report.LoadFromString(*content, templateName);
}

void TTemplateLoader::SetCurrent(const std::string& templateName, const std::string& dataMap) {
  FTemplateName = templateName;
  FDataMap = dataMap;
}

void TTemplateLoader::ConfigurePrinter(TReport& report) {
  std::string printer = TdmReport::GetPrinterForTemplate(FTemplateName);
  if (printer.empty() || strcasecmp(printer.c_str(), "Default") == 0) printer = FSettings.DefaultPrinter();
  report.PrintOptions().PrinterName = printer;
}

/*
 * Answers which template or printer to use by reading the configuration and, when a value is
 * missing or unusable, writing a working one back before returning it. The seven template getters
 * all go through TemplateOf, which looks up the default in ReportTypes.
 */
#include "ReportSettings.h"

#include "ReportTypes.h"
#include "dmReport.h"

#include <AppConfig.h>
#include <Spooler.h>

// A key that exists but is empty is returned empty, not replaced by the default; DefaultPrinter
// relies on that difference.
std::string ReadConfigWithDefault(const char* section, const char* key, const std::string& defaultValue) {
  if (ConfigValueExists(section, key)) return ReadConfig(section, key, defaultValue);
  WriteConfig(section, key, defaultValue);
  return defaultValue;
}

std::string TReportSettings::DefaultPrinter() {
  const std::string stored = ReadConfigWithDefault("HardwareSetting", "DefaultDevice", PdfPrinterName);
  if (!stored.empty()) return stored;
  if (FSpooler.InstalledPrinters().empty()) return "";
  const std::string system = FSpooler.DefaultPrinter();
  // An empty answer is not stored, so the next call asks the system again.
  if (!system.empty()) WriteConfig("HardwareSetting", "DefaultDevice", system);
  return system;
}

std::string TReportSettings::TemplateOf(const char* iniKey) {
  for (const TReportType& type : ReportTypes) {
    // Compared as std::string, because comparing two char pointers would test addresses and not
    // text.
    if (std::string(type.IniKey) != iniKey) continue;
    const std::string name = ReadConfigWithDefault(TemplateSection, iniKey, type.DefaultTemplate);
    if (TdmReport::TemplateExists(name)) return name;
    // If "SalesTemplate" names a deleted template, the key is reset to "POS Receipt - 80mm" and
    // that name is returned, without checking that the default exists.
    WriteConfig(TemplateSection, iniKey, type.DefaultTemplate);
    return type.DefaultTemplate;
  }
  return "";
}

std::string TReportSettings::SalesTemplate() { return TemplateOf("SalesTemplate"); }
std::string TReportSettings::HoldBillTemplate() { return TemplateOf("HoldBillTemplate"); }
std::string TReportSettings::BarcodeTemplate() { return TemplateOf("BarcodeTemplate"); }
std::string TReportSettings::OpenCounterTemplate() { return TemplateOf("OpenCounterTemplate"); }
std::string TReportSettings::CashInOutTemplate() { return TemplateOf("CashInOutTemplate"); }
std::string TReportSettings::CloseCounterByIdTemplate() { return TemplateOf("CloseCounterByIdTemplate"); }
std::string TReportSettings::CloseCounterByDateTemplate() { return TemplateOf("CloseCounterByDateTemplate"); }

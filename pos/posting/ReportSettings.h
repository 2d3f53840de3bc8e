#pragma once

#include <string>

class ISpooler;

// The template chosen for each report kind and the default printer, read from the per-user INI
// file on every call. A key that is missing is written with its default. A template key naming a
// template the store does not hold is repaired: its default is returned and written back.
class TReportSettings {
public:
  explicit TReportSettings(ISpooler& spooler) : FSpooler(spooler) {}

  // [HardwareSetting] DefaultDevice, "Microsoft Print to PDF" when missing; when stored empty, the
  // system's default printer (then written to the key); empty only without any printer.
  std::string DefaultPrinter();

  std::string SalesTemplate();
  std::string HoldBillTemplate();
  std::string BarcodeTemplate();
  std::string OpenCounterTemplate();
  std::string CashInOutTemplate();
  std::string CloseCounterByIdTemplate();
  std::string CloseCounterByDateTemplate();

  ISpooler& Spooler() { return FSpooler; }

private:
  std::string TemplateOf(const char* iniKey);
  ISpooler& FSpooler;
};

// Reads a key; a key that is missing gets the default written and returned.
std::string ReadConfigWithDefault(const char* section, const char* key, const std::string& defaultValue);

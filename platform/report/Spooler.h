#pragma once

#include "PreparedPages.h"

#include <stdexcept>
#include <string>
#include <vector>

// The printer system refused or failed a job; the message is its own reason.
class ESpoolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The name of the PDF printer: always installed, it writes each job's sheets as a PDF file.
inline constexpr const char* PdfPrinterName = "Microsoft Print to PDF";
// True for the PDF printer's name in any letter case.
bool IsPdfPrinterName(const std::string& name);

// Printers and print jobs. The program uses TCupsSpooler; tests record jobs with a fake.
class ISpooler {
public:
  virtual ~ISpooler() = default;
  // Installed printers in the printer system's order, the PDF printer last.
  virtual std::vector<std::string> InstalledPrinters() = 0;
  // The printer system's default printer; the PDF printer when the system has none.
  virtual std::string DefaultPrinter() = 0;
  // One raw job of `bytes`, passed to the printer unchanged. Throws ESpoolError. Nothing is sent
  // to the PDF printer.
  virtual void SendRaw(const std::string& printer, const std::string& documentName, const std::string& bytes) = 0;
  // One job of the pages (a PDF document). Throws ESpoolError, EReportError.
  virtual void PrintPages(const std::string& printer, const TPreparedPages& pages, const std::string& documentName) = 0;
};

#pragma once

#include "Spooler.h"

// The spooler on CUPS (libcups, the server of CUPS_SERVER or the system's). Jobs on printers go as
// PDF documents; the PDF printer writes its jobs as "<document>_<yyyymmdd_hhnnss_zzz>.pdf" into
// pdfFolder, which is created for the user alone (0700) when missing and refused when it is a link
// or not the user's own folder.
class TCupsSpooler : public ISpooler {
public:
  explicit TCupsSpooler(std::string pdfFolder);

  std::vector<std::string> InstalledPrinters() override;
  std::string DefaultPrinter() override;
  void SendRaw(const std::string& printer, const std::string& documentName, const std::string& bytes) override;
  void PrintPages(const std::string& printer, const TPreparedPages& pages, const std::string& documentName) override;

  // The file the PDF printer wrote last; empty before.
  const std::string& LastPdfFile() const { return FLastPdfFile; }

private:
  void SendDocument(const std::string& printer, const std::string& documentName, const char* format, const std::string& bytes);
  std::string FPdfFolder;
  std::string FLastPdfFile;
};

// Makes `folder` (and no parent) for the user alone, or checks that an existing one is a real
// folder of the user's with no access for others. Throws ESpoolError with the reason.
void EnsurePrivateFolder(const std::string& folder);

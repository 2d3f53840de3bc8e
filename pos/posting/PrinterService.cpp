/*
 * Passes drawer pulses, paper cuts and prepared pages to the spooler it was given, and checks
 * printer names against the spooler's list of installed printers.
 */
#include "PrinterService.h"

#include <AppSession.h>
#include <Spooler.h>

#include <strings.h>

void TPrinterService::KickDrawer(const std::string& printer) {
  if (!IsPdfPrinter(printer)) SendRaw(printer, DrawerKickBytes);
}

void TPrinterService::CutPaper(const std::string& printer) {
  if (TAppSession::CutReceiptPaper) SendRaw(printer, PaperCutBytes);
}

bool TPrinterService::IsPdfPrinter(const std::string& printer) {
  return IsPdfPrinterName(printer);
}

// The list is requested on each call and whole names are compared, so part of a printer's name
// does not match.
bool TPrinterService::IsValidPrinter(const std::string& printer) {
  if (printer.empty()) return false;
  for (const std::string& installed : FSpooler.InstalledPrinters())
    if (strcasecmp(installed.c_str(), printer.c_str()) == 0) return true;
  return false;
}

void TPrinterService::SendRaw(const std::string& printer, const std::string& bytes) {
  FSpooler.SendRaw(printer, "ESC/POS Command", bytes);
}

void TPrinterService::PrintPages(const std::string& printer, const TPreparedPages& pages, const std::string& documentName) {
  FSpooler.PrintPages(printer, pages, documentName);
}

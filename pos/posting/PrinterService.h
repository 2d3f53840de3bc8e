#pragma once

#include <PreparedPages.h>

#include <functional>
#include <string>

class ISpooler;
class TReportSettings;

// Raw ESC/POS commands to the receipt printer and the printer checks, through the spooler.
class TPrinterService {
public:
  TPrinterService(TReportSettings& settings, ISpooler& spooler) : FSettings(settings), FSpooler(spooler) {}

  // 1B 70 00 19 FA: pulse on drawer pin 2, 25 x 2 ms on, 250 x 2 ms off. Nothing on the PDF printer.
  void KickDrawer(const std::string& printer);
  // Six line feeds and a partial cut (0A x 6, 1B 6D), only when the session's cut setting is on.
  void CutPaper(const std::string& printer);
  static bool IsPdfPrinter(const std::string& printer);
  // False for an empty name; else whether the name (any letter case) is an installed printer.
  bool IsValidPrinter(const std::string& printer);
  // One raw job "ESC/POS Command". Throws ESpoolError with the printer system's reason.
  void SendRaw(const std::string& printer, const std::string& bytes);
  // One job of prepared pages. Throws ESpoolError.
  void PrintPages(const std::string& printer, const TPreparedPages& pages, const std::string& documentName);

private:
  TReportSettings& FSettings;
  ISpooler& FSpooler;
};

inline const std::string DrawerKickBytes("\x1B\x70\x00\x19\xFA", 5);
inline const std::string PaperCutBytes("\x0A\x0A\x0A\x0A\x0A\x0A\x1B\x6D", 8);

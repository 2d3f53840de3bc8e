#include "CupsSpooler.h"

#include "PdfExport.h"

#include <AtomicFile.h>

#include <QDateTime>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool IsPdfPrinterName(const std::string& name) {
  return name.size() == std::strlen(PdfPrinterName) && strcasecmp(name.c_str(), PdfPrinterName) == 0;
}

void EnsurePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return;
  if (errno != EEXIST) throw ESpoolError("The folder '" + folder + "' could not be made: " + std::strerror(errno));
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) throw ESpoolError("The folder '" + folder + "' cannot be read: " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
    throw ESpoolError("'" + folder + "' is no folder of this user's own");
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
    throw ESpoolError("The folder '" + folder + "' cannot be made private: " + std::strerror(errno));
}

namespace {

// cupsGetDests2's list, freed on every path.
struct TDests {
  TDests() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &List); }
  ~TDests() { cupsFreeDests(Count, List); }
  cups_dest_t* List = nullptr;
  int Count = 0;
};

std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (char c : name) safe += (c == '/' || c == '\\' || c == '\0' || (unsigned char)c < 32) ? '_' : c;
  return safe.empty() || safe == "." || safe == ".." ? "Document" : safe;
}

}  // namespace

TCupsSpooler::TCupsSpooler(std::string pdfFolder) : FPdfFolder(std::move(pdfFolder)) {}

std::vector<std::string> TCupsSpooler::InstalledPrinters() {
  std::vector<std::string> printers;
  TDests dests;
  for (int i = 0; i < dests.Count; ++i)
    if (!dests.List[i].instance) printers.push_back(dests.List[i].name);
  printers.push_back(PdfPrinterName);
  return printers;
}

std::string TCupsSpooler::DefaultPrinter() {
  TDests dests;
  if (const cups_dest_t* dest = cupsGetDest(nullptr, nullptr, dests.Count, dests.List)) return dest->name;
  return PdfPrinterName;
}

void TCupsSpooler::SendDocument(const std::string& printer, const std::string& documentName, const char* format,
                                const std::string& bytes) {
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), documentName.c_str(), 0, nullptr);
  if (job == 0) throw ESpoolError("Printer \"" + printer + "\": " + cupsLastErrorString());
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, documentName.c_str(), format, 1) != HTTP_STATUS_CONTINUE) {
    const std::string reason = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw ESpoolError("Printer \"" + printer + "\": " + reason);
  }
  const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
  const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
  if (!written || finished > IPP_STATUS_OK_CONFLICTING) {
    const std::string reason = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
    throw ESpoolError("Printer \"" + printer + "\": " + reason);
  }
}

void TCupsSpooler::SendRaw(const std::string& printer, const std::string& documentName, const std::string& bytes) {
  if (IsPdfPrinterName(printer)) return;
  SendDocument(printer, documentName, CUPS_FORMAT_RAW, bytes);
}

void TCupsSpooler::PrintPages(const std::string& printer, const TPreparedPages& pages, const std::string& documentName) {
  const std::string pdf = PreparedPagesToPdf(pages, documentName);
  if (!IsPdfPrinterName(printer)) {
    SendDocument(printer, documentName, CUPS_FORMAT_PDF, pdf);
    return;
  }
  EnsurePrivateFolder(FPdfFolder);
  const std::string stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss_zzz").toStdString();
  const std::string file = FPdfFolder + "/" + SafeFileName(documentName) + "_" + stamp + ".pdf";
  const std::string error = WriteFileAtomically(file, pdf);
  if (!error.empty()) throw ESpoolError("The PDF '" + file + "' could not be written: " + error);
  FLastPdfFile = file;
}

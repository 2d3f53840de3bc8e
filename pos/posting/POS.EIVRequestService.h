#pragma once

// E-invoice requests of saved sales. Every sale ("SL") gets a request UUID; where the shop takes
// part in the scheme (a token naming a portal environment, a company in Malaysia) the sale's
// receipt PDF, the place of its request-link QR code and its e-invoice document go to the request
// portal. Sending never blocks or fails a sale: what cannot be sent stays pending for a resend.
// A void is refused while the portal holds an accepted request; a pending one is withdrawn.
// UI thread only; the state lives in the SALES rows.

#include "POS.EIVRequest.API.h"

#include <DateTime.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMemDataSet;
class TReport;

struct TEIVVoidContext {
  std::string DocNo, UUID, SyncedField, Status;
};

using TEIVStatusChangedProc = std::function<void()>;
using TEIVProgressProc = std::function<void(int position, int total, const std::string& docNo)>;
using TEIVBatchCompleteProc = std::function<void(bool success)>;

// What the service needs from the rest of the program; the defaults are the program's own.
struct TEIVRequestServices {
  // The receipt of a sale without its link as a PDF file, and the report holding its pages (owned
  // by the report service).
  std::function<std::string(const std::string& docNo, TReport*& prepared)> ExportReceiptPdf;
  std::function<TDateTime()> LocalNow;
  std::function<std::string()> NewUUID;
  std::function<void(std::function<void()>)> PostToUi;
  std::function<bool()> OnUiThread;
};

class TEIVRequestService {
public:
  enum TResult : std::uint8_t { rDone = 0, rNotSent = 1, rTransient = 2, rFailed = 3 };

  static TEIVRequestService& Instance();
  // Replaces the services of the process's service (tests, start-up).
  static void SetServices(TEIVRequestServices services);
  static TEIVRequestServices DefaultServices();

  // The main window's indicator: re-reads the pending count. Handed to the UI thread.
  static TEIVStatusChangedProc OnUnsyncChanged;

  void EnsureProcessed(const std::string& docNo);
  int GetUnsyncedCount();
  bool CheckVoidSales(std::int64_t salesId, TEIVVoidContext& context);
  void CompleteVoidSales(const TEIVVoidContext& context);
  void NotifyUnsyncChanged();
  void ResendPendingEIVRequests();
  void ResendPendingEIVRequests(TEIVBatchCompleteProc onComplete, TEIVProgressProc onProgress);

  // The place of the receipt's request-link QR code in whole mm from the paper's top-left
  // corner, where it was first printed; empty when the receipt has none.
  static TEIVRect GetRequestLinkRect(const TReport& report);
  // A random (version 4) UUID in lower case, without braces.
  static std::string NewRequestUUID();

  TResult ProcessEIVRequest(const std::string& docNo, const TMemDataSet& company, bool send);
  bool ProcessResendPendingEIVRequests(const TEIVProgressProc& onProgress);
  std::vector<std::string> GetPendingDocNos();
  std::string GetSyncedField() const;

private:
  const TEIVRequestServices& Services() const;
  bool PendingQueryAllowed();
  void StoreRequestUUID(const std::string& docNo, const std::string& uuid);
  void StoreRequestSyncState(const std::string& docNo, const std::string& uuid, const std::string& field, bool synced);
};

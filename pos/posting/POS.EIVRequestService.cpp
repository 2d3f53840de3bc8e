/*
 * Files e-invoice requests for sales and records the outcome in the sales table. EnsureProcessed
 * takes one sale and the resend methods take this month's pending ones; both lead to
 * ProcessEIVRequest, which exports the receipt, builds the XML, posts them and stores the UUID and
 * synced flag. Which flag column counts depends on the client's environment, so GetSyncedField is
 * empty until ConfigureEnv has found one. Voiding takes two steps: CheckVoidSales asks the portal
 * and fills a context, and CompleteVoidSales acts on that context.
 */
#include "POS.EIVRequestService.h"

#include "ReportDataCopy.h"
#include "ReportServiceInterface.h"
#include "dmPosting.h"

#include <AsciiText.h>
#include <BackgroundTasks.h>
#include <DBTable.h>
#include <DbQuery.h>
#include <DeveloperLog.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <Report.h>
#include <dmFirebird.h>

#include <QCoreApplication>
#include <QThread>

#include <openssl/rand.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Sales with a line of this tax type take no part in the scheme.
constexpr std::int64_t ExcludedTaxType = 0x70030000;
constexpr const char* VerifyFailed =
    "Unable to verify the e-Invoice request status. Please check your connection and try again.";

// Keeps a second resend from starting inside a running one (through a message loop).
bool ResendInProgress = false;

// Starts with the default services; SetServices assigns over the same object, so the next call
// through Services sees the replacement.
TEIVRequestServices& CurrentServices() {
  static TEIVRequestServices services = TEIVRequestService::DefaultServices();
  return services;
}

void Trace(const std::string& line) { DeveloperLog(TLogCategory::EInvoice, "[EIVRequest] " + line); }

std::unique_ptr<TDbQuery> NewQuery(const std::string& sql) {
  auto query = std::make_unique<TDbQuery>(GetConnection());
  query->SetSQL(sql);
  return query;
}

void OpenInto(TDbQuery& query, TMemDataSet& target) { CopyQueryToDataSet(query, target, TMomentValues::Local); }

void OpenCompany(TMemDataSet& company) {
  auto query = NewQuery(
      "SELECT COMPANYNAME, TIN, SUPPLIERIDNO, TOURISMNO, SIC, SICDESC, EMAIL, PHONE1, SALESTAXNO, SERVICETAXNO, "
      "ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, POSTCODE, CITY, STATECODE, COUNTRY, CA3, MYINVOIS_PRODUCTIONCRED, "
      "MYINVOIS_SANDBOXCRED FROM " + TDBTable::SY_PROFILE);
  OpenInto(*query, company);
}

bool IsMalaysianCompany(const TMemDataSet& company) {
  return company.RecordCount() > 0 && SameTextAscii(TrimText(company.FieldByName("COUNTRY").AsString()), "MY");
}

// A voided or unknown document gives an empty dataset, which ProcessEIVRequest treats as nothing
// to do. The aliases matter: SALESID is the key the invoice lines are fetched by.
void OpenSale(TMemDataSet& sale, const std::string& docNo) {
  auto query = NewQuery(
      "SELECT AUTOKEY AS SALESID, DOCNO, DOCDATETIME AS DOCDATE, AMOUNT, DISCAMT, ROUNDING, TAXAMT, EIVREQUEST_UUID, "
      "EIVSANDBOX_SYNCED, EIVPRODUCTION_SYNCED FROM " + TDBTable::SALES +
      " WHERE DOCNO = :DOCNO AND \"TYPE\" = 'SL' AND VOIDAT IS NULL");
  query->ParamByName("DOCNO").SetString(docNo);
  OpenInto(*query, sale);
}

bool HasExcludedTaxLine(TMemDataSet& lines) {
  bool excluded = false;
  for (lines.First(); !lines.Eof() && !excluded; lines.Next())
    excluded = !lines.FieldByName("TAXTYPE").IsNull() && lines.FieldByName("TAXTYPE").AsLargeInt() == ExcludedTaxType;
  // Rewinds the cursor, because the same lines are handed to BuildInvoice afterwards.
  lines.First();
  return excluded;
}

// A NULL flag counts as not set, and so does an empty field name, which is what GetSyncedField
// gives without an environment.
bool FlagSet(const TMemDataSet& data, const std::string& field) {
  if (field.empty()) return false;
  const TField& flag = data.FieldByName(field);
  return !flag.IsNull() && flag.AsBoolean();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the receipt PDF " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ties go to the even number under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return int(std::nearbyint(value)); }

// The first instant of the local calendar month and the last one of its last day.
std::pair<TDateTimeOffset, TDateTimeOffset> MonthBounds(TDateTime now) {
  using namespace std::chrono;
  const year_month_day today = DateOf(now);
  const year_month month = today.year() / today.month();
  const TDateTime first = StartOfDay(year_month_day(month / day{1}));
  // Adding the month to a year_month carries the year, so December leads to 1 January of the next
  // year.
  const TDateTime next = StartOfDay(year_month_day((month + months{1}) / day{1}));
  // The pending query's BETWEEN includes both ends, so the upper one must stay below the next
  // month. Firebird timestamps step by 100 microseconds, which makes this 23:59:59.9999 on the
  // last day.
  return {TDateTimeOffset::FromLocal(first), TDateTimeOffset::FromLocal(next - microseconds{100})};
}

const TReportView* RequestLinkView(const TReport& report) {
  for (TReportComponent* component : report.AllObjects()) {
    const auto* view = dynamic_cast<const TReportView*>(component);
    if (view && view->Kind == TViewKind::Barcode && view->Barcode2D() && SameTextAscii(view->DataField, "EIVRequestLink"))
      return view;
  }
  return nullptr;
}

bool IsRequestLinkObject(const TPreparedObject& object) {
  if (object.Kind != "Barcode2D") return false;
  // A prepared object's field may carry a dataset prefix; only the part after the last dot is
  // compared, so "Sale.EIVRequestLink" matches too.
  const std::size_t dot = object.DataField.rfind('.');
  return SameTextAscii(dot == std::string::npos ? object.DataField : object.DataField.substr(dot + 1), "EIVRequestLink");
}

}  // namespace

TEIVStatusChangedProc TEIVRequestService::OnUnsyncChanged;

TEIVRequestService& TEIVRequestService::Instance() {
  static TEIVRequestService service;
  return service;
}

void TEIVRequestService::SetServices(TEIVRequestServices services) { CurrentServices() = std::move(services); }

TEIVRequestServices TEIVRequestService::DefaultServices() {
  TEIVRequestServices services;
  services.ExportReceiptPdf = [](const std::string& docNo, TReport*& prepared) {
    return ReportService().ExportReceiptToEIVPDF(docNo, prepared);
  };
  services.LocalNow = [] { return ::LocalNow(); };
  services.NewUUID = [] { return NewRequestUUID(); };
  services.PostToUi = [](std::function<void()> work) { PostToUiThread(std::move(work)); };
  // Without a Qt application object every thread counts as the UI thread, so callbacks run in
  // place instead of being posted.
  services.OnUiThread = [] { return !qApp || QThread::currentThread() == qApp->thread(); };
  return services;
}

const TEIVRequestServices& TEIVRequestService::Services() const { return CurrentServices(); }

std::string TEIVRequestService::NewRequestUUID() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("No random bytes for a request UUID");
  // Sets the version 4 and variant bits of a random UUID and keeps the other bits: 0xAB in byte 6
  // becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  static const char* hex = "0123456789abcdef";
  std::string uuid;
  for (int i = 0; i < 16; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, which gives the usual 8-4-4-4-12 digit groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
    uuid += hex[bytes[i] >> 4];
    uuid += hex[bytes[i] & 15];
  }
  return uuid;
}

std::string TEIVRequestService::GetSyncedField() const {
  switch (TEIVRequestPOSAPI::Default().EnvState()) {
    case esSandbox: return "EIVSANDBOX_SYNCED";
    case esProduction: return "EIVPRODUCTION_SYNCED";
    default: return "";
  }
}

void TEIVRequestService::StoreRequestUUID(const std::string& docNo, const std::string& uuid) {
  auto query = NewQuery("UPDATE " + TDBTable::SALES + " SET EIVREQUEST_UUID = :UUID WHERE DOCNO = :DOCNO");
  query->ParamByName("UUID").SetString(uuid);
  query->ParamByName("DOCNO").SetString(docNo);
  query->ExecSQL();
}

void TEIVRequestService::StoreRequestSyncState(const std::string& docNo, const std::string& uuid,
                                               const std::string& field, bool synced) {
  // The column name is one of two fixed names, never outside input.
  if (field != "EIVSANDBOX_SYNCED" && field != "EIVPRODUCTION_SYNCED")
    throw std::invalid_argument("Unknown e-invoice synced column \"" + field + "\"");
  // A column name cannot be a bound parameter, so it is joined into the text, and only after the
  // check above.
  auto query = NewQuery("UPDATE " + TDBTable::SALES + " SET EIVREQUEST_UUID = :UUID, " + field +
                        " = :ISSYNCED WHERE DOCNO = :DOCNO");
  query->ParamByName("UUID").SetString(uuid);
  query->ParamByName("ISSYNCED").SetBool(synced);
  query->ParamByName("DOCNO").SetString(docNo);
  query->ExecSQL();
}

// Exceptions end up in the log, so the caller carries on whatever happens to the e-invoice.
void TEIVRequestService::EnsureProcessed(const std::string& docNo) {
  if (docNo.empty()) return;
  try {
    const bool configured = TEIVRequestPOSAPI::Default().ConfigureEnv() != esNone;
    TMemDataSet company;
    OpenCompany(company);
    // Without an environment or a Malaysian company the sale is still processed with send off. It
    // then only receives its UUID, gives rNotSent and is logged as pending.
    if (ProcessEIVRequest(docNo, company, configured && IsMalaysianCompany(company)) != rDone)
      Trace(docNo + " remains pending");
  } catch (const std::exception& e) {
    Trace("Unexpected error for " + docNo + ": " + e.what());
  }
}

// Gives rDone when the sale was accepted or needs no request, rNotSent when only the UUID was
// secured, rTransient when another try may help and rFailed when the portal refused it. Standard
// exceptions become rTransient instead of leaving the method.
TEIVRequestService::TResult TEIVRequestService::ProcessEIVRequest(const std::string& docNo, const TMemDataSet& company,
                                                                  bool send) {
  TResult result = rDone;
  bool attempted = false;
  try {
    TMemDataSet sale, lines;
    OpenSale(sale, docNo);
    if (sale.RecordCount() == 0 || FlagSet(sale, GetSyncedField())) return rDone;
    TdmPosting::GetInvoiceLines(GetConnection(), sale.FieldByName("SALESID").AsLargeInt(), lines);
    if (HasExcludedTaxLine(lines)) return rDone;
    std::string uuid = TrimText(sale.FieldByName("EIVREQUEST_UUID").AsString());
    // The pending query selects only sales with a UUID, so one has to be stored before a sale can
    // be counted or resent. An existing UUID is kept, so a retry uses the same one.
    const auto ensureUuid = [&] {
      if (!uuid.empty()) return;
      uuid = Services().NewUUID();
      StoreRequestUUID(docNo, uuid);
    };

    std::string pdf, xml;
    TEIVRect rect;
    if (send) {
      // Set before the export, so that listeners are also told when the export itself fails.
      attempted = true;
      try {
        TReport* prepared = nullptr;
        const std::string path = Services().ExportReceiptPdf(docNo, prepared);
        // Deletes the exported PDF when the block is left, also when reading it or building the
        // XML throws. The error_code form keeps the destructor from throwing.
        struct TRemove {
          std::string Path;
          ~TRemove() {
            std::error_code ignored;
            std::filesystem::remove(Path, ignored);
          }
        } removeLater{path};
        pdf = ReadFile(path);
        // Without a prepared report the rectangle stays all zero.
        if (prepared) rect = GetRequestLinkRect(*prepared);
        xml = TdmPosting::BuildInvoice(sale, lines, company)->XML();
      } catch (...) {
        // Secures the UUID even though nothing can be sent, so the sale shows up as pending; the
        // rethrown exception then ends as rTransient.
        ensureUuid();
        throw;
      }
    }
    ensureUuid();
    if (!send) {
      result = rNotSent;
    } else {
      const std::string field = GetSyncedField();
      for (int attempt = 1;; ++attempt) {
        try {
          const auto answer = TEIVRequestPOSAPI::Default().NewRequest(uuid, rect, pdf, xml);
          const MyInvois::TEIVRequest_NewRequest created = MyInvois::TEIVRequest_NewRequest::FromJSON(answer.Text());
          // If the portal answers with an id of its own, that one is stored, since later status
          // and delete calls use the stored value.
          if (!created.RequestId.empty()) uuid = created.RequestId;
          StoreRequestSyncState(docNo, uuid, field, true);
          result = rDone;
          break;
        } catch (const EEIVRequestPOSAPI& e) {
          // A 409 on the first or second attempt is answered with a new UUID, stored before it is
          // sent so that the row matches what the portal may receive. A third 409 falls through to
          // the classification below and gives rFailed.
          if (e.StatusCode == 409 && attempt < 3) {
            uuid = Services().NewUUID();
            StoreRequestUUID(docNo, uuid);
            continue;
          }
          Trace("API error for " + docNo + ": " + e.what() + " | " + e.RawMessage);
          const int status = e.StatusCode;
          // A timeout, a rate limit or a server error may pass, so 503 gives rTransient; a 400
          // would be refused again and gives rFailed.
          result = status == 0 || status == 408 || status == 429 || status >= 500 ? rTransient : rFailed;
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    Trace("Unexpected error for " + docNo + ": " + e.what());
    result = rTransient;
  }
  // During a resend the notice for each sale is held back, and the batch sends a single one at its
  // end.
  if (attempted && !ResendInProgress) NotifyUnsyncChanged();
  return result;
}

// Also refreshes the environment, so after a true result GetSyncedField names a real column.
// PendingQuery depends on that, as it puts the name straight into its SQL.
bool TEIVRequestService::PendingQueryAllowed() {
  if (TEIVRequestPOSAPI::Default().ConfigureEnv() == esNone) return false;
  TMemDataSet company;
  OpenCompany(company);
  return IsMalaysianCompany(company);
}

namespace {

std::unique_ptr<TDbQuery> PendingQuery(const std::string& selectList, const std::string& trailer,
                                       const std::string& field, TDateTime now) {
  // Only sales of the current local month are selected, and a NULL flag counts as pending just
  // like FALSE.
  const auto [from, to] = MonthBounds(now);
  auto query = NewQuery("SELECT " + selectList + " FROM " + TDBTable::SALES +
                        " WHERE \"TYPE\" = 'SL' AND VOIDAT IS NULL AND DOCNO IS NOT NULL AND TRIM(DOCNO) <> '' "
                        "AND EIVREQUEST_UUID IS NOT NULL AND TRIM(EIVREQUEST_UUID) <> '' "
                        "AND DOCDATETIME BETWEEN :DATEFROM AND :DATETO AND (" + field + " IS NULL OR " + field +
                        " = FALSE)" + (trailer.empty() ? "" : " " + trailer));
  query->ParamByName("DATEFROM").SetDateTimeOffset(from);
  query->ParamByName("DATETO").SetDateTimeOffset(to);
  query->Open();
  return query;
}

}  // namespace

int TEIVRequestService::GetUnsyncedCount() {
  if (!PendingQueryAllowed()) return 0;
  auto query = PendingQuery("COUNT(*)", "", GetSyncedField(), Services().LocalNow());
  return query->Eof() ? 0 : int(query->Fields(0).AsInt64());
}

std::vector<std::string> TEIVRequestService::GetPendingDocNos() {
  std::vector<std::string> docNos;
  if (!PendingQueryAllowed()) return docNos;
  auto query = PendingQuery("DOCNO", "ORDER BY DOCNO", GetSyncedField(), Services().LocalNow());
  // The numbers are copied out first, so the sales rows are not updated while this query is still
  // being read.
  for (; !query->Eof(); query->Next()) docNos.push_back(query->FieldByName("DOCNO").AsString());
  return docNos;
}

// Returns true when every pending sale was done, also when there were none, and false when a
// resend is already running or a sale could not be completed.
bool TEIVRequestService::ProcessResendPendingEIVRequests(const TEIVProgressProc& onProgress) {
  if (ResendInProgress) return false;
  ResendInProgress = true;
  // Runs on every way out, exceptions included. It is created after the guard above, so a refused
  // second call does not clear the running one's flag, and it clears the flag before notifying, so
  // listeners see the resend as ended.
  struct TEnd {
    TEIVRequestService& Service;
    ~TEnd() {
      ResendInProgress = false;
      Service.NotifyUnsyncChanged();
    }
  } end{*this};
  const std::vector<std::string> docNos = GetPendingDocNos();
  if (docNos.empty()) return true;
  TMemDataSet company;
  OpenCompany(company);
  const int total = int(docNos.size());
  for (int position = 1; position <= total; ++position) {
    const std::string& docNo = docNos[std::size_t(position - 1)];
    TResult last = rDone;
    // Up to three tries follow each other without a pause, and only for rTransient. Each one reads
    // the sale afresh, so a UUID stored by the try before is picked up.
    for (int tries = 0; tries < 3; ++tries) {
      last = ProcessEIVRequest(docNo, company, true);
      if (last != rTransient) break;
    }
    // Progress is reported before the result is checked, so the sale that stops the run is
    // reported too. The posted form captures copies, because docNos may be gone when it runs.
    if (onProgress) {
      if (Services().OnUiThread()) onProgress(position, total, docNo);
      else Services().PostToUi([onProgress, position, total, docNo] { onProgress(position, total, docNo); });
    }
    // The first sale that is not done ends the run, and those after it stay pending for the next
    // one.
    if (last != rDone) return false;
  }
  return true;
}

void TEIVRequestService::ResendPendingEIVRequests() {
  try {
    if (!ProcessResendPendingEIVRequests(nullptr)) Trace("One or more requests remain pending");
  } catch (const std::exception& e) {
    Trace(std::string("Pending request resend failed: ") + e.what());
  }
}

// Returns at once; the batch runs later as one piece of posted work. onComplete is called even
// when the batch throws, and then receives false.
void TEIVRequestService::ResendPendingEIVRequests(TEIVBatchCompleteProc onComplete, TEIVProgressProc onProgress) {
  Services().PostToUi([this, onComplete = std::move(onComplete), onProgress = std::move(onProgress)] {
    bool success = false;
    try {
      success = ProcessResendPendingEIVRequests(onProgress);
    } catch (const std::exception& e) {
      Trace(std::string("Pending request resend failed: ") + e.what());
    }
    if (onComplete) onComplete(success);
  });
}

void TEIVRequestService::NotifyUnsyncChanged() {
  // Calls a copy, so a handler that reassigns OnUnsyncChanged does not destroy itself while it is
  // running.
  TEIVStatusChangedProc handler = OnUnsyncChanged;
  if (!handler) return;
  if (Services().OnUiThread()) handler();
  else Services().PostToUi(std::move(handler));
}

// True means that the sale may be voided. A sale that is unknown, has no UUID or was never synced
// in the current environment needs no portal call and leaves the context empty, which turns
// CompleteVoidSales into a no-op.
bool TEIVRequestService::CheckVoidSales(std::int64_t salesId, TEIVVoidContext& context) {
  context = {};
  auto query = NewQuery("SELECT DOCNO, EIVREQUEST_UUID, EIVSANDBOX_SYNCED, EIVPRODUCTION_SYNCED FROM " +
                        TDBTable::SALES + " WHERE AUTOKEY = :AUTOKEY AND \"TYPE\" = 'SL'");
  query->ParamByName("AUTOKEY").SetInt64(salesId);
  query->Open();
  if (query->Eof()) return true;
  const std::string uuid = TrimText(query->FieldByName("EIVREQUEST_UUID").AsString());
  const std::string field = GetSyncedField();
  if (uuid.empty() || field.empty()) return true;
  const TDbField& flag = query->FieldByName(field);
  if (flag.IsNull() || !flag.AsBoolean()) return true;
  // If the portal cannot be asked, the exception leaves from here with the context still empty.
  const MyInvois::TEIVRequest_GetRequest request = TEIVRequestPOSAPI::Default().GetRequest(uuid).Obj();
  // Filled before the verdict, so the caller can read the status even when voiding is refused.
  context = {query->FieldByName("DOCNO").AsString(), uuid, field, request.Status};
  if (request.Status == "Valid") return false;
  if (request.Status == "Pending" || request.Status == "Expired") return true;
  throw std::runtime_error(VerifyFailed);
}

void TEIVRequestService::CompleteVoidSales(const TEIVVoidContext& context) {
  if (context.UUID.empty()) return;
  // The portal's request is deleted before the flag is cleared: if the delete throws, the sale
  // still counts as synced. An "Expired" request is only unflagged.
  if (context.Status == "Pending") TEIVRequestPOSAPI::Default().DeleteRequest(context.UUID);
  StoreRequestSyncState(context.DocNo, context.UUID, context.SyncedField, false);
}

TEIVRect TEIVRequestService::GetRequestLinkRect(const TReport& report) {
  const TReportView* view = RequestLinkView(report);
  if (!view) return {};
  // The margins come from the page that holds the view's band; without such a page they count as
  // 0.
  const auto* band = dynamic_cast<const TReportBand*>(view->Parent);
  const auto* page = band ? dynamic_cast<const TReportPage*>(band->Parent) : nullptr;
  const double leftMargin = page ? page->LeftMargin : 0, topMargin = page ? page->TopMargin : 0;

  // Prepared positions are already measured from the paper's corner.
  double left = leftMargin + view->Left, top = -1;
  for (const TPreparedPage& prepared : report.PreparedPages().Pages) {
    for (const TPreparedObject& object : prepared.Objects) {
      // The first match on a page decides. The barcode gives both coordinates; its band gives only
      // the top, so a band at 120 with the view 5 below its edge gives 125.
      if (IsRequestLinkObject(object)) {
        left = object.Left;
        top = object.Top;
        break;
      }
      if (band && object.Kind == "Band" && SameTextAscii(object.Name, band->Name)) {
        top = object.Top + view->Top;
        break;
      }
    }
    if (top >= 0) break;
  }
  if (top < 0) top = topMargin + view->Top;
  TEIVRect rect;
  rect.Left = RoundHalfEven(left);
  rect.Top = RoundHalfEven(top);
  // The size is rounded by itself, so it does not vary with the position: left 10.4 and width 25.4
  // give 10 and 35, where rounding the right edge of 35.8 would give 36.
  rect.Right = rect.Left + RoundHalfEven(view->Width);
  rect.Bottom = rect.Top + RoundHalfEven(view->Height);
  return rect;
}

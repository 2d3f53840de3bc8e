#pragma once

#include <DateTime.h>
#include <MemDataSet.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The request-portal address of the e-invoice environment the shop is configured for, or none when
// the portal client has no configured environment.
using TEIVRequestPortalAddress = std::function<std::optional<std::string>()>;
// Set at start-up by the e-invoice subsystem; until then (or after an empty one) receipts carry no
// request link.
void SetEIVRequestPortalAddress(TEIVRequestPortalAddress source);

// The data of every report kind, read from the shared connection into eleven in-memory results,
// one per named report dataset (the "Barcode" dataset has none: labels bring their own rows).
// Each Build* replaces its result's structure and rows; the others keep what they held. Values
// are bound as parameters, table names come from TDBTable. Stored moments (TIMESTAMP columns, UTC)
// arrive as local wall-clock times. Database errors are not caught; a document or counter that
// does not exist gives no rows (the summaries and the by-date results still give their one row).
// UI thread only.
class TReportQueryBuilder {
public:
  // The local currency ("----") with the display formats of the registry; MergeSameItemCode is
  // true only for the value "True" exactly.
  void BuildOption();
  void BuildProfile();
  void BuildLocation();
  // The sale of that number. EIVRequestLink: "<request-portal address>/<request UUID>" when
  // eivRequestLink is set, the portal is configured and the sale has a UUID; null otherwise.
  void BuildMain(const std::string& docNo, bool eivRequestLink);
  void BuildDocumentDetail(const std::string& docNo);
  void BuildPayment(const std::string& docNo);
  // One fixed sample row in Main, Document_Detail and Payment; the others are left as they are.
  void BuildReceiptTestData();
  void BuildCashFlow(std::int64_t counterId);
  void BuildCtrLogById(std::int64_t counterId);
  // Tendered and counted amounts per method, currency and rate, the session's default cash method
  // (TAppSession::CashPaymentCode) first.
  void BuildCtrPaymentById(std::int64_t counterId);
  void BuildCashDetailById(std::int64_t counterId);
  void BuildSummaryById(std::int64_t counterId);
  // Over the closed sessions lying wholly inside the local range; each bound is converted to UTC
  // with the zone's rules at that instant.
  void BuildCtrLogByDate(TDateTime openAt, TDateTime closeAt);
  void BuildCtrPaymentByDate(TDateTime openAt, TDateTime closeAt);
  void BuildCashDetailByDate(TDateTime openAt, TDateTime closeAt);
  void BuildSummaryByDate(TDateTime openAt, TDateTime closeAt);

  TMemDataSet& QueryOption() { return FqryOption; }
  TMemDataSet& QueryProfile() { return FqryProfile; }
  TMemDataSet& QueryLocation() { return FqryLocation; }
  TMemDataSet& QueryMain() { return FqryMain; }
  TMemDataSet& QueryDocumentDetail() { return FqryDocumentDetail; }
  TMemDataSet& QueryPayment() { return FqryPayment; }
  TMemDataSet& QueryCashFlow() { return FqryCashFlow; }
  TMemDataSet& QueryCtrLog() { return FqryCtrLog; }
  TMemDataSet& QueryCtrPayment() { return FqryCtrPayment; }
  TMemDataSet& QueryCashDetail() { return FqryCashDetail; }
  TMemDataSet& QuerySummary() { return FqrySummary; }

private:
  TMemDataSet FqryOption;
  TMemDataSet FqryProfile;
  TMemDataSet FqryLocation;
  TMemDataSet FqryMain;
  TMemDataSet FqryDocumentDetail;
  TMemDataSet FqryPayment;
  TMemDataSet FqryCashFlow;
  TMemDataSet FqryCtrLog;
  TMemDataSet FqryCtrPayment;
  TMemDataSet FqryCashDetail;
  TMemDataSet FqrySummary;
};

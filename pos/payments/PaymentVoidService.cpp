/*
 * Reverses the provider payments of one bill in two passes over the handler list and turns the
 * outcome into texts for the user. ExecuteVoid fills the error list while the handlers keep their
 * own state; the warning methods read these, so they are to be called after ExecuteVoid.
 * BillHasActiveRefunds decides beforehand whether the providers are contacted at all.
 */
#include "PaymentVoidService.h"

#include "AdaptisBillVoid.h"
#include "FiuuBillVoid.h"
#include "GKashBillRefund.h"

#include <DBTable.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <exception>

namespace {

const char* const HasRefunds = "This bill has refunds. Reconcile its provider payments manually.";

// Strips the final line break of a joined text. The cast keeps bytes of 0x80 and above, as in
// UTF-8 text, from comparing as negative and being cut off where char is signed.
std::string TrimRightBlanks(std::string text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

std::vector<std::unique_ptr<TPaymentVoidHandler>> BuiltInHandlers() {
  std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers;
  handlers.push_back(std::make_unique<TGKashBillRefund>());
  handlers.push_back(std::make_unique<TFiuuBillVoid>());
  handlers.push_back(std::make_unique<TAdaptisBillVoid>());
  return handlers;
}

}  // namespace

TPaymentVoidService::TPaymentVoidService() : TPaymentVoidService(BuiltInHandlers()) {}

TPaymentVoidService::TPaymentVoidService(std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers)
    : FHandlers(std::move(handlers)) {}

TPaymentVoidService::~TPaymentVoidService() = default;

void TPaymentVoidService::ExecuteVoid(std::int64_t salesId) {
  FProviderErrors.clear();
  // A full provider void or refund would pay back again what a refund document already returned.
  if (BillHasActiveRefunds(salesId)) {
    FProviderErrors.push_back(HasRefunds);
    return;
  }
  std::vector<TPaymentVoidHandler*> prepared;
  // Every PrepareVoid runs before the first Execute, so no handler prepares after another has
  // begun to reverse its payment. One that throws here is left out of the second pass.
  for (const auto& handler : FHandlers) {
    try {
      handler->PrepareVoid(salesId);
      prepared.push_back(handler.get());
    } catch (const std::exception& e) {
      FProviderErrors.push_back(e.what());
    }
  }
  for (TPaymentVoidHandler* handler : prepared) {
    try {
      handler->Execute();
    } catch (const std::exception& e) {
      FProviderErrors.push_back(e.what());
    }
  }
}

std::string TPaymentVoidService::CollectedErrors() const {
  std::string text;
  for (const std::string& error : FProviderErrors) text += error + "\r\n";
  return TrimRightBlanks(std::move(text));
}

std::string TPaymentVoidService::ProviderFailureWarning() const {
  if (FProviderErrors.empty()) return {};
  // The errors come without a final line break, so the two breaks here leave exactly one blank
  // line above the choices.
  return CollectedErrors() +
         "\r\n\r\n1. Select Abort to keep the sale as not voided\r\n"
         "2. Select OK to void it in POS and reconcile the payment manually.";
}

std::string TPaymentVoidService::ReconciliationWarning() const {
  std::string text = CollectedErrors();
  for (const auto& handler : FHandlers) {
    if (!handler->Started()) continue;
    const std::string warning = handler->ReconciliationWarning();
    if (warning.empty()) continue;
    if (!text.empty()) text += "\r\n";
    text += warning;
  }
  return text;
}

bool BillHasActiveRefunds(std::int64_t salesId) {
  const std::unique_ptr<TDbQuery> query = NewQuery();
  // Refund and bill are rows of the same table: R is the refund whose REFDOC holds the number of
  // bill B.
  query->SetSQL("SELECT FIRST 1 R.AUTOKEY FROM " + TDBTable::SALES + " R JOIN " + TDBTable::SALES +
                " B ON R.REFDOC = B.DOCNO WHERE B.AUTOKEY = :SALESID AND R.\"TYPE\" = 'RF' AND R.VOIDAT IS NULL");
  query->ParamByName("SALESID").SetInt64(salesId);
  query->Open();
  return !query->Eof();
}

/*
 * Refunds the GKash payments of a local sales bill, either all of them before the bill is voided
 * or part of one for a refund document. A Prepare call reads the bill and its payment lines,
 * checks them and fills FPayments; Execute then sends one service refund for each entry. Preparing
 * only reads the database, so a refund rejected at that stage has moved no money. Execute belongs
 * after a Prepare call and before the local transaction opens, and an object starts sending at
 * most once.
 */
#include "GKashBillRefund.h"

#include <DBTable.h>
#include <DbConnection.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <POSModels.h>
#include <dmFirebird.h>

#include <stdexcept>

namespace {

// SALES_PAYMENT.PROVIDER of a payment taken through GKash.
constexpr const char* GKashProviderText = "GKASH";
constexpr const char* AmountOutOfRangeText =
    "The requested amount exceeds the remaining Gkash payment or is less than 0.01.";

// A line's value in the local currency: AMOUNT x RATE to cents, halves away from zero, worked out
// exactly by the database.
const std::string LocalAmountSql = "CAST(P.AMOUNT * P.RATE AS NUMERIC(18,2))";

// SUM over no rows yields NULL in SQL, so a bill without refunds so far comes out as zero here.
Currency CurrencyOrZero(const TDbField& field) { return field.IsNull() ? Currency() : field.AsCurrency(); }

// What the refund documents of the bill `docNo` (not voided) already paid back with the method.
Currency AlreadyRefunded(const std::string& docNo, const std::string& pmCode) {
  // Refund documents are matched to their bill by its document number in REFDOC. ABS makes the sum
  // positive whichever sign the refund lines carry.
  auto q = NewQuery();
  q->SetSQL("SELECT SUM(ABS(" + LocalAmountSql + ")) FROM " + TDBTable::SALES_PAYMENT + " P JOIN " + TDBTable::SALES +
            " S ON S.AUTOKEY = P.SALESID WHERE S.\"TYPE\" = 'RF' AND S.VOIDAT IS NULL AND S.REFDOC = :REFDOC "
            "AND P.PMCODE = :PMCODE");
  q->ParamByName("REFDOC").SetString(docNo);
  q->ParamByName("PMCODE").SetString(pmCode);
  q->Open();
  return CurrencyOrZero(q->Fields(0));
}

}  // namespace

TGKashBillRefund::TGKashBillRefund(TGKashService service) : FService(std::move(service)) {}

// Takes every GKash line of the bill, whatever its method code, because Collect gets no method and
// no amount. A bill without such lines leaves FPayments empty, and Execute then does nothing.
void TGKashBillRefund::PrepareVoid(std::int64_t salesId) {
  FPayments.clear();
  auto q = NewQuery();
  q->SetSQL("SELECT DOCNO FROM " + TDBTable::SALES + " WHERE AUTOKEY = :AUTOKEY");
  q->ParamByName("AUTOKEY").SetInt64(salesId);
  q->Open();
  if (q->Eof()) throw std::runtime_error("The original bill was not found.");
  // The bill is the one asked for, also should another row carry the same document number.
  Collect(salesId, q->FieldByName("DOCNO").AsString(), nullptr, Currency());
}

void TGKashBillRefund::PrepareRefund(const std::string& docNo, const std::string& pmCode, Currency amount,
                                     bool manual) {
  FPayments.clear();
  auto method = NewQuery();
  method->SetSQL("SELECT PROVIDER FROM " + TDBTable::POS_PMMETHOD + " WHERE CODE = :CODE");
  method->ParamByName("CODE").SetString(pmCode);
  method->Open();
  if (method->Eof()) throw std::runtime_error("Select a refund payment method.");
  const TDbField& provider = method->FieldByName("PROVIDER");
  // A method of another provider ends here with FPayments empty, so Execute can still be called
  // and sends nothing. This has to come before the manual check, which would otherwise reject
  // refunds of other methods too.
  if (provider.IsNull() || PaymentProviderFromNumber(provider.AsInt64()) != TPOSPaymentGatewayProvider::pgpGKash)
    return;
  if (manual)
    throw std::runtime_error("Gkash refunds require the original local bill. Open it from the transaction list.");
  if (amount >= Currency()) throw std::runtime_error("The refund amount must be negative.");

  // Should several rows carry the document number, the one with the lowest AUTOKEY is taken as the
  // bill.
  auto bill = NewQuery();
  bill->SetSQL("SELECT FIRST 1 AUTOKEY FROM " + TDBTable::SALES + " WHERE DOCNO = :DOCNO ORDER BY AUTOKEY");
  bill->ParamByName("DOCNO").SetString(docNo);
  bill->Open();
  if (bill->Eof()) throw std::runtime_error("Gkash refunds require the original local bill and payment reference.");
  // Collect works with positive amounts: an amount of -20.00 is requested as 20.00.
  Collect(bill->FieldByName("AUTOKEY").AsInt64(), docNo, &pmCode, -amount);
}

void TGKashBillRefund::Collect(std::int64_t salesId, const std::string& docNo, const std::string* pmCode,
                               Currency requested) {
  // The stored provider decides, so a method moved to another provider since the sale still has its
  // GKash payments refunded.
  auto q = NewQuery();
  q->SetSQL("SELECT P.DOCNO, P.REFNO, " + LocalAmountSql + " AS LOCALAMOUNT, S.\"TYPE\", S.VOIDAT FROM " +
            TDBTable::SALES_PAYMENT + " P JOIN " + TDBTable::SALES +
            " S ON S.AUTOKEY = P.SALESID WHERE P.SALESID = :SALESID AND P.PROVIDER = :PROVIDER" +
            (pmCode ? " AND P.PMCODE = :PMCODE" : "") + " ORDER BY P.AUTOKEY");
  q->ParamByName("SALESID").SetInt64(salesId);
  q->ParamByName("PROVIDER").SetString(GKashProviderText);
  if (pmCode) q->ParamByName("PMCODE").SetString(*pmCode);
  q->Open();
  // A refund is capped at what the refund documents made so far left of the payment.
  const Currency refunded = pmCode && !q->Eof() ? AlreadyRefunded(docNo, *pmCode) : Currency();
  for (; !q->Eof(); q->Next()) {
    // Tested per payment line, so a bill with no matching GKash line is not rejected for its type
    // or void state.
    if (TrimText(q->FieldByName("TYPE").AsString()) != "SL" || !q->FieldByName("VOIDAT").IsNull())
      throw std::runtime_error("Only an active sales bill can be refunded through Gkash.");
    TGKashRefundPayment payment;
    payment.PaymentDocNo = TrimText(q->FieldByName("DOCNO").AsString());
    payment.ReferenceNo = TrimText(q->FieldByName("REFNO").AsString());
    payment.Amount = CurrencyOrZero(q->FieldByName("LOCALAMOUNT"));
    if (payment.PaymentDocNo.empty() || payment.Amount <= Currency())
      throw std::runtime_error("The original Gkash payment document number or amount is missing.");
    if (pmCode) {
      // With a payment of 50.00 and 30.00 already refunded, 20.00 passes and 20.01 is rejected.
      if (requested < Currency::Parse("0.01") || requested > payment.Amount - refunded)
        throw std::runtime_error(AmountOutOfRangeText);
      payment.Amount = requested;
    }
    FPayments.push_back(std::move(payment));
  }
  if (pmCode && FPayments.empty())
    throw std::runtime_error("The original bill has no payment using this Gkash method.");
  // Earlier refunds are summed per method, not per payment line, so with two lines it is unknown
  // how much is left of either.
  if (pmCode && FPayments.size() > 1)
    throw std::runtime_error(
        "This bill has multiple payments using this Gkash method. Refund them individually through the merchant "
        "portal.");
  if (FPayments.empty()) return;
  // Checked only once there is something to refund, so a bill without GKash payments can be voided
  // where GKash is not configured.
  const TGKashSettingsReader& settings = FService.Settings();
  if (TrimText(settings.Value(GKashMerchantIdKey)).empty() || TrimText(settings.Secret(GKashSignatureKeyKey)).empty())
    throw std::runtime_error("Configure the Gkash Merchant ID and Signature Key before refunding.");
}

void TGKashBillRefund::Execute() {
  if (FPayments.empty()) return;
  if (FStarted) throw std::runtime_error("This Gkash refund attempt has already started.");
  // A refund made at GKash cannot be rolled back with the database. The check comes before
  // FStarted is set, so a call refused here does not use up the attempt.
  if (GetConnection().InTransaction())
    throw std::runtime_error("Gkash refunds must start before the local bill transaction.");
  // Set before the first request: from here on money may have moved, so a second Execute is
  // refused even when this one fails.
  FStarted = true;
  // Refunds confirmed before a failing one stay made; the loop does not undo them.
  for (const TGKashRefundPayment& payment : FPayments) {
    TGKashTerminalResponse response;
    std::string error;
    if (!FService.GKashRefund(payment.Amount, payment.PaymentDocNo, response, error))
      throw std::runtime_error(error + "\r\nThe Gkash refund was not completed. Check Gkash before retrying.");
  }
}

std::string TGKashBillRefund::ReconciliationWarning() const {
  return "Gkash may have refunded the payment. Check the merchant portal and reconcile this bill before retrying.";
}

// With several payments no single reference stands for the refund, so the text is empty, as it is
// with none.
std::string TGKashBillRefund::ReferenceNo() const {
  return FPayments.size() == 1 ? FPayments.front().ReferenceNo : std::string();
}

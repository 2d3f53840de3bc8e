/*
 * Undoes a bill's terminal payments ahead of the local void, in two steps. PrepareVoid only reads
 * the database, checks the rows and fills the payment list; Execute then sends a terminal void for
 * the listed payments, one after the other. The started flag links the two: Execute raises it
 * before the first terminal call, and only another PrepareVoid lowers it.
 */
#include "AdaptisBillVoid.h"

#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

void TAdaptisBillVoid::PrepareVoid(std::int64_t salesId) {
  FPayments.clear();
  FStarted = false;
  // The stored provider picks the payments: a method changed since the sale still names the
  // terminal that took the money. The method is looked up apart so that a duplicated method code
  // cannot list a payment twice.
  const std::unique_ptr<TDbQuery> query = NewQuery();
  // A bill without matching rows gives an empty list, and since the checks below run per row, such
  // a bill is not checked at all. The stored provider is trimmed and upper-cased before the
  // comparison, so the parameter has to be upper case.
  query->SetSQL("SELECT P.DOCNO, P.KNOCKOFF, S.\"TYPE\", S.VOIDAT, "
               "(SELECT FIRST 1 M.PMTYPE FROM " + TDBTable::POS_PMMETHOD + " M WHERE M.CODE = P.PMCODE) AS PMTYPE "
               "FROM " + TDBTable::SALES_PAYMENT + " P JOIN " + TDBTable::SALES + " S ON S.AUTOKEY = P.SALESID "
               "WHERE P.SALESID = :SALESID AND UPPER(TRIM(P.PROVIDER)) = :PROVIDER ORDER BY P.AUTOKEY");
  query->ParamByName("SALESID").SetInt64(salesId);
  query->ParamByName("PROVIDER").SetString("ADAPTIS");
  query->Open();
  for (; !query->Eof(); query->Next()) {
    if (TrimText(query->FieldByName("TYPE").AsString()) != "SL" || !query->FieldByName("VOIDAT").IsNull())
      throw EAdaptisVoidError("Only an active sales bill can be voided through Adaptis.");
    const TDbField& pmType = query->FieldByName("PMTYPE");
    // PMTYPE is null when the subselect finds no method with the payment's code.
    if (pmType.IsNull() || pmType.AsInteger() < 1 || pmType.AsInteger() > 3)
      throw EAdaptisVoidError("The Adaptis payment type does not support terminal void.");
    TVoidPayment payment;
    payment.PaymentDocNo = TrimText(query->FieldByName("DOCNO").IsNull() ? "" : query->FieldByName("DOCNO").AsString());
    payment.Amount = query->FieldByName("KNOCKOFF").IsNull() ? Currency() : query->FieldByName("KNOCKOFF").AsCurrency();
    if (payment.PaymentDocNo.empty() || payment.PaymentDocNo.size() > adaptis::MaxECRInvoiceNoLength ||
        payment.Amount <= Currency())
      throw EAdaptisVoidError("The original Adaptis payment document number or amount is invalid.");
    FPayments.push_back(std::move(payment));
  }
}

void TAdaptisBillVoid::Execute() {
  if (FPayments.empty()) return;
  if (FStarted) throw EAdaptisVoidError("This Adaptis void attempt has already started.");
  if (GetConnection().InTransaction())
    throw EAdaptisVoidError("Adaptis void must start before the local bill transaction.");
  // Raised before the first call and after the refusals above: a void that fails or times out may
  // still have reached the terminal, while a refused attempt has touched nothing.
  FStarted = true;
  for (const TVoidPayment& payment : FPayments) {
    TAdaptisTerminalResult result;
    std::string error;
    if (!FTerminal.AdaptisVoid(payment.Amount, payment.PaymentDocNo, result, error))
      throw EAdaptisVoidError("Unable to void the Adaptis payment: " + error);
  }
}

std::string TAdaptisBillVoid::ReconciliationWarning() const {
  return "Adaptis may have voided the payment. Check the terminal or merchant portal and reconcile this bill "
         "before retrying.";
}

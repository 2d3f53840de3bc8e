/*
 * Voids a sales bill's Fiuu payments at the terminal in two phases. PrepareVoid reads the bill's
 * payment lines from the database and checks each one; Execute then resolves every line to the
 * number the terminal voids by, and only after that sends the voids. PrepareVoid has to come
 * first, because Execute works on the list it leaves and does nothing when that list is empty. A
 * refusal in either phase is raised as std::runtime_error.
 */
#include "FiuuBillVoid.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <algorithm>
#include <stdexcept>

namespace {

// SALES_PAYMENT.PROVIDER of a payment taken through the Fiuu terminal.
constexpr const char* FiuuProviderText = "FIUU";

// Tells a stored sale transaction id from a wallet reference or bill number, which may be up to 25
// characters long: exactly 20 characters, all of them 0 to 9. A 20-character reference containing
// a letter is therefore sent as it stands.
bool IsTransactionIdDigits(const std::string& text) {
  return text.size() == 20 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The line's checks, the first failing one raising its text.
void CheckLine(const TFiuuVoidPayment& payment) {
  // A NULL KNOCKOFF is read as zero by PrepareVoid, so it is refused here too.
  if (payment.Amount <= Currency())
    throw std::runtime_error("The original Fiuu payment document number or amount is invalid.");
  const std::size_t length = payment.PaymentDocNo.size();
  switch (payment.PaymentType) {
    case 1:
      if (length != 6 && length != 20) throw std::runtime_error("The original Fiuu card invoice number is invalid.");
      return;
    case 2:
      if (length == 0 || length > 25) throw std::runtime_error("The original Fiuu wallet reference ID is invalid.");
      return;
    case 3:
      if (length == 0 || length > 25) throw std::runtime_error("The original Fiuu DuitNow bill number is invalid.");
      return;
    default:
      // Type 0, which PrepareVoid sets when the payment method has no row or no type, ends here.
      throw std::runtime_error("The Fiuu payment type does not support terminal void.");
  }
}

}  // namespace

void ResolveFiuuVoidNumber(const TFiuuTerminalService& terminal, TFiuuVoidPayment& payment) {
  const bool card = payment.PaymentType == 1;
  if (card && payment.PaymentDocNo.size() == 6) {
    payment.InvoiceNumber = payment.PaymentDocNo;
    return;
  }
  // A wallet or QR line keeps the sale's transaction id when the terminal returned no reference of
  // its own; sent as the reference it would void nothing, so it is looked up like a card's.
  if (!card && !IsTransactionIdDigits(payment.PaymentDocNo)) {
    payment.ExtendedInvoiceNumber = payment.PaymentDocNo;
    return;
  }
  // What remains is a 20-character card id or a 20-digit wallet or QR id, so the terminal is asked
  // for the number.
  TFiuuTerminalResult reply;
  std::string error;
  if (!terminal.FiuuInquiry(payment.Amount, payment.PaymentDocNo, reply, error))
    throw std::runtime_error("Unable to retrieve the original Fiuu transaction: " + error);
  // PaymentDocNo has 20 characters here, so a reply without a transaction id is refused as well.
  if (!SameTextAscii(TrimText(reply.TransactionId), payment.PaymentDocNo))
    throw std::runtime_error("The Fiuu inquiry response does not match the original payment transaction ID.");
  const std::string& number = card ? reply.InvoiceNumber : reply.ExtendedInvoiceNumber;
  if (number.empty()) throw std::runtime_error("The Fiuu inquiry did not return the original invoice number.");
  (card ? payment.InvoiceNumber : payment.ExtendedInvoiceNumber) = number;
}

TFiuuBillVoid::TFiuuBillVoid(TFiuuTerminalService terminal) : FTerminal(std::move(terminal)) {}

void TFiuuBillVoid::PrepareVoid(std::int64_t salesId) {
  // Preparing again drops the previous bill's lines and allows a new Execute.
  FPayments.clear();
  FStarted = false;
  // The stored provider decides, so a method moved to another provider since the sale still has its
  // Fiuu payments voided; a method deleted since leaves no type, which is refused below.
  auto q = NewQuery();
  // The LEFT JOIN keeps a line whose payment method row is gone; an inner join would silently
  // leave that payment out of the void.
  q->SetSQL("SELECT P.DOCNO, P.KNOCKOFF, M.PMTYPE, S.\"TYPE\", S.VOIDAT FROM " + TDBTable::SALES_PAYMENT + " P JOIN " +
            TDBTable::SALES + " S ON S.AUTOKEY = P.SALESID LEFT JOIN " + TDBTable::POS_PMMETHOD +
            " M ON M.CODE = P.PMCODE WHERE P.SALESID = :SALESID AND P.PROVIDER = :PROVIDER ORDER BY P.AUTOKEY");
  q->ParamByName("SALESID").SetInt64(salesId);
  q->ParamByName("PROVIDER").SetString(FiuuProviderText);
  q->Open();
  for (; !q->Eof(); q->Next()) {
    if (TrimText(q->FieldByName("TYPE").AsString()) != "SL" || !q->FieldByName("VOIDAT").IsNull())
      throw std::runtime_error("Only an active sales bill can be voided through Fiuu.");
    TFiuuVoidPayment payment;
    payment.PaymentDocNo = TrimText(q->FieldByName("DOCNO").AsString());
    payment.Amount = q->FieldByName("KNOCKOFF").IsNull() ? Currency() : q->FieldByName("KNOCKOFF").AsCurrency();
    payment.PaymentType = q->FieldByName("PMTYPE").IsNull() ? 0 : q->FieldByName("PMTYPE").AsInteger();
    CheckLine(payment);
    FPayments.push_back(std::move(payment));
  }
}

void TFiuuBillVoid::Execute() {
  if (FPayments.empty()) return;
  if (FStarted) throw std::runtime_error("This Fiuu void attempt has already started.");
  // A terminal void cannot be rolled back with the database, so it may not run inside an open
  // transaction.
  if (GetConnection().InTransaction())
    throw std::runtime_error("Fiuu void must start before the local bill transaction.");
  for (TFiuuVoidPayment& payment : FPayments) ResolveFiuuVoidNumber(FTerminal, payment);
  // Set after all lookups and before the first void: a failed lookup can be tried again, while a
  // failed void leaves Started true and blocks a second Execute until PrepareVoid runs. If the
  // second of three voids is refused, the first stays voided and the third is not sent.
  FStarted = true;
  for (const TFiuuVoidPayment& payment : FPayments) {
    TFiuuTerminalResult reply;
    std::string error;
    if (!FTerminal.FiuuVoid(payment.InvoiceNumber, payment.ExtendedInvoiceNumber, reply, error))
      throw std::runtime_error("Unable to void the Fiuu payment: " + error);
  }
}

std::string TFiuuBillVoid::ReconciliationWarning() const {
  return "Fiuu may have voided the payment. Check the terminal or merchant portal and reconcile this bill before "
         "retrying.";
}

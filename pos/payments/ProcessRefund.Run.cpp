/*
 * Carries out one refund in a fixed order: check, provider, database, confirmation. The provider
 * comes before the transaction opens, so a throwing GKash call leaves no refund written, whereas a
 * rollback after it does not take the provider's refund back. The committed flag and the handler's
 * Started tell the catch block how far things got, which picks the message.
 */
#include "ProcessRefund.Run.h"

#include "GKashBillRefund.h"
#include "ProcessRefund.Data.h"

#include <AppSession.h>
#include <DbConnection.h>
#include <PosDialogs.h>
#include <dmFirebird.h>

#include <exception>
#include <stdexcept>

bool RunRefund(const TRefundBill& bill, const TProcessRefundController& refund, TRefundEntry& entry,
               const std::vector<TRefundSourcePayment>& sourcePayments, const TProcessRefundServices& services) {
  std::unique_ptr<TGKashBillRefund> gkash =
      services.NewGKashRefund ? services.NewGKashRefund() : std::make_unique<TGKashBillRefund>();
  if (services.ShowBusy) services.ShowBusy("Refunding");
  const auto closeBusy = [&services] {
    if (services.CloseBusy) services.CloseBusy();
  };
  TDbConnection& connection = GetConnection();
  bool committed = false;
  try {
    // Asked at the press itself, before any money moves, as the bill's state may have changed
    // since it was loaded.
    const std::string refusal = RefundRefusal(bill.DocNo);
    if (!refusal.empty()) throw std::runtime_error(refusal);
    const bool copyBill = !BillIsStoredLocally(bill.DocNo);
    const std::string pmCode = refund.Method() ? refund.Method()->Code : std::string();
    gkash->PrepareRefund(bill.DocNo, pmCode, refund.RefundAmount(), false);
    gkash->Execute();
    // With no or several GKash payments there is no single reference, so entry keeps the one it
    // had.
    if (gkash->Payments().size() == 1) entry.ReferNo = gkash->ReferenceNo();

    connection.StartTransaction();
    const std::string docNo = SaveRefund(bill, refund, entry, copyBill, sourcePayments);
    connection.Commit();
    committed = true;
    TAppSession::LastDocNo = docNo;
    closeBusy();
    if (services.ShowConfirmation)
      services.ShowConfirmation(docNo, refund.Method() ? refund.Method()->Description : "", refund.RefundAmount());
    return true;
  } catch (const std::exception& e) {
    // No transaction is open when the failure came before StartTransaction or after Commit.
    if (connection.InTransaction()) connection.Rollback();
    closeBusy();
    std::string text;
    if (committed)
      text = std::string("The refund was saved, but the confirmation could not be displayed: ") + e.what();
    else if (gkash->Started())
      text = std::string("Error: ") + e.what() +
             "\r\nGkash may have refunded the payment. Check the merchant portal and reconcile this bill before retrying.";
    else
      text = std::string("Error: ") + e.what();
    PosMessageDlg(text, mtError, mbOK);
    // A failed confirmation still returns true, since the refund stands and must not be made
    // again.
    return committed;
  }
}

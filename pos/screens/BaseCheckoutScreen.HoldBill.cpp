// Holding the bill: a new held bill, or the recalled one rewritten.

#include "BaseCheckoutScreen.Controller.h"

#include <DbConnection.h>
#include <DocNoPattern.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <StringFormatter.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>
#include <dmCheckout.HoldBill.h>
#include <dmFirebird.h>
#include <dmShare.h>

#include <stdexcept>

namespace {

// Runs AWork in one transaction on the shared connection; any error rolls it back and shows
// "Failed to hold bill: %s". True when it was committed.
template <class F>
bool InHoldTransaction(F AWork) {
  TDbConnection& db = GetConnection();
  try {
    db.StartTransaction();
    AWork(db);
    db.Commit();
    return true;
  } catch (const std::exception& e) {
    if (db.InTransaction()) db.Rollback();
    PosMessageDlg(std::string("Failed to hold bill: ") + e.what(), mtError, mbOK);
    return false;
  }
}

}  // namespace

void TBaseCheckoutScreenController::HoldBill() {
  if (CurrentLineNo() == -1 || !CheckAccessRight(RightId::HoldBill)) return;
  if (FState.CurrentHoldID() != 0 &&
      PosMessageDlg("Do you want to update the existing hold bill with the current items?", mtConfirmation,
                    mbYes | mbNo) != mrYes)
    return;
  // Writing the lines walks the cart; a bill that stays (cancel, failure) keeps its current line.
  const int recNo = Cart().RecNo();
  if (FState.CurrentHoldID() != 0)
    UpdateHeldBill();
  else
    HoldNewBill();
  if (recNo > 0 && recNo <= Cart().RecordCount()) Cart().SetRecNo(recNo);
}

void TBaseCheckoutScreenController::UpdateHeldBill() {
  bool stale = false;
  const bool held = InHoldTransaction([&](TDbConnection& db) {
    const std::int64_t salesId = TdmCheckout::GetHoldSalesID(FState.CurrentHoldID());
    if (salesId == 0) {
      // Deleted from the held-bill list meanwhile: nothing may be written under sale 0.
      stale = true;
      return;
    }
    TdmCheckout::UpdateHoldSales(salesId, BillSalesRecord());
    TdmCheckout::DeleteSalesItems(salesId);
    TdmShare::InsertSalesItems(db, FState.CheckoutSvc()->MapCdsToRecordItem(salesId, Cart(), FState.ItemsByCode()));
  });
  if (!held) return;
  if (stale) {
    FState.SetCurrentHoldID(0);
    HoldNewBill();
    return;
  }
  DoClearBill(false);
}

void TBaseCheckoutScreenController::HoldNewBill() {
  const std::optional<THoldBillChoice> choice = FServices.HoldBillRemark ? FServices.HoldBillRemark() : std::nullopt;
  if (!choice) return;
  std::string docNo;
  const bool held = InHoldTransaction([&](TDbConnection& db) {
    // Counted inside the transaction over every HOLD_BILL row, listed or not.
    const std::int64_t holdId = TdmCheckout::GetNextHoldBillID();
    TSales sales = BillSalesRecord();
    sales.DocNo = FormatDocNo(TdmCheckout::HoldBillDocNoFormat, TDateTime{}, holdId);
    sales.SType = "HB";
    sales.Disc = FState.BillDisc();
    sales.Remark = TrimText(choice->Remark);
    const std::int64_t salesId = TdmShare::InsertSales(db, sales);
    TdmShare::InsertSalesItems(db, FState.CheckoutSvc()->MapCdsToRecordItem(salesId, Cart(), FState.ItemsByCode()));
    TdmCheckout::InsertHoldBill(holdId, salesId);
    docNo = sales.DocNo;
  });
  if (!held) return;
  if (choice->Print && FServices.PrintHoldBill) {
    try {
      FServices.PrintHoldBill(docNo);
    } catch (const std::exception& e) {
      PosMessageDlg(std::string("Error printing: ") + e.what(), mtError, mbOK);
    }
  }
  DoClearBill(false);
}

// Payment hand-off: the payment screens with the provisional number, and saving the paid sale.

#include "BaseCheckoutScreen.Controller.h"

#include <AppSession.h>
#include <DbConnection.h>
#include <DocNoPattern.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <StringFormatter.h>
#include <dmFirebird.h>
#include <dmShare.h>

#include <stdexcept>

namespace {

// A payment without one of these providers gets an empty text, which SaveSale stores as it is.
std::string ProviderName(TPOSPaymentGatewayProvider AProvider) {
  switch (AProvider) {
    case TPOSPaymentGatewayProvider::pgpFiuu: return "FIUU";
    case TPOSPaymentGatewayProvider::pgpGKash: return "GKASH";
    case TPOSPaymentGatewayProvider::pgpAdaptis: return "ADAPTIS";
    default: return "";
  }
}

// Amounts in plain decimal text without trailing zeros: 5, 0.3, 12.25.
std::string PlainDecimal(Currency AValue) {
  std::string text = AValue.ToString(4);
  // Without a decimal point, stripping zeros would damage the number itself and turn 100 into 1.
  // With one, the loop stops at the point at the latest: 5.0000 becomes "5." and then 5.
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// The code must match exactly, including case. The result is a copy, so it does not depend on the
// payment list staying unchanged.
std::optional<TPayment> TBaseCheckoutScreenController::FindPaymentByCode(const std::string& ACode) const {
  for (const TPayment& method : FState.PaymentList())
    if (method.Code == ACode) return method;
  return std::nullopt;
}

void TBaseCheckoutScreenController::ProceedToPayment(const TPayment* AMethod) {
  if (Cart().IsEmpty() || !FView.HasTotalLabel()) return;
  PaymentTransaction(AMethod);
}

void TBaseCheckoutScreenController::PaymentMethodClick(const std::string& AHint) {
  if (Cart().IsEmpty() || !FView.HasTotalLabel()) return;
  const std::optional<TPayment> method = FindPaymentByCode(AHint);
  if (!method) return;
  // The pointer refers to the local copy, which lives until this call returns. A null pointer
  // would select the screen for several payments instead.
  PaymentTransaction(&*method);
}

// Runs one payment from provisional number to cleared bill. The payment screen calls proceed,
// which stores the sale through SaveSale; a failure there is thrown into the screen. The bill is
// cleared only when the screen reports success.
void TBaseCheckoutScreenController::PaymentTransaction(const TPayment* AMethod) {
  const TDocNoSettings& setting = FState.DocNoSetting();
  FSalesNo = FormatDocNo(setting.Format, FServices.LocalNow ? FServices.LocalNow() : LocalNow(), setting.NextNumber);
  const Currency amount = ParseCurrency(FTotals.Total);
  const TProceedPaymentProc proceed = [this](const std::vector<TPayment>& payments, Currency shortfall,
                                             Currency rounding, Currency tender) {
    SaveSale(payments, shortfall, rounding, tender);
  };
  bool paid = false;
  try {
    if (AMethod) {
      if (FServices.SinglePaymentScreen) paid = FServices.SinglePaymentScreen(FSalesNo, amount, *AMethod, proceed);
    } else if (FServices.MultiPaymentScreen) {
      paid = FServices.MultiPaymentScreen(FSalesNo, amount, proceed);
    }
  } catch (...) {
    // Brings the pole display back to the cart when the screen fails before a sale is stored.
    // After a stored sale it is left alone, so the payment and change stay visible.
    if (!FVFDPaymentCompleted) UpdatePoleDisplay();
    throw;
  }
  if (paid) {
    const std::int64_t holdId = FState.CurrentHoldID();
    if (holdId != 0 && FServices.DeleteHoldBill) {
      // The sale is stored: a held bill that cannot be deleted must not keep the paid cart on screen.
      try {
        FServices.DeleteHoldBill(holdId);
      } catch (const std::exception& e) {
        PosMessageDlg(e.what(), mtError, mbOK);
      }
    }
    DoClearBill(true);
    // Saving used up a number, so the settings are loaded again before the next document number is
    // shown.
    FState.LoadDocNoSetting();
    UI_UpdateDocNo();
  }
  if (!FVFDPaymentCompleted) UpdatePoleDisplay();
}

// Builds the stored discount text. A manual bill discount takes precedence over a promotion
// amount, and a shortfall is appended. "10%" with a shortfall of 0.05 gives "M10%+0.05"; a
// promotion of 2.50 with the same shortfall gives "2.5+0.05".
std::string TBaseCheckoutScreenController::SaleDiscText(Currency AShortfall) const {
  std::string text;
  if (!FState.BillDisc().empty())
    text = "M" + FState.BillDisc();
  else if (!FState.BillDiscAmtPromotion().IsZero())
    text = PlainDecimal(FState.BillDiscAmtPromotion());
  if (!AShortfall.IsZero()) {
    if (!text.empty()) text += "+";
    text += PlainDecimal(AShortfall);
  }
  return text;
}

// Common base for sales and held bills, taken from the totals as displayed. SaveSale and
// HoldNewBill add the number, type and discount text themselves.
TSales TBaseCheckoutScreenController::BillSalesRecord() const {
  // A totals text that is missing would store amounts the bill never showed: ParseCurrency throws.
  TSales sales;
  sales.RecordById = TAppSession::UserID;
  sales.CustId = FState.CurrentCustomer().Code;
  sales.CtrLogId = TAppSession::CounterID;
  sales.Promoter = FState.CurrentPromoter().Code;
  sales.PriceTag = FState.CurrentPriceTag().Code;
  sales.Amount = ParseCurrency(FTotals.SubTotal);
  sales.DiscAmt = ParseCurrency(FTotals.BillDisc);
  sales.TaxAmt = ParseCurrency(FTotals.Tax);
  return sales;
}

void TBaseCheckoutScreenController::SaveSale(const std::vector<TPayment>& APayments, Currency AShortfall,
                                             Currency ARounding, Currency ATender) {
  TMemDataSet& cart = Cart();
  // Writing the lines walks the cart, so the position is remembered and restored after success as
  // well as after failure.
  const int recNo = cart.RecNo();
  TDbConnection& db = GetConnection();
  TSales sales;
  try {
    db.StartTransaction();
    sales = BillSalesRecord();
    sales.DocNo = FSalesNo;
    sales.SType = "SL";
    sales.Disc = SaleDiscText(AShortfall);
    // The shortfall is counted as discount, in the amount as well as in the text, so the net total
    // below matches what was actually asked for.
    sales.DiscAmt += AShortfall;
    sales.Rounding = ARounding;
    sales.Tender = ATender;
    const TDocNoSettings& setting = FState.DocNoSetting();
    std::int64_t nextNumber = setting.NextNumber;
    // From here on sales.DocNo is used instead of FSalesNo, which was only provisional. Payment
    // rows, FSalesNo and LastDocNo all take the number from the record.
    const std::int64_t salesId =
        TdmShare::InsertSalesWithNextDocNo(db, sales, setting.DocNoDtlAutoKey, setting.Format, nextNumber);
    TdmShare::InsertSalesItems(db, FState.CheckoutSvc()->MapCdsToRecordItem(salesId, cart, FState.ItemsByCode()));
    std::vector<TSalesPayment> rows;
    for (const TPayment& payment : APayments) {
      TSalesPayment& row = rows.emplace_back();
      // A gateway payment keeps its own document number when it has one; otherwise the row carries
      // the number of the sale.
      row.DocNo = payment.Provider != TPOSPaymentGatewayProvider::pgpNotApplicable && !TrimText(payment.PaymentDocNo).empty()
                      ? payment.PaymentDocNo
                      : sales.DocNo;
      row.PmCode = payment.Code;
      row.Provider = ProviderName(payment.Provider);
      row.SalesId = salesId;
      // Ties go to the even cent: 2.345 becomes 2.34 and 2.355 becomes 2.36. The rate further down
      // is stored unrounded.
      row.Amount = RoundToCentsHalfEven(payment.Amount);
      row.ReceivedAmount = RoundToCentsHalfEven(payment.ReceivedAmount);
      row.KnockOff = RoundToCentsHalfEven(payment.KnockOff);
      row.Rate = payment.Rate;
      row.RefNo = payment.RefNo;
    }
    TdmShare::InsertSalesPayments(db, rows);
    db.Commit();
  } catch (const std::exception& e) {
    // StartTransaction itself may have thrown, in which case there is nothing to roll back. The
    // error is then thrown on, so the payment screen does not take the sale as saved.
    if (db.InTransaction()) db.Rollback();
    if (recNo > 0 && recNo <= cart.RecordCount()) cart.SetRecNo(recNo);
    throw std::runtime_error(std::string("Failed to process payment: \n") + e.what());
  }
  if (recNo > 0 && recNo <= cart.RecordCount()) cart.SetRecNo(recNo);
  FSalesNo = sales.DocNo;
  TAppSession::LastDocNo = FSalesNo;
  // Set only after the commit. PaymentTransaction reads it to decide whether the pole display may
  // return to the cart.
  FVFDPaymentCompleted = true;
  // For an amount of 100.00, tax of 6.00, rounding of -0.02 and discount of 5.00 the net is
  // 100.98; a tender of 110.00 gives 9.02 change. A tender below the net shows zero change.
  const Currency net = sales.Amount + sales.TaxAmt + ARounding - sales.DiscAmt;
  const Currency change = ATender - net > Currency() ? ATender - net : Currency();
  if (FServices.PoleShowPayment) FServices.PoleShowPayment(TAppSession::CurrencyCode, ATender, change);
}

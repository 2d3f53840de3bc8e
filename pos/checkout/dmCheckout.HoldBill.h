#pragma once

#include <POSModels.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDbQuery;

// Held bills and the bill search of the checkout's data class. A held bill is a SALES row of type
// "HB" with its SALES_ITEMS lines and one HOLD_BILL row whose AUTOKEY is the hold number; the sale
// and its lines are written through TdmShare. Class methods over the shared connection, UI thread
// only; database errors pass through (EDatabaseError) unless a function says otherwise.
namespace TdmCheckout {

// The document number of a held bill is FormatDocNo of this pattern and the hold number.
inline constexpr const char* HoldBillDocNoFormat = "HB-%.5d";

// Every held bill whose sale and customer exist, newest sale first: Id, SalesId, SalesNo, Date,
// Name, Amount, DiscAmt, TaxAmt, Remark.
std::vector<THoldBillData> GetHoldBills();
// The held bill's customer, promoter, price tag, bill discount and lines by SEQ; the empty record
// when the hold number does not exist or its sale has no lines.
THoldBillData GetHoldBillItem(std::int64_t AHoldBillID);
// All HOLD_BILL rows, listed or not.
int GetHoldBillCount();
// The hold number for a new held bill: one above the largest in HOLD_BILL (1 when none), counting
// the held bills that the list leaves out.
std::int64_t GetNextHoldBillID();
// The held sale's AUTOKEY; 0 when the hold number does not exist.
std::int64_t GetHoldSalesID(std::int64_t AAutokey);

// These three run inside the caller's transaction (or auto-commit) and never end one.
// A hold number already used fails with the engine's key violation.
void InsertHoldBill(std::int64_t AHoldID, std::int64_t ASalesID);
// Rewrites the held sale's header: dated now (TAppSession::Current), cashier, customer, counter,
// promoter, amounts, and the price tag and bill discount (NULL when blank). DOCNO, TYPE, ROUNDING,
// TENDER and REMARK stay.
void UpdateHoldSales(std::int64_t AAutokey, const TSales& ASales);
void DeleteSalesItems(std::int64_t ASalesID);

// Deletes the held bill AAutokey (every held bill for -1) with its sale and lines in a transaction
// of its own. An unknown hold number deletes nothing. On any error nothing is deleted and
// std::runtime_error "Failed to delete hold bill: <error>" is thrown; a transaction the caller
// already had open is left alone.
void DeleteHoldBills(std::int64_t AAutokey);

// The bill-search rows, open, newest first: stored sales other than held bills whose DOCNO contains
// ASearchText in any letter case (the text is taken literally, "%" and "_" included) and whose
// customer exists. Columns AUTOKEY, DOCNO, DOCDATETIME, REASON, FINALAMT (AMOUNT - DISCAMT + TAXAMT
// + ROUNDING, NULL counting as 0), SALE_TYPE, CTRLOGID, VOIDAT, POSTEDAT, PROMOTER, PRICETAG,
// CUSTID, COMPANYNAME.
std::unique_ptr<TDbQuery> GetSearchSales(const std::string& ASearchText);

}  // namespace TdmCheckout

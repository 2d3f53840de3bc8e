#include "UserAccessRight.h"

#include "DBTable.h"
#include "GeneralHelpers.h"
#include "HelperFunction.h"

namespace {

std::vector<TAccessRightInfo> BuildCatalogue() {
  using namespace RightId;
  return {
      {SearchItem, true, rgSL, "Search Item"},
      {ChangeQuantity, true, rgSL, "Change Quantity"},
      {ChangeSellingPrice, true, rgSL, "Change Selling Price"},
      {AllowSellBelowCost, true, rgSL, "Allow Sell Below Cost"},
      {AllowSellBelowMinimumPrice, true, rgSL, "Allow Sell Below Minimum Price"},
      {AllowItemDiscount, true, rgSL, "Allow Item Discount"},
      {AllowTotalBillDiscount, true, rgSL, "Allow Total Bill Discount"},
      {AcceptPaymentLessThanNetTotal, true, rgSL, "Accept Payment Less Than Net Total"},
      {ManuallyCompleteTerminalPayments, true, rgSL, "Manually Complete Terminal Payments"},
      {DeleteScanItem, true, rgSL, "Delete Scan Item / Void Item"},
      {VoidBill, true, rgSL, "Void Bill"},
      {EditCompletedPayment, true, rgSL, "Edit Completed Payment"},
      {DeleteCompletedPayment, true, rgSL, "Delete Completed Payment"},
      {HoldBill, true, rgSL, "Hold Bill"},
      {ViewHoldBillListings, true, rgSL, "View Hold Bill Listings"},
      {DeleteHoldBill, true, rgSL, "Delete Hold Bill"},
      {ClearBill, true, rgSL, "Clear Bill"},
      {ViewTransaction, true, rgTR, "View Transaction"},
      {EditTransaction, true, rgTR, "Edit Transaction"},
      {DirectOpenCashDrawer, true, rgCT, "Direct Open Cash Drawer"},
      {OpenCounter, true, rgCT, "Open Counter"},
      {CloseCounter, true, rgCT, "Close Counter"},
      {UndoCloseCounter, true, rgCT, "Undo Close Counter"},
      {EditCloseCounterSummary, true, rgCT, "Edit Close Counter Summary"},
      {CashInCashOut, true, rgCT, "Cash In / Cash Out"},
      {ViewCounterReport, true, rgCT, "View Counter Report"},
      {PrintCounterReport, true, rgCT, "Print Counter Report"},
      {PostToVendraAccounting, true, rgCT, "Post to Vendra Accounting"},
      {SystemSettings, true, rgSY, "System Settings"},
      {PrintBarcode, true, rgSY, "Print Barcode"},
  };
}

void LoadRightsForCode(const std::string& code, TAccessRightTable& table) {
  if (TrimText(code).empty())
    return;
  const auto query = NewQuery();
  query->SetSQL("SELECT OBJECTID FROM " + TDBTable::SY_USER_RIGHT + " WHERE CODE = :CODE");
  query->ParamByName("CODE").SetString(code);
  query->Open();
  std::vector<std::string> denied;
  for (; !query->Eof(); query->Next())
    denied.push_back(query->FieldByName("OBJECTID").AsString());
  TAccessRight::FillRights(table, denied);
}

}  // namespace

const std::vector<TAccessRightInfo>& TAccessRight::Catalogue() {
  static const std::vector<TAccessRightInfo> catalogue = BuildCatalogue();
  return catalogue;
}

TAccessRightTable& TAccessRight::LoginUserRights() {
  static TAccessRightTable table;
  return table;
}

TAccessRightTable& TAccessRight::SelectedUserRights() {
  static TAccessRightTable table;
  return table;
}

void TAccessRight::FillRights(TAccessRightTable& table, const std::vector<std::string>& deniedIds) {
  table.clear();
  for (const TAccessRightInfo& right : Catalogue())
    table.emplace(right.Id, right);
  for (const std::string& id : deniedIds) {
    const auto it = table.find(TrimText(id));
    if (it != table.end())
      it->second.HasAccess = false;
  }
}

void TAccessRight::LoadLoginUserRight(const std::string& code) { LoadRightsForCode(code, LoginUserRights()); }

void TAccessRight::LoadSelectedUserRight(const std::string& code) { LoadRightsForCode(code, SelectedUserRights()); }

bool TAccessRight::HasRight(const std::string& id) {
  const auto it = LoginUserRights().find(id);
  return it != LoginUserRights().end() && it->second.HasAccess;
}

std::vector<TAccessRightInfo> TAccessRight::GetAllRights() {
  std::vector<TAccessRightInfo> rights;
  for (const TAccessRightInfo& right : Catalogue()) {
    const auto it = SelectedUserRights().find(right.Id);
    rights.push_back(it != SelectedUserRights().end() ? it->second : right);
  }
  return rights;
}

void TAccessRight::ClearLoginUserRights() { LoginUserRights().clear(); }

void TAccessRight::ClearSelectedUserRights() { SelectedUserRights().clear(); }

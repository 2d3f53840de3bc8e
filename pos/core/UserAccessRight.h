#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// The fixed catalogue of 30 access rights. A user holds every right except those that
// SY_USER_RIGHT lists for the user's code. A right is known everywhere by its GUID text
// (braces, upper case); guarded actions call CheckAccessRight (UserAuthorization.h) with it.

enum TRightGroup { rgSL, rgTR, rgCT, rgSY };  // sales, transactions, counter, system

struct TAccessRightInfo {
  std::string Id;
  bool HasAccess = true;
  TRightGroup Group = rgSL;
  std::string Caption;
};

// GUID text of each right, for the callers that guard an action with it.
namespace RightId {
inline constexpr char SearchItem[] = "{A7A04D97-2900-4D62-88AD-28121B2784AC}";
inline constexpr char ChangeQuantity[] = "{FE6ED751-EED3-4911-A558-C0B0A612C7F2}";
inline constexpr char ChangeSellingPrice[] = "{3FB11111-4F1C-4CB0-8E9B-F527EACCADBC}";
inline constexpr char AllowSellBelowCost[] = "{50F282F6-79D0-4237-B48E-10F676FC835E}";
inline constexpr char AllowSellBelowMinimumPrice[] = "{3451D9C0-5325-4D8E-9159-1B133308E4DF}";
inline constexpr char AllowItemDiscount[] = "{695CCDB1-79BF-4A83-B3C4-8150A5AECA25}";
inline constexpr char AllowTotalBillDiscount[] = "{BAFB1980-9153-48A8-82FF-378F81944960}";
inline constexpr char AcceptPaymentLessThanNetTotal[] = "{1B2DF11A-816C-4779-9BCC-1AD2F1DA58C9}";
inline constexpr char ManuallyCompleteTerminalPayments[] = "{12B31F0E-03F5-45E7-AB69-5D34B48245B5}";
inline constexpr char DeleteScanItem[] = "{CC44406A-F64D-4A11-BBF0-80C09A8D05DB}";
inline constexpr char VoidBill[] = "{8904F3D5-FD56-41FB-A0B2-0C6BDD2D142C}";
inline constexpr char EditCompletedPayment[] = "{93837D1F-4EA5-4264-955E-9007127C80FE}";
inline constexpr char DeleteCompletedPayment[] = "{BF492CDD-7681-4760-B01F-B77DF2718B60}";
inline constexpr char HoldBill[] = "{61B29970-7E8B-4ED8-998C-128439611E69}";
inline constexpr char ViewHoldBillListings[] = "{038BB449-0F71-4BAB-A225-20FA1C61D49E}";
inline constexpr char DeleteHoldBill[] = "{F7F7E2F1-309F-402D-8938-DD5DEB89EB8E}";
inline constexpr char ClearBill[] = "{0C6B1207-0787-4FFF-AFD9-34FD55A7CC3E}";
inline constexpr char ViewTransaction[] = "{11F4881F-D50E-408E-800D-D7C2BE62C600}";
inline constexpr char EditTransaction[] = "{6F87CCEA-B398-430C-9288-D2F2CFADF1F5}";
inline constexpr char DirectOpenCashDrawer[] = "{99D321E0-8122-4636-93FE-55B19E8D4168}";
inline constexpr char OpenCounter[] = "{88A0C9BE-9471-4C47-8207-15834B58A4EA}";
inline constexpr char CloseCounter[] = "{FE6140C5-752A-4470-87E1-3D622D4D1A39}";
inline constexpr char UndoCloseCounter[] = "{01AD452B-BC76-4069-8349-483E4357501B}";
inline constexpr char EditCloseCounterSummary[] = "{0BB87012-CA6B-4A5B-B59E-8AB2372534DE}";
inline constexpr char CashInCashOut[] = "{FC6AB6D4-4B58-4A15-B836-A408891311DD}";
inline constexpr char ViewCounterReport[] = "{B1938431-D142-43B5-B69D-39E0F4691027}";
inline constexpr char PrintCounterReport[] = "{6F4CE6CD-0E37-486A-A65C-9D2BDB122153}";
inline constexpr char PostToVendraAccounting[] = "{55798FA8-DA48-4C45-86A4-DF6431A316B5}";
inline constexpr char SystemSettings[] = "{6A9C45D2-543C-49B3-B7E2-6D8E08A589DD}";
inline constexpr char PrintBarcode[] = "{6D5B4DED-0EF8-42A7-ACFA-96C7E1E45F36}";
}  // namespace RightId

// GUID text -> right.
using TAccessRightTable = std::unordered_map<std::string, TAccessRightInfo>;

// Class state only, used on the UI thread: the catalogue, the signed-in user's rights and the
// rights of the user shown in the user list.
class TAccessRight {
public:
  // The 30 rights in catalogue order, each held.
  static const std::vector<TAccessRightInfo>& Catalogue();

  // Fill the table for a staff code from SY_USER_RIGHT (current table name), whose rows name the
  // rights the user lacks. A blank code leaves the table as it is. Database errors propagate.
  static void LoadLoginUserRight(const std::string& code);
  static void LoadSelectedUserRight(const std::string& code);

  // Every catalogue right held except those whose id, trimmed,
  // is among `deniedIds` (exact letter case). Ids outside the catalogue are ignored.
  static void FillRights(TAccessRightTable& table, const std::vector<std::string>& deniedIds);

  // True when the signed-in user's table holds the right; false for an unknown id and while the
  // table is empty (nobody signed in). Ids are compared exactly, letter case included.
  static bool HasRight(const std::string& id);

  // The 30 rights in catalogue order, each from SelectedUserRights when it has it, else held.
  static std::vector<TAccessRightInfo> GetAllRights();

  static void ClearLoginUserRights();
  static void ClearSelectedUserRights();

  static TAccessRightTable& LoginUserRights();
  static TAccessRightTable& SelectedUserRights();
};

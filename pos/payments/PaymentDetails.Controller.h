#pragma once

#include <Currency.h>
#include <POSModels.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A payment method the stored payment may be switched to: one in the local currency.
struct TPaymentDetailsMethod {
  std::string Code;
  std::string Name;  // the description, or the code when it has none
  Currency Rate;
};

struct TPaymentDetailsServices {
  // Appends the selectable methods to `AMethods`; a database error raises and leaves what was added.
  std::function<void(std::vector<TPaymentDetailsMethod>& AMethods)> LoadMethods;
  // Writes the payment into its stored row; a blank reference is stored as NULL. Raises on failure.
  std::function<void(const TSalesPayment& APayment, const std::string& ARefNo)> SavePayment;
  // The access right, held or granted by a supervisor on the spot.
  std::function<bool(const std::string& ARightId)> CheckAccessRight;
};

// One stored payment line of a past sale, whose reference can be corrected and whose method can be
// switched to another local-currency method; Save writes the row at once. Only a local sale of the
// counter session that is open now can be edited. Messages go through PosMessageDlg.
class TPaymentDetailsController {
public:
  TPaymentDetailsController(TPaymentDetailsServices AServices, TSalesPayment ASalesPayment, bool AIsPosted,
                            bool AIsAPI, std::int64_t ACounterID);

  // When the window is shown: loads the methods and the values to show.
  void Load();
  bool EditPictureVisible() const { return !FIsAPI; }
  // The edit picture: true when edit mode began; else the warning was shown.
  bool BeginEdit();
  bool Editing() const { return FEditing; }
  // A method picked in the combo box by its text.
  void ChooseMethod(const std::string& AText);
  void CancelEdit();
  // Save with the reference typed and the combo box's text. Raises "Error:" and the database's message
  // when the row cannot be written (edit mode stays).
  void Save(const std::string& ARefText, const std::string& AComboText);
  // OK: true when something was saved (the window ends with OK), false for Cancel.
  bool OkMeansChanged() const;

  const std::vector<std::string>& ComboItems() const { return FComboItems; }
  const std::string& ComboText() const { return FComboText; }
  const std::string& MethodText() const { return FMethodText; }
  std::string RateText() const { return FCurrentPayment.Rate.ToString(4); }
  std::string AmountText() const;
  const std::string& RefText() const { return FRefText; }
  const TSalesPayment& CurrentPayment() const { return FCurrentPayment; }

private:
  std::string DisplayedMethod() const;
  void ShowStored();

  TPaymentDetailsServices FServices;
  TSalesPayment FSalesPayment;
  bool FIsPosted;
  bool FIsAPI;
  std::int64_t FCounterID;
  TSalesPayment FCurrentPayment;
  std::vector<TPaymentDetailsMethod> FPaymentList;
  std::vector<std::string> FComboItems;
  std::string FComboText, FPrevCode, FMethodText, FRefText;
  bool FEditing = false;
};

// The selectable methods and the write of one SALES_PAYMENT row on the shared connection.
namespace TdmPaymentDetails {
void LoadMethods(std::vector<TPaymentDetailsMethod>& AMethods);
void SavePayment(const TSalesPayment& APayment, const std::string& ARefNo);
}  // namespace TdmPaymentDetails

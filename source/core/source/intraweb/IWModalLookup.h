#pragma once

#include "Lookup.IW.h"

#include <WebForm.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

// The dialog behind every lookup control: a full-screen Bootstrap modal holding a DataTables
// table of the definition's rows, in which the user clicks one row or ticks several and presses
// "Continue"; with the definition's QR scanner, a second modal scans a code and picks the row
// whose key equals it. The control that owns it writes GenerateModal() into its own markup.
//
// For a lookup with id X the dialog is "modal-X", its table "tbLookup-X" (written into the
// definition's TableID), the scanner element "QRScanner-X" and the scanner dialog
// "modal-QRScanner-X". The first time the markup reaches the page its script moves both dialogs
// to the page body, where they stay: a later render of the control (its value changed while the
// dialog was open) leaves the live dialog and its table alone.
class TIWModalLookup : public TWebComponent {
public:
  using TCallback = std::function<void(const std::string& aValue)>;
  using TCallbackMulti = std::function<void(const std::vector<std::string>& aValues)>;
  using TValuesProvider = std::function<std::vector<std::string>()>;

  // The definition is not owned and must outlive the dialog.
  TIWModalLookup(TWebComponent* aOwner, std::string aID, TIWLookupProp& aLookupProp);

  const std::string& ID() const { return FID; }
  const std::string& ModalID() const { return FModalID; }
  TIWLookupProp& LookupProp() const { return FLookupProp; }

  // The markup and script of the dialog; made anew on every render of the owning control.
  std::string GenerateModal() const;

  // Called with the chosen key (single choice) or keys in table order (multiple choice).
  TCallback Callback;
  TCallbackMulti CallbackMulti;
  bool MultiLookup = false;
  // The keys already chosen, preselected when the rows of a multiple choice load.
  TValuesProvider ValuesProvider;

private:
  std::string FID;
  std::string FModalID;
  TIWLookupProp& FLookupProp;
};

// Every row of the definition, as the browser's table receives them: one object per record,
// members named by the field names in lower case. A select definition reads the current session's
// database (throws Framework::ELogonError without one); a data-set definition converts its data
// set; any other gives no rows. Database errors pass on.
nlohmann::ordered_json LookupRows(TIWLookupProp& aLookupProp);

// Answers the browser's callbacks for the lookups of one page; it serves the dialog opened last.
// Owned by the page under the name "IWModalLookupController".
//   "GetDataLookup"       -> {"data": rows}
//   "GetValueMultiLookup" -> JSON array of the keys ValuesProvider gives ("[]" without one)
//   "SetValueLookup"      -> the key parameter (named by KeyField) to Callback, then hides the dialog
//   "SetValueMultiLookup" -> the key parameter, a JSON array, to CallbackMulti, then hides the dialog
// A choice is taken only when every key is the key of one of the definition's rows; otherwise the
// callback throws ECallbackRefused, nothing is chosen and the dialog stays open. A multiple choice
// that is not a JSON array throws std::invalid_argument with the same effect.
class TIWModalLookupController : public TWebComponent {
public:
  static constexpr const char* ComponentName = "IWModalLookupController";

  // The owner must be a page (EIWAssertion otherwise); registers the four callbacks on it.
  explicit TIWModalLookupController(TWebComponent* aOwner);
  virtual ~TIWModalLookupController() = default;

  // The page's controller (made on first use), now serving aLookupModal.
  static TIWModalLookupController& New(TWebComponent* aOwner, TIWModalLookup& aLookupModal);

  void SetModalLookup(TIWModalLookup* aModalLookup) { FModalLookup = aModalLookup; }
  TIWModalLookup* ModalLookup() const { return FModalLookup; }
  // Sends the script that sets the dialog's title and shows (true) or hides (false) it.
  void Show(bool aValue);

private:
  TIWModalLookup& Served() const;
  void GetDataLookup(const TIWParams& params);
  void GetValueMultiLookup(const TIWParams& params);
  void SetValueLookup(const TIWParams& params);
  void SetValueMultiLookup(const TIWParams& params);

  TIWAppForm& FForm;
  TIWModalLookup* FModalLookup = nullptr;
};

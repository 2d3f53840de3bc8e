/*
 * Holds the staff accounts in an in-memory dataset and derives everything else from its current
 * row. LoadUsers and SetSearchText both end in ApplySearchFilter, which moves to the first match
 * and shows it; SelectRow moves to another. Showing an account fills FDetails and then reloads the
 * four rights tables through TAccessRight, whose selected-user rights live outside this object and
 * are therefore cleared by Close.
 */
#include "UserList.Listing.Controller.h"

#include <DBTable.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <PosDialogs.h>

#include <QString>

#include <cmath>

namespace {

// `folded` must already be case-folded; the caller does that once per search instead of once per
// field.
bool ContainsIgnoringCase(const std::string& text, const QString& folded) {
  return QString::fromStdString(text).toCaseFolded().contains(folded);
}

// Blanks alone count as empty, but any other text is returned untrimmed.
std::string TextOrDash(const std::string& text) { return TrimText(text).empty() ? "-" : text; }

}  // namespace

TUserListingController::TUserListingController(TChangePassword changePassword)
    : FChangePassword(std::move(changePassword)) {
  // LoadUsers appends rows by position, so its list of names must keep this order.
  FUsers.AddFieldDef("AUTOKEY", TFieldType::LargeInt);
  FUsers.AddFieldDef("CODE", TFieldType::String);
  FUsers.AddFieldDef("NAME", TFieldType::String);
  FUsers.AddFieldDef("EMAIL", TFieldType::String);
  FUsers.AddFieldDef("PHONE", TFieldType::String);
  FUsers.AddFieldDef("ISPIC", TFieldType::Boolean);
  FUsers.CreateDataSet();
  ResetRightDataSets();
}

TUserListingController::~TUserListingController() = default;

int TUserListingController::ListWidth(int accessRightWidth) {
  // A rights panel of 1000 gives 350; one of 800 would give 280 and is raised to 300.
  return std::max(300, int(std::lround(accessRightWidth * 0.35)));
}

void TUserListingController::ResetRightDataSets() {
  for (TMemDataSet& rights : FRights) {
    rights.BeginUpdate();
    // In the constructor the tables have not been created yet, hence the check.
    if (rights.Active()) rights.Close();
    rights.ClearFieldDefs();
    rights.AddFieldDef("RIGHT_ID", TFieldType::String, 50);
    rights.AddFieldDef("DESCRIPTION", TFieldType::String, 200);
    rights.AddFieldDef("HAS_ACCESS", TFieldType::String, 3);
    rights.CreateDataSet();
    rights.EndUpdate();
  }
}

void TUserListingController::LoadUsers() {
  const auto query = NewQuery();
  query->SetSQL("SELECT AUTOKEY, CODE, NAME, EMAIL, PHONE, ISPIC FROM " + TDBTable::SY_USER);
  query->Open();
  // The old rows are dropped only after the query has opened, so a failure to open it leaves the
  // previous list in place.
  FUsers.BeginUpdate();
  FUsers.EmptyDataSet();
  for (; !query->Eof(); query->Next()) {
    std::vector<TFieldValue> row;
    for (const char* name : {"AUTOKEY", "CODE", "NAME", "EMAIL", "PHONE", "ISPIC"}) {
      const TDbField& field = query->FieldByName(name);
      // Null is kept as null instead of becoming "" or false, so readers such as the ISPIC test
      // must allow for it.
      if (field.IsNull()) row.emplace_back(std::monostate{});
      else if (std::string_view(name) == "AUTOKEY") row.emplace_back(field.AsInt64());
      else if (std::string_view(name) == "ISPIC") row.emplace_back(field.AsBoolean());
      else row.emplace_back(field.AsString());
    }
    FUsers.AppendRecord(row);
  }
  FUsers.EndUpdate();
  ApplySearchFilter();
}

void TUserListingController::SetSearchText(const std::string& text) {
  FSearchText = text;
  ApplySearchFilter();
}

void TUserListingController::ApplySearchFilter() {
  const std::string text = TrimText(FSearchText);
  if (text.empty()) {
    FUsers.SetFiltered(false);
    FUsers.SetFilter({});
  } else {
    const QString folded = QString::fromStdString(text).toCaseFolded();
    // The filter is kept by the dataset after this function returns, so it captures the folded
    // text by value.
    FUsers.SetFilter([folded](const TRecord& row) {
      for (const char* name : {"CODE", "NAME", "PHONE", "EMAIL"})
        if (ContainsIgnoringCase(row.AsString(name), folded)) return true;
      return false;
    });
    FUsers.SetFiltered(true);
  }
  if (FUsers.IsEmpty()) {
    ClearUserDetails();
    return;
  }
  FUsers.First();
  ShowSelectedUser();
}

void TUserListingController::SelectRow(int row) {
  // Rows count from 0 and record numbers from 1, so row 0 is record 1. A view's invalid index has
  // row -1 and is ignored here.
  if (row < 0 || row >= FUsers.RecordCount()) return;
  FUsers.SetRecNo(row + 1);
  ShowSelectedUser();
}

void TUserListingController::ShowSelectedUser() {
  if (FUsers.IsEmpty()) {
    ClearUserDetails();
    return;
  }
  const TRecord row = FUsers.CurrentRecord();
  FDetails.Name = TextOrDash(row.AsString("NAME"));
  FDetails.Mobile = TextOrDash(row.AsString("PHONE"));
  FDetails.Email = TextOrDash(row.AsString("EMAIL"));
  FDetails.LoginID = TextOrDash(row.AsString("CODE"));
  FDetails.Role = !row.IsNull("ISPIC") && row.AsBoolean("ISPIC") ? "PIC" : "-";
  // Keeps the code as stored, without the dash put in for display, because the rights are looked
  // up by it.
  FCurrentUserCode = row.AsString("CODE");
  LoadUserRights();
}

void TUserListingController::LoadUserRights() {
  // Emptied first, so if the load below throws, the previous account's rights are not left under
  // the new name.
  ResetRightDataSets();
  TAccessRight::LoadSelectedUserRight(FCurrentUserCode);
  for (const TAccessRightInfo& right : TAccessRight::GetAllRights()) {
    // The group is used as an index into the four tables, so other groups have to be left out.
    if (right.Group < rgSL || right.Group > rgSY) continue;
    FRights[right.Group].AppendRecord({right.Id, right.Caption, std::string(right.HasAccess ? "Yes" : "No")});
  }
  for (TMemDataSet& rights : FRights)
    if (!rights.IsEmpty()) rights.First();
}

void TUserListingController::ClearUserDetails() {
  FDetails = TDetails{};
  FCurrentUserCode.clear();
  TAccessRight::ClearSelectedUserRights();
  ResetRightDataSets();
}

void TUserListingController::ChangePassword() {
  if (FUsers.IsEmpty()) {
    PosMessageDlg("Please select a user first.", mtWarning, mbOK);
    return;
  }
  // Read before the window opens, since LoadUsers below moves to the first match.
  const std::int64_t key = FUsers.FieldByName("AUTOKEY").AsLargeInt();
  if (!FChangePassword || !FChangePassword(key)) return;
  LoadUsers();
  // When the account is no longer found, the first match shown by LoadUsers stays.
  if (FUsers.Locate("AUTOKEY", {key})) ShowSelectedUser();
}

void TUserListingController::Close() { TAccessRight::ClearSelectedUserRights(); }

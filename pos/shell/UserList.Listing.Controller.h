#pragma once

#include <MemDataSet.h>
#include <UserAccessRight.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The user-list module: the terminal's staff accounts (SY_USER, read only) with a search box, the
// details of the selected account and its access rights in four groups. Only the password is
// changed from here (through the password window).
//
// Users(): AUTOKEY, CODE, NAME, EMAIL, PHONE, ISPIC. Rights(group): RIGHT_ID, DESCRIPTION,
// HAS_ACCESS ("Yes"/"No"), in catalogue order. Database errors propagate.
class TUserListingController {
public:
  // The password window for an account (its AUTOKEY); true when a new password was saved.
  using TChangePassword = std::function<bool(std::int64_t userKey)>;
  explicit TUserListingController(TChangePassword changePassword = {});
  ~TUserListingController();

  struct TDetails {
    std::string LoginID = "-";
    std::string Name = "-";
    std::string Mobile = "-";
    std::string Email = "-";
    std::string Role = "-";
    friend bool operator==(const TDetails&, const TDetails&) = default;
  };

  // Reads the accounts again and applies the search text; the first match is shown.
  void LoadUsers();
  // A row matches when its code, name, phone or e-mail holds the trimmed text, ignoring letter
  // case; the text is only compared, never interpreted. The first match is shown.
  void SetSearchText(const std::string& text);
  // The account at a row of the visible list becomes the shown one.
  void SelectRow(int row);
  // "Change Password": warns "Please select a user first." for an empty list; after a saved change
  // the list is read again and the same account stays selected when it still shows.
  void ChangePassword();
  // The window closes: the shown account's rights are let go.
  void Close();

  TMemDataSet& Users() { return FUsers; }
  TMemDataSet& Rights(TRightGroup group) { return FRights[group]; }
  const TDetails& Details() const { return FDetails; }
  const std::string& CurrentUserCode() const { return FCurrentUserCode; }

  // Width of the list panel beside a rights panel of the given width.
  static int ListWidth(int accessRightWidth);

private:
  void ResetRightDataSets();
  void ApplySearchFilter();
  void ShowSelectedUser();
  void ClearUserDetails();
  void LoadUserRights();

  TChangePassword FChangePassword;
  TMemDataSet FUsers;
  std::array<TMemDataSet, 4> FRights;
  TDetails FDetails;
  std::string FSearchText;
  std::string FCurrentUserCode;
};

/*
 * Declares a window that keeps its controller, its dataset models and its widgets together. The
 * grids and edit boxes are public, so code outside the class can reach them directly, while the
 * models behind the grids stay private and owned by the form. ShowDetails and Run are the private
 * steps, and three event handlers tie the form to being shown, closed and resized.
 */
#pragma once

#include "UserList.Listing.Controller.h"

#include <BaseForm.h>

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QAbstractItemModel;
class TDataSetModel;

// The user-list module (amUserlist): accounts on the left, details and rights of the selected one
// on the right, and the password change.
class TfrmUserListing : public TBaseForm {
public:
  explicit TfrmUserListing(QWidget* owner);
  ~TfrmUserListing() override;

  TUserListingController& Controller() { return FController; }

  QLineEdit* edtSearch = nullptr;
  QTableView* gvUserList = nullptr;
  QPushButton* btnChangePwd = nullptr;
  QLineEdit* edtLoginID = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtMobile = nullptr;
  QLineEdit* edtEmail = nullptr;
  QLineEdit* edtRole = nullptr;
  QTabWidget* pcRights = nullptr;
  std::array<QTableView*, 4> gvRights{};

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ShowDetails();
  void Run(const std::function<void()>& action);

  // Declared before the models, so it is destroyed after them.
  TUserListingController FController;
  std::unique_ptr<TDataSetModel> FUserModel;
  std::array<std::unique_ptr<TDataSetModel>, 4> FRightModels;
  // Destroyed before FRightModels, since members go in reverse order of declaration.
  std::array<std::unique_ptr<QAbstractItemModel>, 4> FRightViews;
  QWidget* pnlUserList = nullptr;
  QWidget* pnlAccessRight = nullptr;
};

/*
 * Lays out the user list beside the selected account's details and rights, and passes the user's
 * actions to the controller. The grids read the controller's datasets through models, while the
 * detail boxes are filled by hand in ShowDetails. Every action goes through Run, which reports an
 * exception and then refreshes the boxes and the selected row from the controller's state. The
 * accounts are read each time the window is shown, and the models must be detached from the grids
 * before they are destroyed.
 */
#include "UserList.Listing.fm.h"

#include "UserList.ResetPwd.fm.h"
#include "WindowParts.h"

#include <AppColor.h>
#include <DataSetModel.h>
#include <ImageResources.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These are column numbers in the rights tables and must follow the order in which the controller
// defines the fields.
enum TRightColumn { rcId, rcDescription, rcHasAccess };

// The rights of one group: "User Rights" and "Has Access" as a picture.
class TRightsView : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (index.column() == rcHasAccess) {
      // The stored text is fetched through the base class, because this override answers the
      // display role of the same cell with nothing.
      const bool has = QIdentityProxyModel::data(index, Qt::DisplayRole).toString() == "Yes";
      if (role == Qt::DecorationRole) return ImageIcon(has ? "VENDRAPOSTING_POSTED" : "VENDRAPOSTING_UNPOSTED");
      if (role == Qt::ToolTipRole) return has ? "Yes" : "No";
      // An empty display value leaves only the picture in the cell; the words remain available as
      // its tooltip.
      if (role == Qt::DisplayRole) return {};
    }
    return QIdentityProxyModel::data(index, role);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
      if (section == rcDescription) return "User Rights";
      if (section == rcHasAccess) return "Has Access";
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
};

QTableView* NewGrid(QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->setShowGrid(false);
  grid->setAlternatingRowColors(true);
  grid->verticalHeader()->setDefaultSectionSize(34);
  return grid;
}

QLineEdit* DetailBox(QWidget* parent) {
  QLineEdit* edit = NewTextBox(parent);
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

TfrmUserListing::TfrmUserListing(QWidget* owner)
    : TBaseForm(owner), FController([this](std::int64_t userKey) {
        // Runs only when the controller's ChangePassword calls it, not during construction. The
        // dialog is destroyed on return, before the list is read again, and only mrOk counts as a
        // saved password.
        TResetPwd dialog(this, userKey);
        return dialog.ShowModal() == mrOk;
      }) {
  setObjectName("frmUserListing");
  setWindowTitle("User List");

  pnlUserList = new QWidget(this);
  edtSearch = NewTextBox(pnlUserList, "Search by code, name, phone, or email");
  gvUserList = NewGrid(pnlUserList);
  FUserModel = std::make_unique<TDataSetModel>(&FController.Users());
  // The labels are set before the model is attached, so the grid has them from its first display.
  FController.Users().FieldByName("CODE").DisplayLabel = "Code";
  FController.Users().FieldByName("NAME").DisplayLabel = "Name";
  gvUserList->setModel(FUserModel.get());
  // Hiding acts on the header sections that the attached model provides, so it has to come after
  // setModel. The hidden fields stay in the dataset for the search and the details.
  for (const char* hidden : {"AUTOKEY", "EMAIL", "PHONE", "ISPIC"})
    gvUserList->hideColumn(FController.Users().FieldIndex(hidden));
  gvUserList->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  auto* listLayout = new QVBoxLayout(pnlUserList);
  listLayout->setContentsMargins(16, 16, 8, 16);
  listLayout->addWidget(NewCaption(pnlUserList, "Find User"));
  listLayout->addWidget(edtSearch);
  listLayout->addWidget(gvUserList, 1);

  pnlAccessRight = new QWidget(this);
  btnChangePwd = NewPrimaryButton(pnlAccessRight, "Change Password");
  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->addWidget(NewTitle(pnlAccessRight, "Access Right "));
  titles->addWidget(NewSubtitle(pnlAccessRight, "Review user profiles and quickly check which access rights each account has."));
  header->addLayout(titles, 1);
  header->addWidget(btnChangePwd, 0, Qt::AlignTop);

  edtLoginID = DetailBox(pnlAccessRight);
  edtName = DetailBox(pnlAccessRight);
  edtMobile = DetailBox(pnlAccessRight);
  edtEmail = DetailBox(pnlAccessRight);
  edtRole = DetailBox(pnlAccessRight);
  auto* details = new QFormLayout;
  details->addRow("Login ID", edtLoginID);
  details->addRow("Name", edtName);
  details->addRow("Mobile", edtMobile);
  details->addRow("Email", edtEmail);
  details->addRow("Role", edtRole);

  pcRights = new QTabWidget(pnlAccessRight);
  // Indexed by group, so the captions must stay in the order of the group values from rgSL to
  // rgSY.
  const char* tabs[] = {"Sales", "Transaction", "Counter", "System"};
  for (int group = rgSL; group <= rgSY; ++group) {
    FRightModels[group] = std::make_unique<TDataSetModel>(&FController.Rights(TRightGroup(group)));
    // setModel does not take ownership. The proxy is held here until it moves into FRightViews
    // below, which leaves its address, and so the grid's pointer, unchanged.
    auto proxy = std::make_unique<TRightsView>();
    proxy->setSourceModel(FRightModels[group].get());
    gvRights[group] = NewGrid(pcRights);
    gvRights[group]->setModel(proxy.get());
    gvRights[group]->hideColumn(rcId);
    // The description takes whatever width the fixed picture column leaves.
    gvRights[group]->horizontalHeader()->setSectionResizeMode(rcDescription, QHeaderView::Stretch);
    gvRights[group]->horizontalHeader()->setSectionResizeMode(rcHasAccess, QHeaderView::Fixed);
    gvRights[group]->setColumnWidth(rcHasAccess, 110);
    FRightViews[group] = std::move(proxy);
    pcRights->addTab(gvRights[group], tabs[group]);
  }

  auto* rightLayout = new QVBoxLayout(pnlAccessRight);
  rightLayout->setContentsMargins(8, 16, 16, 16);
  rightLayout->addLayout(header);
  rightLayout->addSpacing(8);
  rightLayout->addLayout(details);
  rightLayout->addSpacing(8);
  rightLayout->addWidget(pcRights, 1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlUserList);
  layout->addWidget(pnlAccessRight, 1);
  // These limits hold until the first resize, where setFixedWidth replaces both of them.
  pnlUserList->setMinimumWidth(300);
  pnlUserList->setMaximumWidth(450);

  // Fires on each change of the text and filters the accounts already in memory; the user table is
  // not queried again.
  connect(edtSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { Run([&] { FController.SetSearchText(text.toStdString()); }); });
  // A click on the row that is already current raises no row change, so this connection is what
  // shows that account again.
  connect(gvUserList, &QTableView::clicked, this,
          [this](const QModelIndex& index) { Run([&] { FController.SelectRow(index.row()); }); });
  // Covers moves by keyboard as well as by mouse. The selection model is created by setModel, so
  // this must be connected after it; a later setModel would bring a new one without this
  // connection.
  connect(gvUserList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) { Run([&] { FController.SelectRow(index.row()); }); });
  connect(btnChangePwd, &QPushButton::clicked, this, [this] { Run([this] { FController.ChangePassword(); }); });
}

TfrmUserListing::~TfrmUserListing() {
  // The grids let go of their models before the models and the datasets go.
  gvUserList->setModel(nullptr);
  // The proxies and models are members and the grids only point to them, so each grid is detached
  // while both still exist.
  for (QTableView* grid : gvRights) grid->setModel(nullptr);
  FController.Close();
}

void TfrmUserListing::Run(const std::function<void()>& action) {
  // The slots call in here from Qt's event loop, which exceptions must not pass through, so errors
  // such as a failed query end in a message box.
  try {
    action();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
  // Also runs after a failure, so the boxes show the state the controller was actually left in.
  ShowDetails();
}

void TfrmUserListing::ShowDetails() {
  const TUserListingController::TDetails& d = FController.Details();
  edtLoginID->setText(QString::fromStdString(d.LoginID));
  edtName->setText(QString::fromStdString(d.Name));
  edtMobile->setText(QString::fromStdString(d.Mobile));
  edtEmail->setText(QString::fromStdString(d.Email));
  edtRole->setText(QString::fromStdString(d.Role));
  // Record numbers count from 1 and grid rows from 0, so record 3 is row 2; a negative result
  // means there is no row to select.
  const int row = FController.Users().RecNo() - 1;
  if (row >= 0 && gvUserList->currentIndex().row() != row) {
    // Without the block, selecting the row would raise currentRowChanged and lead back through
    // SelectRow into Run, loading the rights a second time.
    const QSignalBlocker block(gvUserList->selectionModel());
    gvUserList->selectRow(row);
  }
}

void TfrmUserListing::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Runs on every show, so accounts changed while the window was hidden appear; the search text
  // still applies.
  Run([this] { FController.LoadUsers(); });
}

void TfrmUserListing::closeEvent(QCloseEvent* event) {
  // Closing does not have to destroy the form, so the shown account's rights are released here as
  // well as in the destructor.
  FController.Close();
  TBaseForm::closeEvent(event);
}

void TfrmUserListing::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  // The list takes its share of what the rights panel keeps, worked out from the whole width so
  // that setting it does not feed back into the next resize.
  const int rightsWidth = int(std::lround(width() / 1.35));
  // The list is 0.35 of the rights panel, so the two together make 1.35 of it. A width of 1350
  // gives 1000 for the rights and 350 for the list; a width of 2000 gives 1481 and 518, which is
  // cut to 450.
  pnlUserList->setFixedWidth(std::clamp(TUserListingController::ListWidth(rightsWidth), 300, 450));
}

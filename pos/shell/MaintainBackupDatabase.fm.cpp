/*
 * Shows the controller's folder list in a grid and turns button and cell clicks into controller
 * calls. Actions that may touch the database go through Run, which reports an exception and then
 * redraws the grid from the controller. The grid therefore holds no state of its own: row numbers
 * are positions in the controller's list, and each change becomes visible through FillGrid.
 */
#include "MaintainBackupDatabase.fm.h"

#include "WindowParts.h"

#include <AppConfig.h>
#include <AppColor.h>
#include <ControlHelpers.h>
#include <ImageResources.h>
#include <MainForm.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Enabled but not user-checkable, so Qt does not flip the box itself; a tick changes only when
// FillGrid draws it from the list.
QTableWidgetItem* TickItem(bool on) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled);
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

TfrmMaintainBackupDatabase::TfrmMaintainBackupDatabase(QWidget* owner,
                                                       TMaintainBackupDatabaseController::TBackupFunction backup)
    : TBaseForm(owner), FController(std::move(backup)) {
  setObjectName("frmMaintainBackupDatabase");
  setWindowTitle("Backup Database");
  setFixedSize(570, 407);

  lblHeader = NewCaption(this, "");
  grPaths = new QTableWidget(0, 4, this);
  grPaths->setHorizontalHeaderLabels({"", "Folder Path", "Is Default", ""});
  grPaths->verticalHeader()->hide();
  grPaths->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grPaths->setSelectionMode(QAbstractItemView::NoSelection);
  grPaths->setColumnWidth(colSelected, 50);
  grPaths->setColumnWidth(colDefault, 90);
  grPaths->setColumnWidth(colDelete, 50);
  // The path column takes the width left over by the three fixed columns.
  grPaths->horizontalHeader()->setSectionResizeMode(colPath, QHeaderView::Stretch);
  grPaths->verticalHeader()->setDefaultSectionSize(32);
  connect(grPaths, &QTableWidget::cellClicked, this, [this](int row, int column) { CellClicked(row, column); });

  edPath = NewTextBox(this, "Folder path");
  btnBrowse = new QToolButton(this);
  btnBrowse->setText("...");
  btnBrowse->setToolTip("Select Folder");
  btnBrowse->setMinimumHeight(38);
  btnAdd = NewButton(this, "+ Add");
  btnBackup = NewPrimaryButton(this, "Backup");
  btnClose = NewButton(this, "Close");
  connect(btnBrowse, &QToolButton::clicked, this, [this] {
    // Browsing starts at the typed path, or at the program's backup folder when the box is empty.
    // An empty result keeps the text as it is.
    const std::string folder = SelectFolder(edPath->text().isEmpty() ? GetBackupFolder() : edPath->text().toStdString(),
                                            "Select Folder");
    if (!folder.empty()) edPath->setText(QString::fromStdString(folder));
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] {
    Run([this] {
      // The text stays in the box when the folder is refused, so it can be corrected.
      if (FController.AddFolder(edPath->text().toStdString())) edPath->clear();
    });
  });
  connect(btnBackup, &QPushButton::clicked, this, [this] {
    Run([this] {
      // An exception from Backup skips this call, so the window stays open after Run has shown the
      // message.
      if (FController.Backup()) SetModalResult(mrOk);
    });
  });
  connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  auto* add = new QHBoxLayout;
  add->addWidget(edPath, 1);
  add->addWidget(btnBrowse);
  add->addWidget(btnAdd);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  buttons->addWidget(btnBackup);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->addWidget(lblHeader);
  layout->addWidget(grPaths, 1);
  layout->addWidget(NewCaption(this, "ADD NEW BACKUP FOLDER PATH"));
  layout->addLayout(add);
  layout->addSpacing(6);
  layout->addLayout(buttons);

  // Comes last because Run ends in FillGrid, which needs the header label and the grid to exist.
  Run([this] { FController.Load(); });
}

// ShowModal returns only after the window has closed, so the window can live on the stack.
void TfrmMaintainBackupDatabase::Execute(QWidget* owner) {
  TfrmMaintainBackupDatabase window(owner ? owner : ApplicationMainForm());
  window.ShowModal();
}

// Redraws after success and failure alike, since an action may have changed the list in memory
// before it threw. Only exceptions derived from std::exception are caught.
void TfrmMaintainBackupDatabase::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
  FillGrid();
}

void TfrmMaintainBackupDatabase::FillGrid() {
  const std::vector<TBackupPath>& paths = FController.Paths();
  lblHeader->setText(QString::fromStdString(FController.HeaderText()));
  // The row count is set first, as setItem needs an existing row; a smaller count also drops the
  // rows of removed folders.
  grPaths->setRowCount(int(paths.size()));
  for (int row = 0; row < int(paths.size()); ++row) {
    // The table owns the items and deletes the one it replaces, so a refill does not pile them up.
    grPaths->setItem(row, colSelected, TickItem(paths[row].IsSelected));
    auto* path = new QTableWidgetItem(QString::fromStdString(paths[row].Path));
    path->setToolTip(path->text());
    grPaths->setItem(row, colPath, path);
    grPaths->setItem(row, colDefault, TickItem(paths[row].IsDefault));
    auto* remove = new QTableWidgetItem;
    remove->setIcon(ImageIcon("DELETE_RED"));
    remove->setToolTip("Remove");
    grPaths->setItem(row, colDelete, remove);
  }
}

// Clicks on the path and default columns do nothing. A tick changes memory only and cannot reach
// the database, so it redraws without Run.
void TfrmMaintainBackupDatabase::CellClicked(int row, int column) {
  if (column == colSelected) {
    FController.ToggleSelected(row);
    FillGrid();
  } else if (column == colDelete) {
    // The result of RemoveFolder is not needed, because Run redraws the grid whether or not a
    // folder went.
    Run([&] { FController.RemoveFolder(row); });
  }
}

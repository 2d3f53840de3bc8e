/*
 * Shows the database list, the restore box and the script menu, and passes the user's actions to
 * the controller. The controller's entries are filled first and then copied into the list widget
 * in the same order, so a row number is also an entry index. The handlers call the controller
 * through Run, which turns its exceptions into message boxes. Execute wraps all this in one modal
 * call and copies the result out on OK.
 */
#include "SwitchDB.fm.h"

#include "WindowParts.h"

#include <AppColor.h>
#include <AppConfig.h>
#include <MainForm.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The callbacks keep `owner` as a plain pointer, so it must outlive them; for the form that holds,
// since it owns the controller that stores them.
TSwitchDBServices SwitchDBDialogs(QWidget* owner) {
  TSwitchDBServices s;
  s.AskVerificationCode = [owner]() -> std::optional<std::string> {
    // The flag tells Cancel from an empty answer: an empty text confirmed with OK still goes to
    // verification, while Cancel ends the script run without a message.
    bool ok = false;
    const QString text = QInputDialog::getText(owner, "Verification Code - Developer Access", "Enter verification code:",
                                               QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return text.toStdString();
  };
  s.PickScriptFile = [owner](const std::string& folder) {
    // A cancelled dialog gives an empty string, which the controller takes as no script.
    return QFileDialog::getOpenFileName(owner, "Execute Script...", QString::fromStdString(folder),
                                        "SQL Script (*.sql *.txt);;All Files (*)")
        .toStdString();
  };
  return s;
}

// AskVerificationCode decides for the whole set: when it is empty, the window's own dialogs
// replace everything passed in, a given PickScriptFile or VerifyCode included. The dialogs only
// store `this` here and use it later, when the form is complete.
TfrmSwitchDB::TfrmSwitchDB(QWidget* owner, TSwitchDBServices services)
    : TBaseForm(owner), FController(services.AskVerificationCode ? std::move(services) : SwitchDBDialogs(this)) {
  setObjectName("frmSwitchDB");
  setWindowTitle("Switch Database");
  setFixedSize(520, 420);

  lbDatabases = new QListWidget(this);
  // Lets Qt measure one item for all, which holds because FillList gives each item the same height
  // of 30.
  lbDatabases->setUniformItemSizes(true);
  lbDatabases->setStyleSheet(QString("QListWidget { border: 1px solid %1; border-radius: 6px; background: white; }"
                                     " QListWidget::item { height: 30px; padding-left: 8px; }"
                                     " QListWidget::item:selected { background: #D7E4F2; color: #2D343C; }")
                                 .arg(ColorText(TAppColor::Border)));
  // In a scroll area the mouse presses arrive at the viewport, so a filter on the list itself
  // would miss them.
  lbDatabases->viewport()->installEventFilter(this);
  lbDatabases->setContextMenuPolicy(Qt::CustomContextMenu);
  popList = new QMenu(this);
  QAction* executeScript = popList->addAction("Execute Script...");
  // For a scroll area the signal's position is in viewport coordinates, so it has to be mapped
  // through the viewport and not through the list.
  connect(lbDatabases, &QListWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popList->popup(lbDatabases->viewport()->mapToGlobal(at)); });
  connect(executeScript, &QAction::triggered, this,
          [this] { Run([this] { FController.ExecuteScript(lbDatabases->currentRow()); }); });
  connect(lbDatabases, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // Stays false when Choose throws, so the window remains open after the error message.
    bool chosen = false;
    Run([&] { chosen = FController.Choose(lbDatabases->row(item)); });
    if (chosen) SetModalResult(mrOk);
  });

  edZipPath = NewTextBox(this, "Backup archive (.zip)");
  btnBrowse = new QToolButton(this);
  btnBrowse->setText("...");
  btnBrowse->setMinimumHeight(38);
  btnRestore = NewPrimaryButton(this, "Restore");
  connect(btnBrowse, &QToolButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, "Restore Database", QString::fromStdString(GetBackupFolder()),
                                                      "Zip Backup (*.zip)");
    // Cancelling the dialog keeps the path already typed in the box.
    if (!file.isEmpty()) edZipPath->setText(file);
  });
  connect(btnRestore, &QPushButton::clicked, this, [this] {
    Run([this] { FController.Restore(edZipPath->text().toStdString()); });
    // Restore has already refilled the controller's entries; this copies them into the widget. It
    // also runs after a refused restore, and then the highlight returns to the open database.
    FillList();
  });

  auto* restore = new QHBoxLayout;
  restore->addWidget(edZipPath, 1);
  restore->addWidget(btnBrowse);
  restore->addWidget(btnRestore);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(22, 18, 22, 18);
  layout->addWidget(NewTitle(this, "Switch Database"));
  layout->addWidget(NewSubtitle(
      this, "Pick an active POS database or restore a backup file into a new database slot before continuing."));
  layout->addSpacing(8);
  layout->addWidget(NewCaption(this, "POS Database"));
  layout->addWidget(NewSubtitle(this, "Select and double click one of the available database files in your local POS folder."));
  layout->addWidget(lbDatabases, 1);
  layout->addSpacing(8);
  layout->addWidget(NewCaption(this, "Restore Database"));
  layout->addWidget(NewSubtitle(this, "Choose a backup archive when you want to restore it as a new database."));
  layout->addLayout(restore);
}

bool TfrmSwitchDB::Execute(std::string& dbPath, std::string& version, QWidget* owner) {
  dbPath.clear();
  version.clear();
  // The window lives on the stack, so path and version are copied out below before it is
  // destroyed.
  TfrmSwitchDB window(owner ? owner : ApplicationMainForm());
  if (window.ShowModal() != mrOk) return false;
  dbPath = window.FController.SelectedDBPath();
  version = window.FController.SelectedVersion();
  return true;
}

// The folder is read again at each show, which picks up files added since the last one. The widget
// is filled even if that reading failed, with the entries collected until then.
void TfrmSwitchDB::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  Run([this] { FController.FillList(); });
  FillList();
}

void TfrmSwitchDB::FillList() {
  lbDatabases->clear();
  for (const TDBPath& entry : FController.Entries()) {
    // Constructing the item with the list as its parent appends it and makes the list its owner,
    // so clear() above frees it on the next fill.
    auto* item = new QListWidgetItem(QString::fromStdString(entry.Text), lbDatabases);
    item->setToolTip(QString::fromStdString(entry.FullPath));
    item->setSizeHint(QSize(0, 30));
  }
  // The index is -1 when no database is open, which leaves no row highlighted.
  lbDatabases->setCurrentRow(FController.OpenIndex());
}

// Keeps a std::exception from the controller inside the handler, since Qt does not support
// exceptions passing through its event loop. The caller goes on normally afterwards and must not
// assume that the action succeeded.
void TfrmSwitchDB::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

bool TfrmSwitchDB::eventFilter(QObject* watched, QEvent* event) {
  // A right press on an entry highlights it and takes it over, so the context menu acts on it.
  if (watched == lbDatabases->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      // A press on the empty area below the entries finds no item and leaves highlight and
      // selection alone.
      if (QListWidgetItem* item = lbDatabases->itemAt(mouse->position().toPoint())) {
        const int row = lbDatabases->row(item);
        lbDatabases->setCurrentRow(row);
        Run([&] { FController.TakeOver(row); });
      }
    }
  }
  // The press is not swallowed above, so it goes through the base class's filter like other
  // events.
  return TBaseForm::eventFilter(watched, event);
}

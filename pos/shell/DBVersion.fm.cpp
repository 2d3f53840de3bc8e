/*
 * Presents the controller's versions in a custom-painted list and passes clicks on to the
 * controller, which alone holds the choice. Showing the window lists the database and fills the
 * rows; a row change goes to Select, and Refresh then sets both texts and the buttons from the
 * controller. Apply closes the dialog with mrOk, after which Execute reads the stamp from the
 * controller. FFilling keeps the list's own signals from altering the choice while rows are
 * replaced.
 */
#include "DBVersion.fm.h"

#include "WindowParts.h"

#include <AppColor.h>
#include <AppSession.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Counting starts above Qt::UserRole, so these keys cannot collide with the roles Qt uses itself.
enum TVersionRole { vrLatest = Qt::UserRole + 1, vrCurrent };

// Rows of the version list: the current version in bold, the latest with a "LATEST" badge.
class TVersionDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 40};
  }

  // Draws the whole row without calling the base class, so the selection colour has to be painted
  // here too. The save and restore pair keeps fonts and pens from leaking into the next row.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, QColor(selected ? 0xD7E4F2 : 0xFFFFFF));
    QFont font("Segoe UI");
    font.setPointSize(10);
    font.setBold(index.data(vrCurrent).toBool());
    painter->setFont(font);
    painter->setPen(QColor(selected ? 0x2D343C : 0x434A52));
    // The text's right limit moves when a badge is drawn. For a row from 0 to 499 it is 485
    // without a badge; with one, the badge starts at 413 and the limit is 403, leaving 389 pixels
    // for the text.
    int textRight = r.right() - 14;
    if (index.data(vrLatest).toBool()) {
      const QRect badge(r.right() - 86, r.top() + 6, 74, r.height() - 12);
      QPainterPath path;
      path.addRoundedRect(badge, 10, 10);
      painter->fillPath(path, QColor(0xDFF0D7));
      painter->setPen(QColor(0xDFF0D7));
      painter->drawPath(path);
      QFont badgeFont = font;
      badgeFont.setPointSize(8);
      badgeFont.setBold(true);
      painter->setFont(badgeFont);
      painter->setPen(QColor(0x4A7B39));
      painter->drawText(badge, Qt::AlignCenter, "LATEST");
      // The badge changed the font and the pen; the version text is drawn after it and needs its
      // own back.
      painter->setFont(font);
      painter->setPen(QColor(selected ? 0x2D343C : 0x434A52));
      textRight = badge.left() - 10;
    }
    const QRect textRect(r.left() + 14, r.top(), textRight - r.left() - 14, r.height());
    // Measured with the font now set on the painter, so a bold row is shortened by its real, wider
    // text.
    const QString text = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter->setPen(QColor(0xDFE6EF));
    painter->drawLine(r.left() + 10, r.bottom(), r.right() - 10, r.bottom());
    painter->restore();
  }
};

}  // namespace

TfrmDbVersion::TfrmDbVersion(QWidget* owner) : TBaseForm(owner) {
  setObjectName("frmDbVersion");
  setWindowTitle("Database Version");
  resize(520, 480);

  lblDatabase = NewSubtitle(this, "");
  lbVersions = new QListWidget(this);
  // A view does not take ownership of its delegate; making the list its parent is what frees it.
  lbVersions->setItemDelegate(new TVersionDelegate(lbVersions));
  lbVersions->setStyleSheet(QString("QListWidget { border: 1px solid %1; border-radius: 6px; background: white; }")
                                .arg(ColorText(TAppColor::Border)));
  lblStatus = NewCaption(this, "");
  lblHint = NewSubtitle(this, "");
  btnDelete = NewButton(this, "Delete Version");
  btnCancel = NewButton(this, "Cancel");
  btnApply = NewPrimaryButton(this, "Apply");

  connect(lbVersions, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list reports row -1. Passed on during a fill, that would wipe the selection
    // FillList is about to restore.
    if (FFilling) return;
    FController.Select(row);
    Refresh();
  });
  connect(lbVersions, &QListWidget::itemDoubleClicked, this, [this] {
    if (btnApply->isEnabled()) Apply();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // DeleteVersion lists again by itself, so the rows need refilling only when it answers true.
  // Errors are shown here and the window stays open.
  connect(btnDelete, &QPushButton::clicked, this, [this] {
    try {
      if (FController.DeleteVersion()) FillList();
    } catch (const std::exception& e) {
      MessageDlg(e.what(), mtError, mbOK);
    }
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnApply);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(NewTitle(this, "Database Versions"));
  layout->addWidget(NewSubtitle(this, "Choose which generated database snapshot you want to use."));
  layout->addSpacing(10);
  layout->addWidget(NewCaption(this, "Current Database"));
  layout->addWidget(lblDatabase);
  layout->addSpacing(10);
  layout->addWidget(NewCaption(this, "Available Versions"));
  layout->addWidget(lbVersions, 1);
  layout->addWidget(lblStatus);
  layout->addWidget(lblHint);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // Nothing is listed yet, so this first call disables Delete and Apply until the window is shown.
  Refresh();
}

bool TfrmDbVersion::Execute(std::string& version, QWidget* owner) {
  // Cleared at once, so a cancelled dialog cannot leave the caller's earlier stamp in place.
  version.clear();
  TfrmDbVersion window(owner);
  if (window.ShowModal() != mrOk) return false;
  version = window.FController.SelectedVersion();
  return !version.empty();
}

// Listing waits until the window is shown, and its error becomes a message instead of leaving the
// event handler. After a failure on the first show the list is empty and Apply stays disabled.
void TfrmDbVersion::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  lblDatabase->setText(QFileInfo(QString::fromStdString(TAppSession::DBPath)).fileName());
  try {
    GetVersionFromDB(TAppSession::DBPath);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
  lbVersions->setFocus();
}

void TfrmDbVersion::GetVersionFromDB(const std::string& dbPath) {
  FController.GetVersionFromDB(dbPath);
  FillList();
}

void TfrmDbVersion::FillList() {
  FFilling = true;
  lbVersions->clear();
  for (const TDBVersion& v : FController.Versions()) {
    auto* item = new QListWidgetItem(QString::fromStdString(v.DisplayName), lbVersions);
    item->setData(vrLatest, v.IsLatest);
    item->setData(vrCurrent, v.IsCurrentUsed);
  }
  // Must run while FFilling is set. The controller already knows this row, and -1 leaves no row
  // current.
  lbVersions->setCurrentRow(FController.SelectedIndex());
  FFilling = false;
  // Called directly, because the row signal that would normally lead here was ignored during the
  // fill.
  Refresh();
}

void TfrmDbVersion::Refresh() {
  lblStatus->setText(QString::fromStdString(FController.StatusText()));
  lblHint->setText(QString::fromStdString(FController.HintText()));
  btnDelete->setEnabled(FController.CanDelete());
  btnApply->setEnabled(FController.CanApply());
}

void TfrmDbVersion::Apply() {
  if (!FController.SelectedVersion().empty()) SetModalResult(mrOk);
}

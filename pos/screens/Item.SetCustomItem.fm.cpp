/*
 * Edits a name and a price in a frameless window. Each typed change of the price goes to the
 * controller, and the text it answers replaces the box's text; the name is read only on Apply. The
 * Apply button and Enter go through the same check, and the window closes with mrOk only when that
 * passes, after which Execute copies the values out.
 */
#include "Item.SetCustomItem.fm.h"

#include "CheckoutDialogWidgets.h"

#include <AppColor.h>
#include <CustomDraw.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfrmSetCustomItem::TfrmSetCustomItem(const std::string& AName, Currency APrice, QWidget* AOwner)
    : TBaseForm(AOwner), FController(AName, APrice) {
  setWindowTitle("Custom Item");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // With no frame and a translucent background, the window's body is what paintEvent draws.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(420, 280);
  auto* title = new QLabel("Custom Item", this);
  title->setStyleSheet(QString("font-size: 15pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  edName = new QLineEdit(QString::fromStdString(AName), this);
  edPrice = new QLineEdit(QString::fromStdString(FController.PriceText()), this);
  edPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnApply);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(title);
  layout->addWidget(new QLabel("Name", this));
  layout->addWidget(edName);
  layout->addWidget(new QLabel("Price", this));
  layout->addWidget(edPrice);
  layout->addStretch();
  layout->addLayout(buttons);

  // textEdited fires for the user's typing, not for setText, so the replacement below does not
  // start another edit. The blocker holds back textChanged as well.
  connect(edPrice, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QSignalBlocker blocker(edPrice);
    edPrice->setText(QString::fromStdString(FController.UserEdit(text.toStdString())));
    if (edPrice->hasFocus()) edPrice->end(false);
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  edName->setFocus();
}

void TfrmSetCustomItem::Apply() {
  switch (FController.Apply(edName->text().toStdString())) {
    case TSetCustomItemController::TApplyResult::Ok:
      SetModalResult(mrOk);
      break;
    case TSetCustomItemController::TApplyResult::PriceRefused:
      // Selects the price so that the next key typed replaces it.
      edPrice->setFocus();
      edPrice->selectAll();
      break;
    case TSetCustomItemController::TApplyResult::NameRefused:
      break;
  }
}

void TfrmSetCustomItem::keyPressEvent(QKeyEvent* AEvent) {
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
    Apply();
    return;
  }
  TBaseForm::keyPressEvent(AEvent);
}

void TfrmSetCustomItem::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }

bool TfrmSetCustomItem::Execute(const std::string& AName, Currency APrice, std::string& ANewName, Currency& ANewPrice,
                                QWidget* AOwner) {
  // Cleared before AName is read, so the two must be separate strings.
  ANewName.clear();
  ANewPrice = Currency();
  TfrmSetCustomItem window(AName, APrice, AOwner);
  if (window.ShowModal() != mrOk) return false;
  ANewName = window.FController.Name();
  ANewPrice = window.FController.Price();
  return true;
}

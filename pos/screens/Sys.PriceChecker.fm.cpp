/*
 * Builds the price checker window and turns each lookup into a column of unit cards. Enter in the
 * input reaches the key filter, which runs the lookup; the controller finds the item, and its
 * texts go into the labels and new cards. Cards from the previous lookup are deleted first, so the
 * window shows one result at a time. Execute runs the window modally and hands nothing back.
 */
#include "Sys.PriceChecker.fm.h"

#include "CheckoutDialogWidgets.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmPriceChecker::TfrmPriceChecker(TPriceCheckerLookups ALookups, QWidget* AOwner)
    : TBaseForm(AOwner), FController(std::move(ALookups)) {
  setWindowTitle("Price Checker");
  if (ImageExists("PRICE")) LoadFormIconResource(this, "PRICE");
  resize(520, 600);
  btnSearchEdit = new QLineEdit(this);
  btnSearchEdit->setPlaceholderText("Search / scan barcode");
  if (ImageExists("PRICE_CHECKER")) btnSearchEdit->addAction(ImageIcon("PRICE_CHECKER"), QLineEdit::TrailingPosition);
  lblItemCode = new QLabel("-", this);
  lblItemName = new QLabel("-", this);
  // Without PlainText a name such as "<b>A</b>" would be taken for rich text.
  for (QLabel* l : {lblItemCode, lblItemName}) l->setTextFormat(Qt::PlainText);
  lblItemName->setWordWrap(true);
  auto* item = new QFormLayout;
  item->addRow("CODE", lblItemCode);
  item->addRow("NAME", lblItemName);
  sbUOMList = new QScrollArea(this);
  sbUOMList->setWidgetResizable(true);
  sbUOMList->setFrameShape(QFrame::NoFrame);
  pnlUOMList = new QWidget;
  FColumn = new QVBoxLayout(pnlUOMList);
  FColumn->setSpacing(12);
  // The stretch stays last in the column and pushes the cards to the top; Lookup counts on it when
  // it inserts.
  FColumn->addStretch(1);
  sbUOMList->setWidget(pnlUOMList);
  btnClose = new QPushButton("Close", this);
  // Keeps Enter in the input from pressing Close as the dialog's auto-default button.
  btnClose->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(btnSearchEdit);
  layout->addLayout(item);
  layout->addWidget(new QLabel("UOM", this));
  layout->addWidget(sbUOMList, 1);
  layout->addLayout(buttons);

  InstallKeyFilter(btnSearchEdit, [this](QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    Lookup();
    return true;
  });
  connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrClose); });
  btnSearchEdit->setFocus();
}

void TfrmPriceChecker::Lookup() {
  // Deleting a card also takes it out of the layout, together with its labels. The pointers in
  // Cards dangle until the clear, so the two steps belong together.
  for (QWidget* card : Cards) delete card;
  Cards.clear();
  FController.Lookup(btnSearchEdit->text().toStdString());
  lblItemCode->setText(QString::fromStdString(FController.ItemCodeText()));
  lblItemName->setText(QString::fromStdString(FController.ItemNameText()));
  for (const TPriceCheckerController::TUnitCard& data : FController.Cards()) {
    auto* card = new QFrame(pnlUOMList);
    card->setObjectName("UnitCard");
    card->setStyleSheet("#UnitCard { background-color: white; border: 1px solid #E5E5E5; border-radius: 8px; }");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    auto* texts = new QVBoxLayout;
    auto* uom = new QLabel(QString::fromStdString(data.Uom), card);
    uom->setStyleSheet("font-size: 10pt;");
    auto* rate = new QLabel(QString::fromStdString(data.RateText), card);
    rate->setStyleSheet("color: rgb(113,113,122);");
    texts->addWidget(uom);
    texts->addWidget(rate);
    auto* price = new QLabel(QString::fromStdString(data.PriceText), card);
    price->setStyleSheet("font-size: 12pt; font-weight: 700; color: rgb(3,108,120);");
    for (QLabel* l : {uom, rate, price}) l->setTextFormat(Qt::PlainText);
    row->addLayout(texts, 1);
    row->addWidget(price, 0, Qt::AlignVCenter);
    // Inserts before the trailing stretch: with only the stretch the count is 1 and the first card
    // goes to 0, the next sees 2 and goes to 1, so the controller's order is kept.
    FColumn->insertWidget(FColumn->count() - 1, card);
    Cards.push_back(card);
  }
  // The next scan starts in an empty input instead of being appended to the last one.
  btnSearchEdit->clear();
}

void TfrmPriceChecker::Execute(TPriceCheckerLookups ALookups, QWidget* AOwner) {
  TfrmPriceChecker window(std::move(ALookups), AOwner);
  window.ShowModal();
}

/*
 * Lays out one card per candidate item in a scrolling column and closes with mrOk once the
 * controller accepts a click on a card's add image. Cards and AddImages are filled in the
 * controller's card order, so one index serves all three; the search shows and hides cards without
 * changing that order. Execute takes the key from the controller after the window closes.
 */
#include "Item.SerialNoItemList.fm.h"

#include "CheckoutDialogWidgets.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

TfrmSerialNoItemList::TfrmSerialNoItemList(const std::vector<TItem>& AItems, const std::vector<std::string>& AUsedKeys,
                                           QWidget* AOwner)
    : TBaseForm(AOwner), FController(AItems, AUsedKeys) {
  setWindowTitle("Choose Item");
  resize(560, 520);
  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText("Search...");
  if (ImageExists("SEARCH")) edtSearch->addAction(ImageIcon("SEARCH"), QLineEdit::TrailingPosition);
  sbItemList = new QScrollArea(this);
  sbItemList->setWidgetResizable(true);
  sbItemList->setFrameShape(QFrame::NoFrame);
  // Made without a parent: setWidget below hands it to the scroll area, which then owns it and the
  // cards in it.
  auto* pnlItemList = new QWidget;
  auto* column = new QVBoxLayout(pnlItemList);
  column->setSpacing(12);
  for (int i = 0; i < int(FController.Cards().size()); ++i) {
    const TSerialNoItemListController::TCard& data = FController.Cards()[std::size_t(i)];
    auto* card = new TClickCard(pnlItemList);
    card->setObjectName("ItemCard");
    card->setCursor(Qt::ArrowCursor);
    card->setStyleSheet("#ItemCard { background-color: white; border: 1px solid #E5E5E5; border-radius: 8px; }");
    auto* row = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    auto* code = new QLabel(QString::fromStdString(data.Code), card);
    // Plain text keeps a code that looks like HTML from being drawn as rich text.
    code->setTextFormat(Qt::PlainText);
    QFont bold = code->font();
    bold.setBold(true);
    code->setFont(bold);
    auto* name = new QLabel(card);
    name->setMinimumWidth(360);
    SetElidedText(name, QString::fromStdString(data.Name));
    auto* uom = new QLabel(card);
    uom->setMinimumWidth(360);
    SetElidedText(uom, QString::fromStdString(data.Uom));
    texts->addWidget(code);
    texts->addWidget(name);
    texts->addWidget(uom);
    auto* add = new TClickLabel(card);
    add->setFixedSize(24, 24);
    add->setCursor(Qt::PointingHandCursor);
    add->setToolTip(QString::fromStdString(data.Key));
    if (ImageExists("ADD_TO_CART")) add->setPixmap(ImagePixmap("ADD_TO_CART", QSize(24, 24)));
    else add->setText("+");
    // Captures i by value, as the loop variable is gone when the click comes. A refused card
    // leaves the window open after the warning, so another can be chosen.
    add->OnClick = [this, i] {
      if (FController.Choose(i)) SetModalResult(mrOk);
    };
    row->addLayout(texts, 1);
    row->addWidget(add, 0, Qt::AlignVCenter);
    column->addWidget(card);
    Cards.push_back(card);
    AddImages.push_back(add);
  }
  // Takes up the spare height, so that a few cards, or those left by a search, stay together at
  // the top.
  column->addStretch(1);
  sbItemList->setWidget(pnlItemList);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(edtSearch);
  layout->addWidget(sbItemList, 1);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { SearchChange(); });
  edtSearch->setFocus();
}

void TfrmSerialNoItemList::SearchChange() {
  const std::string text = edtSearch->text().toStdString();
  for (int i = 0; i < int(Cards.size()); ++i) Cards[std::size_t(i)]->setVisible(FController.Visible(i, text));
}

bool TfrmSerialNoItemList::Execute(const std::vector<TItem>& AItems, const std::vector<std::string>& AUsedKeys,
                                   std::string& AItemKey, QWidget* AOwner) {
  // Emptied first, so a cancelled window leaves no key from an earlier call.
  AItemKey.clear();
  TfrmSerialNoItemList window(AItems, AUsedKeys, AOwner);
  if (window.ShowModal() != mrOk) return false;
  AItemKey = window.FController.SelectedKey();
  return true;
}

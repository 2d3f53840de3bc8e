/*
 * Shows the held bills as clickable cards above which a search box filters them. The controller
 * holds the data and the rules, while the window keeps one widget per card under the same index,
 * and every click handler carries that index. Clicking a card stores its hold id and ends the
 * modal loop, and Execute then returns that id. Deleting goes through the controller first, and
 * the widget is removed only if that succeeded.
 */
#include "Sys.HoldBill.fm.h"

#include "CheckoutDialogWidgets.h"

#include <dmCheckout.HoldBill.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

TfrmHoldBillList::TfrmHoldBillList(const std::vector<THoldBillData>& ABills, std::function<void(std::int64_t)> ADelete,
                                   QWidget* AOwner)
    : TBaseForm(AOwner), FController(ABills, std::move(ADelete)) {
  setWindowTitle("Hold Bill");
  resize(640, 620);
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFF));
  setPalette(background);
  setAutoFillBackground(true);
  lblBillList = new QLabel("Hold Bill List", this);
  QFont title = lblBillList->font();
  title.setBold(true);
  title.setPixelSize(19);
  lblBillList->setFont(title);
  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText("Search hold bill...");
  if (ImageExists("SEARCH")) edtSearch->addAction(ImageIcon("SEARCH"), QLineEdit::LeadingPosition);
  sbBillList = new QScrollArea(this);
  sbBillList->setWidgetResizable(true);
  sbBillList->setFrameShape(QFrame::NoFrame);
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it.
  pnlBillList = new QWidget;
  FCardLayout = new QVBoxLayout(pnlBillList);
  FCardLayout->setContentsMargins(0, 0, 0, 0);
  FCardLayout->setSpacing(12);
  // The stretch takes up the free height below the cards, so a few of them stay at the top instead
  // of spreading out.
  FCardLayout->addStretch(1);
  sbBillList->setWidget(pnlBillList);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 28, 28, 28);
  layout->addWidget(lblBillList);
  layout->addWidget(edtSearch);
  layout->addWidget(sbBillList, 1);

  // Added in controller order, which makes position i in Cards and DeleteImages the same bill as
  // card i of the controller.
  for (int i = 0; i < int(FController.Cards().size()); ++i) AddHoldBillCard(i);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { SearchChange(); });
}

void TfrmHoldBillList::AddHoldBillCard(int AIndex) {
  const THoldBillListController::TCard& data = FController.Cards()[std::size_t(AIndex)];
  auto* card = new TClickCard(pnlBillList);
  card->setObjectName("HoldBillCard");
  card->setStyleSheet("#HoldBillCard { background-color: white; border: none; border-radius: 8px; }");
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 24, 4 + 12);

  auto* remove = new TClickLabel(card);
  remove->setFixedSize(24, 24);
  remove->setCursor(Qt::PointingHandCursor);
  remove->setToolTip("Delete");
  if (ImageExists("DELETE_RED")) remove->setPixmap(ImagePixmap("DELETE_RED", QSize(24, 24)));
  else remove->setText("\u2715");
  // The handler keeps the index, not a pointer or a reference to the card's data, and looks the
  // card up when clicked.
  remove->OnClick = [this, AIndex] { DeleteClick(AIndex); };

  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* docNo = new QLabel(QString::fromStdString(data.DocNo), card);
  // Without this the label would guess the format and could render a number that looks like
  // markup.
  docNo->setTextFormat(Qt::PlainText);
  QFont bold = docNo->font();
  bold.setBold(true);
  docNo->setFont(bold);
  auto* date = new QLabel(card);
  date->setMinimumWidth(300);
  date->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  // The lower gap is there only when a remark follows; otherwise the date is the last line of the
  // card.
  date->setContentsMargins(0, 8, 0, data.Remark.empty() ? 0 : 8);
  SetElidedText(date, QString::fromStdString(data.DateLine));
  texts->addWidget(docNo);
  texts->addWidget(date);
  if (!data.Remark.empty()) {
    auto* remark = new QLabel(card);
    remark->setMinimumWidth(300);
    remark->setStyleSheet(date->styleSheet());
    SetElidedText(remark, QString::fromStdString(data.Remark));
    texts->addWidget(remark);
  }
  auto* amount = new QLabel(QString::fromStdString(data.Amount), card);
  amount->setFont(bold);
  amount->setStyleSheet("color: #036C78;");
  amount->setAlignment(Qt::AlignRight | Qt::AlignTop);

  row->addWidget(remove, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  row->addWidget(amount, 0, Qt::AlignTop);
  // The hold id is stored before the modal result is set, because Execute reads the tag as soon as
  // ShowModal returns mrOk.
  card->OnClick = [this, AIndex] {
    FTag = FController.Cards()[std::size_t(AIndex)].HoldId;
    SetModalResult(mrOk);
  };
  // Inserted before the last layout item, the stretch, so cards keep their order and the stretch
  // stays at the end.
  FCardLayout->insertWidget(FCardLayout->count() - 1, card);
  Cards.push_back(card);
  DeleteImages.push_back(remove);
}

// A refusal leaves the list unchanged. An exception from the deletion is shown as a message and
// ends here, so the card remains and can be tried again.
void TfrmHoldBillList::DeleteClick(int AIndex) {
  try {
    if (!FController.Delete(AIndex)) return;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, mbOK);
    return;
  }
  TClickCard* card = Cards[std::size_t(AIndex)];
  // Hidden at once, since deleteLater destroys the widget only when control is back in the event
  // loop.
  card->hide();
  // The clicked image belongs to the card: the card goes after the click has finished.
  Cards[std::size_t(AIndex)] = nullptr;
  // The entries are set to null rather than erased: erasing would shift the later ones away from
  // the indexes their handlers hold, and SearchChange skips the nulls.
  DeleteImages[std::size_t(AIndex)] = nullptr;
  card->deleteLater();
}

void TfrmHoldBillList::SearchChange() {
  // The controller updates its flags first; the loop then copies them to the widgets that still
  // exist.
  FController.Filter(edtSearch->text().toStdString());
  for (std::size_t i = 0; i < Cards.size(); ++i)
    if (Cards[i]) Cards[i]->setVisible(FController.Cards()[i].Visible);
}

// Blocks until the window closes. Any result other than mrOk gives no value, so closing without a
// choice differs from every hold id. An error while the bills are loaded passes to the caller, as
// nothing here catches it.
std::optional<std::int64_t> TfrmHoldBillList::Execute(QWidget* AOwner) {
  TfrmHoldBillList window(TdmCheckout::GetHoldBills(), TdmCheckout::DeleteHoldBills, AOwner);
  if (window.ShowModal() != mrOk) return std::nullopt;
  return window.Tag();
}

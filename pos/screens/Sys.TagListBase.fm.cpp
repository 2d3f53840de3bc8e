/*
 * Shows the tags of one table as clickable cards and returns the picked code or a wish to reset to
 * the default. Execute loads the entries, sets the current tag and runs the window modally. A card
 * click and Enter on an exact code both end in Pick, which stores the choice and closes with mrOk;
 * the reset closes with mrOk too and is told apart by the controller's flag. Typing only filters
 * the cards or swaps the list for the not-found panel, and does not change the selection.
 */
#include "Sys.TagListBase.fm.h"

#include "CheckoutDialogWidgets.h"

#include <AppColor.h>
#include <ImageResources.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

TfrmTagListBase::TfrmTagListBase(TTagTable ATable, std::vector<TTagEntry> AEntries, QWidget* AOwner)
    : TBaseForm(AOwner), FController(std::move(ATable), std::move(AEntries)) {
  // Taken from the controller because ATable has been moved into it.
  const TTagTable& table = FController.Table();
  setWindowTitle(QString::fromStdString(table.Caption));
  resize(624, 460);
  lblSelectTag = new TClickLabel(QString::fromStdString(table.Title), this);
  QFont title = lblSelectTag->font();
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.3);
  lblSelectTag->setFont(title);
  edtSearch = new QLineEdit(this);
  edtSearch->setPlaceholderText("Search Tag...");
  if (ImageExists("SEARCH")) edtSearch->addAction(ImageIcon("SEARCH"), QLineEdit::TrailingPosition);

  auto* pnlCurrentTag = new QFrame(this);
  pnlCurrentTag->setObjectName("CurrentTag");
  pnlCurrentTag->setStyleSheet("#CurrentTag { background-color: rgb(233,243,255); border-radius: 8px; }");
  lblCurTagDesc = new QLabel(pnlCurrentTag);
  lblCurTagCode = new QLabel(pnlCurrentTag);
  for (QLabel* l : {lblCurTagDesc, lblCurTagCode}) l->setTextFormat(Qt::PlainText);
  lblReset = new TClickLabel("\u2715", pnlCurrentTag);
  lblReset->setCursor(Qt::PointingHandCursor);
  lblReset->setToolTip("Reset");
  auto* current = new QHBoxLayout(pnlCurrentTag);
  auto* currentTexts = new QVBoxLayout;
  currentTexts->addWidget(lblCurTagDesc);
  currentTexts->addWidget(lblCurTagCode);
  current->addLayout(currentTexts, 1);
  current->addWidget(lblReset);
  lblAvailableTag = new QLabel(QString::fromStdString(table.AvailableText), this);

  sbTagList = new QScrollArea;
  sbTagList->setWidgetResizable(true);
  sbTagList->setFrameShape(QFrame::NoFrame);
  auto* pnlTagList = new QWidget;
  auto* column = new QVBoxLayout(pnlTagList);
  column->setContentsMargins(0, 12, 0, 12);
  column->setSpacing(12);
  // Cards are created in entry order, so index i means the same entry here, in Pick and in
  // SearchChange.
  for (int i = 0; i < int(FController.Entries().size()); ++i) {
    const TTagEntry& entry = FController.Entries()[std::size_t(i)];
    auto* card = new TClickCard(pnlTagList);
    card->setObjectName("TagCard");
    card->setStyleSheet("#TagCard { background-color: white; border: 1px solid #E5E5E5; border-radius: 8px; }");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    auto* texts = new QVBoxLayout;
    auto* desc = new QLabel(card);
    desc->setMinimumWidth(420);
    desc->setStyleSheet("color: rgb(72,70,84); font-size: 11pt; font-weight: 600;");
    SetElidedText(desc, QString::fromStdString(entry.Desc));
    auto* code = new QLabel(QString::fromStdString(entry.Code), card);
    code->setTextFormat(Qt::PlainText);
    code->setStyleSheet("color: rgb(130,130,130); font-size: 9pt;");
    texts->addWidget(desc);
    texts->addWidget(code);
    auto* plus = new QLabel("+", card);
    plus->setStyleSheet("color: rgb(107,78,225); font-size: 16pt;");
    row->addLayout(texts, 1);
    row->addWidget(plus, 0, Qt::AlignTop);
    card->OnClick = [this, i] { Pick(i); };
    column->addWidget(card);
    Cards.push_back(card);
  }
  column->addStretch(1);
  sbTagList->setWidget(pnlTagList);

  pnlNotFound = new QWidget;
  auto* notFound = new QVBoxLayout(pnlNotFound);
  auto* imgNotFound = new QLabel(pnlNotFound);
  imgNotFound->setAlignment(Qt::AlignCenter);
  if (ImageExists("SEARCH_OFF")) imgNotFound->setPixmap(ImagePixmap("SEARCH_OFF", QSize(48, 48)));
  lblNotFound = new QLabel(QString::fromStdString(table.NotFoundText), pnlNotFound);
  lblNotFound->setAlignment(Qt::AlignCenter);
  notFound->addStretch();
  notFound->addWidget(imgNotFound);
  notFound->addWidget(lblNotFound);
  notFound->addStretch();
  auto* pnlTag = new QWidget(this);
  auto* stack = new QStackedLayout(pnlTag);
  // StackAll does not hide the page that is not current, so SearchChange switches the two pages by
  // their visibility.
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->addWidget(pnlNotFound);
  stack->addWidget(sbTagList);
  pnlNotFound->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 12, 24, 12);
  layout->addWidget(lblSelectTag);
  layout->addWidget(edtSearch);
  layout->addWidget(new QLabel("Current Selection", this));
  layout->addWidget(pnlCurrentTag);
  layout->addWidget(lblAvailableTag);
  layout->addWidget(pnlTag, 1);

  InstallKeyFilter(edtSearch, [this](QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    // Enter looks for a whole code, not the filtered cards: with "A1" and "A10" listed, "a1" picks
    // "A1", while "A" equals no code and clears the box. The clearing fires textChanged, so the
    // filter runs again with empty text. A text of blanks is left as it is.
    const int found = FController.FindCode(edtSearch->text().toStdString());
    if (found >= 0)
      Pick(found);
    else if (edtSearch->text().trimmed().size() > 0)
      edtSearch->clear();
    return true;
  });
  // Reset sets only the flag; mrOk makes Execute go on to read it.
  lblReset->OnClick = [this] {
    FController.Reset();
    SetModalResult(mrOk);
  };
  // Copies the handler, so it must follow the assignment above. Except for promoters, a click on
  // the title resets as well.
  if (!table.IsPromoter) lblSelectTag->OnClick = lblReset->OnClick;
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { SearchChange(); });
  // Nothing is selected yet: a price tag shows "--" twice and a promoter empty texts until
  // InitializeCurrentTag runs.
  ShowCurrent();
  edtSearch->setFocus();
}

void TfrmTagListBase::InitializeCurrentTag(const std::string& ACode, const std::string& ADesc) {
  FController.InitializeCurrentTag(ACode, ADesc);
  ShowCurrent();
}

void TfrmTagListBase::ShowCurrent() {
  lblCurTagCode->setText(QString::fromStdString(FController.CurrentCodeText()));
  lblCurTagDesc->setText(QString::fromStdString(FController.CurrentDescText()));
}

void TfrmTagListBase::Pick(int AEntry) {
  FController.Select(AEntry);
  ShowCurrent();
  SetModalResult(mrOk);
}

void TfrmTagListBase::SearchChange() {
  const std::string text = edtSearch->text().toStdString();
  for (int i = 0; i < int(Cards.size()); ++i) Cards[std::size_t(i)]->setVisible(FController.Visible(i, text));
  const bool nothing = FController.NothingFound(text);
  // The pages share the same space, so one is shown exactly when the other is hidden.
  pnlNotFound->setVisible(nothing);
  sbTagList->setVisible(!nothing);
}

void TfrmTagListBase::keyPressEvent(QKeyEvent* AEvent) {
  // Enter never closes the picker on its own: only a picked card or the reset does.
  if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) return;
  TBaseForm::keyPressEvent(AEvent);
}

// Returns false when the window closes without a pick or reset, and both outputs then hold their
// cleared values. A pick of "A1" gives true with "A1" and no reset; the reset gives true with an
// empty code and AResetToDefault set. A database error from LoadTagEntries reaches the caller
// before a window is shown.
bool TfrmTagListBase::Execute(const TTagTable& ATable, const std::string& ACode, const std::string& ADesc,
                              std::string& ASelected, bool& AResetToDefault, QWidget* AOwner) {
  ASelected.clear();
  AResetToDefault = false;
  TfrmTagListBase window(ATable, LoadTagEntries(ATable), AOwner);
  window.InitializeCurrentTag(ACode, ADesc);
  if (window.ShowModal() != mrOk) return false;
  AResetToDefault = window.FController.ResetToDefault();
  // The controller still holds the earlier selection after a reset, so the code is emptied here
  // rather than returned.
  ASelected = AResetToDefault ? std::string() : window.FController.SelectedTagCode();
  return true;
}

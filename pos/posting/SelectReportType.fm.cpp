/*
 * Builds one framed card per controller card and keeps the frames in FCards in the same order, so
 * an index means the same card on both sides. Mouse events reach the controller through an event
 * filter and repaint the cards, while typing in the search box runs the controller's search and
 * shows or hides them. Execute wraps the dialog's whole life: it shows a picker modally and reads
 * the chosen data map from its controller before the picker is destroyed.
 */
#include "SelectReportType.fm.h"

#include <ImageResources.h>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const char* CardStyle = "QFrame#card { background: %1; border: 1px solid rgb(229, 229, 229); border-radius: 6px; }";
}

TfrmSelectReportType::TfrmSelectReportType(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Select Report Type");
  setFixedSize(661, 486);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("Select Report Type");
  heading->setStyleSheet("font-size: 14pt; font-weight: bold;");
  layout->addWidget(heading);

  auto* searchRow = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(ImagePixmap("SEARCH", QSize(18, 18)));
  FSearch = new QLineEdit;
  FSearch->setPlaceholderText("Search Report Type...");
  searchRow->addWidget(icon);
  searchRow->addWidget(FSearch, 1);
  layout->addLayout(searchRow);
  layout->addWidget(new QLabel("Available Report Type"));

  FScroll = new QScrollArea;
  FScroll->setWidgetResizable(true);
  auto* list = new QWidget;
  auto* cards = new QVBoxLayout(list);
  cards->setSpacing(8);
  for (std::size_t i = 0; i < FController.Cards().size(); ++i) {
    auto* card = new QFrame;
    card->setObjectName("card");
    card->setFixedHeight(52);
    card->setCursor(Qt::PointingHandCursor);
    // The filter finds the card's position through this property. The caption gets the same number
    // and the same filter below, because the mouse is often over the label and not over the frame
    // around it.
    card->setProperty("cardIndex", int(i));
    auto* caption = new QLabel(QString::fromStdString(FController.Cards()[i].Caption));
    caption->setStyleSheet("font-family: 'Segoe UI Semibold'; font-size: 10pt; border: none;");
    caption->setProperty("cardIndex", int(i));
    auto* inner = new QHBoxLayout(card);
    inner->setContentsMargins(16, 0, 16, 0);
    inner->addWidget(caption);
    card->installEventFilter(this);
    caption->installEventFilter(this);
    cards->addWidget(card);
    FCards.push_back(card);
  }
  cards->addStretch();
  FScroll->setWidget(list);
  layout->addWidget(FScroll, 1);

  // Takes the same stretch as the scroll area in the layout. ShowSearch shows just one of the two,
  // so the message fills the space of the hidden list.
  FNotFound = new QWidget;
  auto* notFound = new QVBoxLayout(FNotFound);
  auto* notFoundIcon = new QLabel;
  notFoundIcon->setPixmap(ImagePixmap("SEARCH_OFF", QSize(48, 48)));
  notFoundIcon->setAlignment(Qt::AlignCenter);
  auto* notFoundText = new QLabel("Report Type Not Found");
  notFoundText->setAlignment(Qt::AlignCenter);
  notFound->addWidget(notFoundIcon);
  notFound->addWidget(notFoundText);
  FNotFound->hide();
  layout->addWidget(FNotFound, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton("Cancel");
  auto* apply = new QPushButton("Apply");
  buttons->addWidget(cancel);
  buttons->addWidget(apply);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(apply, &QPushButton::clicked, this, [this] { ApplyClicked(); });
  connect(FSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    FController.Search(text.toStdString());
    ShowSearch();
  });
  // Nothing is selected yet, so this first pass gives each card its border and a white background.
  Paint();
}

// OK is reached only through ApplyClicked, which needs a selection, so a true result comes with
// the data map of a real card.
bool TfrmSelectReportType::Execute(std::string& dataMap) {
  TfrmSelectReportType picker;
  const bool chosen = picker.ShowModal() == mrOk;
  dataMap = chosen ? picker.FController.SelectedDataMap() : "";
  return chosen;
}

// Widgets without the property yield an invalid QVariant and are passed over. Handled events still
// go on to the base class, so they are observed here and not swallowed.
bool TfrmSelectReportType::eventFilter(QObject* watched, QEvent* event) {
  const QVariant index = watched->property("cardIndex");
  if (index.isValid() && event->type() == QEvent::MouseButtonRelease) ClickCard(index.toInt());
  else if (index.isValid() && event->type() == QEvent::MouseButtonDblClick) DoubleClickCard(index.toInt());
  return TBaseForm::eventFilter(watched, event);
}

void TfrmSelectReportType::ClickCard(int index) {
  FController.Select(index);
  Paint();
}

// Selecting first means that Apply finds a choice and closes the dialog without the warning.
void TfrmSelectReportType::DoubleClickCard(int index) {
  ClickCard(index);
  ApplyClicked();
}

void TfrmSelectReportType::ApplyClicked() {
  if (FController.Apply()) SetModalResult(mrOk);
}

void TfrmSelectReportType::ShowSearch() {
  // Both lists are indexed together, which holds because the cards are created once and a search
  // neither adds, removes nor reorders them.
  for (std::size_t i = 0; i < FCards.size(); ++i) FCards[i]->setVisible(FController.Cards()[i].Visible);
  FScroll->setVisible(!FController.NotFound());
  FNotFound->setVisible(FController.NotFound());
}

void TfrmSelectReportType::Paint() {
  for (std::size_t i = 0; i < FCards.size(); ++i)
    FCards[i]->setStyleSheet(QString(CardStyle).arg(int(i) == FController.Selected() ? "rgb(214, 230, 240)" : "white"));
}

/*
 * Lays out the progress window and turns a count into a text, a percentage and the width of a
 * filler inside a fixed track. TrackWidth is the full scale, and SetProgress and ResetProgress
 * show their state by resizing pnlFiller. The count is used as given, so callers keep current
 * between 0 and total.
 */
#include "ProgressScreen.fm.h"

#include "AppColor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmProgressScreen::TfrmProgressScreen(QWidget* owner) : TBaseForm(owner) {
  // Customised hints with only the title leave out the close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  lblTitle = new QLabel(this);
  lblTitle->setStyleSheet("font-size: 15pt; font-weight: 600;");
  lblSubtitle = new QLabel(this);
  lblSubtitle->setTextFormat(Qt::PlainText);
  lblSubtitle->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  lblProgressCount = new QLabel("0 / 0", this);
  lblProgressPercent = new QLabel("0%", this);
  pnlTrackBackground = new QFrame(this);
  pnlTrackBackground->setFixedSize(TrackWidth, 15);
  pnlTrackBackground->setStyleSheet(QString("background: %1; border-radius: 7px;").arg(ColorText(TAppColor::Border)));
  // A child of the track and in no layout, so its position is relative to the track and its width
  // is free to change.
  pnlFiller = new QFrame(pnlTrackBackground);
  pnlFiller->setGeometry(0, 0, 0, 15);
  pnlFiller->setStyleSheet(QString("background: %1; border-radius: 7px;").arg(ColorText(TAppColor::Primary)));

  auto* counts = new QHBoxLayout;
  counts->addWidget(lblProgressCount);
  counts->addStretch();
  counts->addWidget(lblProgressPercent);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 24);
  layout->addWidget(lblTitle);
  layout->addWidget(lblSubtitle);
  layout->addSpacing(12);
  layout->addLayout(counts);
  layout->addWidget(pnlTrackBackground);
}

void TfrmProgressScreen::SetTitle(const std::string& title) {
  lblTitle->setText(QString::fromStdString(title));
  setWindowTitle(lblTitle->text());
}

void TfrmProgressScreen::SetSubtitle(const std::string& subtitle) { lblSubtitle->setText(QString::fromStdString(subtitle)); }

void TfrmProgressScreen::SetProgress(int current, int total) {
  // The cast avoids integer division: 1 of 3 gives 33% and int(128.33) = 128 pixels of 385. A
  // total of 0 counts as finished, with 100% and a full bar.
  const double ratio = total > 0 ? double(current) / total : 1.0;
  lblProgressCount->setText(QString("%1 / %2").arg(current).arg(total));
  lblProgressPercent->setText(QString::number(ratio * 100, 'f', 0) + "%");
  pnlFiller->setFixedWidth(int(ratio * TrackWidth));
}

void TfrmProgressScreen::SetProgress(int current, int total, const std::string& statusText) {
  SetProgress(current, total);
  SetSubtitle(statusText);
}

// SetProgress(0, 0) would not do here, since it shows a full bar. Title and subtitle stay.
void TfrmProgressScreen::ResetProgress() {
  lblProgressCount->clear();
  lblProgressPercent->setText("0%");
  pnlFiller->setFixedWidth(0);
}

/*
 * Builds the shared layout of the counter status dialogs and runs it. Execute fills the labels,
 * waits for the user and then, if asked, calls the virtual PrintStatusReport, through which a
 * subclass can print a different report.
 */
#include "CtrStatusBase.fm.h"

#include <ImageResources.h>
#include <PaymentViewText.h>
#include <PosDialogs.h>
#include <ReportServiceInterface.h>

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

std::string StatusDateText(TDateTime local) {
  const TDate day = DateOf(local);
  char text[32];
  std::snprintf(text, sizeof text, "%02u / %02u / %04d", unsigned(day.day()), unsigned(day.month()), int(day.year()));
  return text;
}

// Subtracting the start of the day leaves the time since midnight, which is then shown on a
// 12-hour clock. Hour 0 gives 12 AM, hour 12 gives 12 PM, and 13:05:09 gives "01:05:09 PM".
std::string StatusTimeText(TDateTime local) {
  const std::chrono::hh_mm_ss clock(local - std::chrono::floor<std::chrono::days>(local));
  const int hour = int(clock.hours().count());
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, int(clock.minutes().count()),
                int(clock.seconds().count()), hour < 12 ? "AM" : "PM");
  return text;
}

// SetStatusTexts is left to the subclass constructors because a virtual call from here would reach
// the base version, not the override.
TfrmCtrStatusBase::TfrmCtrStatusBase(QWidget* owner) : TBaseForm(owner) {
  LoadFormIconResource(this, "SUMMARY");
  auto* layout = new QVBoxLayout(this);
  imgCtrStatus = new QLabel(this);
  imgCtrStatus->setAlignment(Qt::AlignCenter);
  LoadImageResource(imgCtrStatus, "COUNTER");
  layout->addWidget(imgCtrStatus);
  lblCtrStatus = PlainLabel("", this);
  QFont big = lblCtrStatus->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  lblCtrStatus->setFont(big);
  lblCtrStatus->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblCtrStatus);
  FValues = new QGridLayout();
  lblOperatorName = PlainLabel("", this);
  lblCtrDate = PlainLabel("", this);
  lblCtrTime = PlainLabel("", this);
  AddValueRow("Operator", lblOperatorName);
  AddValueRow("Date", lblCtrDate);
  AddValueRow("Time", lblCtrTime);
  layout->addLayout(FValues);
  btnOk = new QPushButton("OK", this);
  btnOk->setDefault(true);
  layout->addWidget(btnOk);
  connect(btnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

void TfrmCtrStatusBase::AddValueRow(const char* caption, QLabel* value) {
  // Reading the row count first places the pair below the rows already added, so the order of
  // calls is the order on screen.
  const int row = FValues->rowCount();
  FValues->addWidget(PlainLabel(caption, this), row, 0);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FValues->addWidget(value, row, 1);
}

void TfrmCtrStatusBase::PrintStatusReport(std::int64_t counterId) { ReportService().PrintOpenCounter(counterId); }

// The balance parameter has no name because the base dialog does not show it.
int TfrmCtrStatusBase::Execute(const std::string& operatorName, Currency, TDateTimeOffset ctrTime,
                               std::int64_t counterId, bool shouldPrint) {
  lblOperatorName->setText(Q(operatorName));
  const TDateTime local = UtcToLocal(ctrTime.Utc);
  lblCtrDate->setText(Q(StatusDateText(local)));
  lblCtrTime->setText(Q(StatusTimeText(local)));
  const int result = ShowModal();
  // Printing waits until the dialog has closed with OK; any other result skips it.
  if (shouldPrint && result == mrOk) {
    try {
      PrintStatusReport(counterId);
    } catch (const std::exception& e) {
      MessageDlg(std::string("Error printing: ") + e.what(), mtError, mbOK);
    }
  }
  return result;
}

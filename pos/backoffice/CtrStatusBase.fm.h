#pragma once

#include <BaseForm.h>
#include <Currency.h>
#include <DateTime.h>

#include <cstdint>
#include <string>

class QGridLayout;
class QLabel;
class QPushButton;

// The base of the counter-opened and counter-closed dialogs: a title, the counter picture, the
// operator, date and time, OK, and after OK the dialog's report printed when asked. Subclasses add
// their rows to Values() and call SetStatusTexts from their constructor.
class TfrmCtrStatusBase : public TBaseForm {
public:
  explicit TfrmCtrStatusBase(QWidget* owner);

  // Shows the operator, the date "dd / mm / yyyy" and the time "hh:nn:ss AM/PM", runs the dialog
  // and, after OK with shouldPrint, prints PrintStatusReport (an error shows "Error printing: <error>"
  // and the result stays OK). Returns the modal result.
  virtual int Execute(const std::string& operatorName, Currency ctrBalance, TDateTimeOffset ctrTime,
                      std::int64_t counterId, bool shouldPrint);

  QLabel* lblCtrStatus = nullptr;
  QLabel* imgCtrStatus = nullptr;
  QLabel* lblOperatorName = nullptr;
  QLabel* lblCtrDate = nullptr;
  QLabel* lblCtrTime = nullptr;
  QPushButton* btnOk = nullptr;

protected:
  virtual void SetStatusTexts() {}
  // The opening receipt of the counter.
  virtual void PrintStatusReport(std::int64_t counterId);
  // The rows of captions and values; the base fills rows 0 to 2.
  QGridLayout* Values() const { return FValues; }
  // A caption and value row added under the others.
  void AddValueRow(const char* caption, QLabel* value);

private:
  QGridLayout* FValues = nullptr;
};

// Local date and time as the status dialogs show them.
std::string StatusDateText(TDateTime local);
std::string StatusTimeText(TDateTime local);

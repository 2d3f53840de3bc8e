#pragma once

#include "CtrStatusBase.fm.h"

// The "Counter Opened" confirmation with the opening balance; prints the opening receipt after OK
// when asked.
class TfrmOpenCtrSuccess : public TfrmCtrStatusBase {
public:
  explicit TfrmOpenCtrSuccess(QWidget* owner);

  // Shows the balance as "RM #,##0.00", then runs the base.
  int Execute(const std::string& operatorName, Currency ctrBalance, TDateTimeOffset ctrTime, std::int64_t counterId,
              bool shouldPrint) override;

  QLabel* lblCtrBalance = nullptr;
  QLabel* lblCtrBalanceAmt = nullptr;

protected:
  void SetStatusTexts() override;
};

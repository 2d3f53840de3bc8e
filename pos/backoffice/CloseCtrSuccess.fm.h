#pragma once

#include "CloseCtrSuccess.Controller.h"
#include "CounterObserver.h"
#include "CtrStatusBase.fm.h"

#include <memory>

class QCheckBox;
class QTimer;

// The "Counter Closed" confirmation: the counter number, Undo with its countdown while the close
// may still be taken back, and the choice to post the session at once when OK is pressed. Prints
// the closing report after OK when asked.
class TfrmCloseCtrSuccess : public TfrmCtrStatusBase {
public:
  // `observer` services run the undo window; `posting` the automatic posting.
  TfrmCloseCtrSuccess(QWidget* owner, TCounterObserverServices observer, TAutoPostServices posting);
  ~TfrmCloseCtrSuccess() override;

  void SetCounter(std::int64_t counterID, const std::string& counterDesc) { FController.SetCounter(counterID, counterDesc); }
  int Execute(const std::string& operatorName, Currency ctrBalance, TDateTimeOffset ctrTime, std::int64_t counterId,
              bool shouldPrint) override;

  // One tick of the undo timer: the countdown and the posted state read again.
  void UndoTimerTick();
  TCloseCtrSuccessController& Controller() { return FController; }

  QLabel* lblCtrID = nullptr;
  QLabel* lblCtrIDNo = nullptr;
  QCheckBox* cbAutoPost = nullptr;
  QPushButton* btnUndo = nullptr;
  QTimer* FUndoTimer = nullptr;  // made on first need

protected:
  void SetStatusTexts() override;
  void PrintStatusReport(std::int64_t counterId) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::unique_ptr<TCounterObserver> FCounterObserver;
  TCloseCtrSuccessController FController;
};

#pragma once

#include "BaseForm.h"

#include <string>

class QLabel;
class QFrame;

// Modal progress window: title, subtitle, "current / total", percentage and a bar. The caller shows
// it modally and closes it with SetModalResult from its completion callback.
class TfrmProgressScreen : public TBaseForm {
public:
  explicit TfrmProgressScreen(QWidget* owner = nullptr);

  void SetTitle(const std::string& title);
  void SetSubtitle(const std::string& subtitle);
  // ratio = current / total, or 1 when total is 0 or less.
  void SetProgress(int current, int total);
  void SetProgress(int current, int total, const std::string& statusText);
  void ResetProgress();

  static constexpr int TrackWidth = 385;

  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* lblProgressCount = nullptr;
  QLabel* lblProgressPercent = nullptr;
  QFrame* pnlTrackBackground = nullptr;
  QFrame* pnlFiller = nullptr;
};

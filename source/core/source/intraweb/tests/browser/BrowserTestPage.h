#pragma once

#include <Framework.DS.h>
#include <Lib.IW.h>
#include <WebForm.h>
#include <WebLayout.h>

#include <memory>

class TIWCheckList;
class TIWRegionCollapse_HTML;
class TIWLabel;

// The page the browser tests drive: every control and helper of the web layer once, with hostile
// text in each place outside text can reach.
class TBrowserTestPage : public TIWAppForm, public ILibAttributed {
public:
  explicit TBrowserTestPage(TWebComponent* owner);
  TLibAttributes LibAttributes() const override;

  // Text that would run script if it escaped from any literal or attribute it is written into.
  static const char* const Hostile;

private:
  void Build();

  TIWLayoutMgrHTML FLayout;
  std::unique_ptr<Framework::IDS> FDocument;
  TIWLabel* FOut = nullptr;
  TIWCheckList* FList = nullptr;
  TIWRegionCollapse_HTML* FPanel = nullptr;
  int FRuns = 0;
  int FSwalRuns = 0;
  std::string FSwalParams;
};

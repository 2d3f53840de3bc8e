#pragma once

#include "Frame.Base.IW.h"

#include <string>
#include <vector>

// A Bootstrap tab strip: each tab is a region (or a frame's region) shown in the tab content, and
// a button on the strip switching to it. Tabs are only added; the first is the active one until
// the user picks another. The strip tells the server which tab the user picked, so a render after
// a change in the page (which replaces the strip and its panes) keeps that tab open. The template
// (default "IWfrmNavTabs.html") places rgNavTabs and rgTabContent.
class TIWfrmNavTabs : public TIWFrameBase {
public:
  struct TTab {
    std::string Title;
    TIWRegion* Region = nullptr;
  };

  // `aOwner` must be a web page (EIWAssertion otherwise).
  explicit TIWfrmNavTabs(TWebComponent* aOwner);
  // A new strip owned by the page and placed on `aParent`.
  static TIWfrmNavTabs& New(TIWAppForm& aOwner, TWebControl* aParent);

  // The frame's region "IWFrameRegion" becomes a tab. A null frame adds nothing; a frame without
  // that region is an EIWAssertion.
  TIWfrmNavTabs& Add(const std::string& aTitle, TFrame* aFrame);
  TIWfrmNavTabs& Add(const std::string& aTitle, TIWRegion& aRegion);

  const std::vector<TTab>& Tabs() const { return FTabs; }
  std::size_t ActiveTab() const { return FActive; }
  // The id of a tab's button: its title without blanks, so two tabs of one title share it.
  static std::string TabButtonId(const std::string& aTitle);

protected:
  void BeforeRender() override;

private:
  void RenderTabButtons(TIWHTMLTag& tag) const;
  // The user picked a tab: "index" names it.
  void TabShown(const TIWParams& params);

  std::vector<TTab> FTabs;
  std::size_t FActive = 0;
  TIWRegion& rgNavTabs;
  TIWRegion& rgTabContent;
};

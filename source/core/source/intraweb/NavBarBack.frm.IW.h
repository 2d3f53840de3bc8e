#pragma once

#include "Frame.Base.IW.h"

#include <memory>
#include <string>

class TIWLink;

// A navigation bar with a back link and a title at the top of a page. The back link closes the
// page through the session's form controller. The bar takes over the page's layout: it writes
// its own region (laid out by the template "navbarback.html", which places lkBack and lbTitle)
// first and then the page as its former layout manager would.
class TIWfrmNavBarBack : public TIWFrameBase {
public:
  // `aOwner` must be a web page (EIWAssertion otherwise).
  explicit TIWfrmNavBarBack(TWebComponent* aOwner);
  ~TIWfrmNavBarBack() override;
  // A new bar owned by `aOwner` and placed on `aParent`, which must be a web page (EIWAssertion).
  static TIWfrmNavBarBack& New(TIWAppForm& aOwner, TWebControl* aParent);

  TIWfrmNavBarBack& SetTitle(const std::string& aTitle);
  // Answers the template tags of "navbarback.html" that name none of the bar's controls.
  TIWfrmNavBarBack& SetOnUnknownTag(TIWUnknownTagEvent aEvent);

private:
  class TPageLayout;

  void BackClick();

  TIWLabel& lbTitle;
  TIWLink& lkBack;
  std::unique_ptr<TPageLayout> FPageLayout;
};

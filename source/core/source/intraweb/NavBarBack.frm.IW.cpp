/*
 * Puts a back link and a title ahead of whatever a page renders. New places the bar on the page
 * and swaps the page's layout manager for a TPageLayout that remembers the former one. At render
 * time that layout writes the bar and passes the other controls on. A click on the link runs
 * BackClick, which looks up the page and the controller at that moment.
 */
#include "NavBarBack.frm.IW.h"

#include "Common.IW.h"
#include "Form.Controller.IW.h"
#include "IWLink.h"

#include <algorithm>

class TIWfrmNavBarBack::TPageLayout : public ILayoutManager {
public:
  TPageLayout(TIWRegion& bar, ILayoutManager* former) : FBar(bar), FFormer(former) {}

  std::string Render(const std::function<std::string(const std::string&)>& renderControl,
                     const std::vector<TIWCustomControl*>& controls) override {
    std::vector<TIWCustomControl*> rest;
    // The bar's region is written separately below, so it is dropped here to keep it from
    // appearing twice.
    std::copy_if(controls.begin(), controls.end(), std::back_inserter(rest), [this](auto* c) { return c != &FBar; });
    return FBar.RenderHTML() + (FFormer ? FFormer->Render(renderControl, rest) : RenderControlsInOrder(rest));
  }

private:
  TIWRegion& FBar;
  // Not owned; null when the page had no layout manager, and the controls are then written in
  // order.
  ILayoutManager* FFormer;
};

TIWfrmNavBarBack::TIWfrmNavBarBack(TWebComponent* aOwner)
    : TIWFrameBase(aOwner, "frmNavBarBack", "rg"),
      lbTitle(MakeControl<TIWLabel>("lbTitle")),
      lkBack(MakeControl<TIWLink>("lkBack")) {
  lkBack.Css = "btn btn-navbar";
  lkBack.RawText = true;
  lkBack.Caption = "<i class=\"fa-solid fa-arrow-left\"></i>";
  lkBack.OnAsyncClick = [this](TIWCustomControl&, const TIWParams&) { BackClick(); };
  SetTemplate("navbarback.html");
}

// Defined here because unique_ptr needs the complete TPageLayout to delete it, and the header only
// declares that class.
TIWfrmNavBarBack::~TIWfrmNavBarBack() = default;

TIWfrmNavBarBack& TIWfrmNavBarBack::New(TIWAppForm& aOwner, TWebControl* aParent) {
  auto* page = dynamic_cast<TIWAppForm*>(aParent);
  IWAssert(page != nullptr, "NavBarBack.frm.IW", "the navigation bar must be placed on a web page");
  auto& bar = aOwner.Make<TIWfrmNavBarBack>(&aOwner);
  bar.PlaceIn(page);
  // The former manager must be read before the next line overwrites it. The bar owns the new
  // layout and the page gets a bare pointer, so the bar has to live as long as the page renders.
  bar.FPageLayout = std::make_unique<TPageLayout>(bar.FrameRegion(), page->LayoutMgr);
  page->LayoutMgr = bar.FPageLayout.get();
  return bar;
}

TIWfrmNavBarBack& TIWfrmNavBarBack::SetTitle(const std::string& aTitle) {
  lbTitle.Caption = aTitle;
  return *this;
}

TIWfrmNavBarBack& TIWfrmNavBarBack::SetOnUnknownTag(TIWUnknownTagEvent aEvent) {
  OnUnknownTag = std::move(aEvent);
  return *this;
}

void TIWfrmNavBarBack::BackClick() {
  auto* page = dynamic_cast<TIWAppForm*>(Parent());
  IWAssert(page != nullptr, "NavBarBack.frm.IW", "the navigation bar is not on a web page");
  // Calling an empty std::function would throw, so an unset hook becomes null and ends in the same
  // assertion as a missing controller.
  TIWFormController* controller = CurrentFormController ? CurrentFormController() : nullptr;
  IWAssert(controller != nullptr, "NavBarBack.frm.IW", "the session has no form controller");
  controller->CloseForm(*page);
}

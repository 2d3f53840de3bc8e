#include "NavTabs.frm.IW.h"

#include "Common.IW.h"

#include <WebCss.h>

#include <algorithm>

TIWfrmNavTabs::TIWfrmNavTabs(TWebComponent* aOwner)
    : TIWFrameBase(aOwner, "frmNavTabs"),
      rgNavTabs(MakeControl<TIWRegion>("rgNavTabs")),
      rgTabContent(MakeControl<TIWRegion>("rgTabContent")) {
  rgNavTabs.Css = "nav nav-tabs mb-2";
  rgNavTabs.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderTabButtons(tag); };
  rgTabContent.Css = "tab-content";
  SetTemplate("IWfrmNavTabs.html");
}

TIWfrmNavTabs& TIWfrmNavTabs::New(TIWAppForm& aOwner, TWebControl* aParent) {
  auto& tabs = aOwner.Make<TIWfrmNavTabs>(&aOwner);
  tabs.PlaceIn(aParent);
  return tabs;
}

TIWfrmNavTabs& TIWfrmNavTabs::Add(const std::string& aTitle, TFrame* aFrame) {
  if (!aFrame) return *this;
  auto* frame = dynamic_cast<TIWFrameBase*>(aFrame);
  auto* region = frame ? dynamic_cast<TIWRegion*>(frame->FindComponent("IWFrameRegion")) : nullptr;
  IWAssert(region != nullptr, "NavTabs.frm.IW", "the frame has no region IWFrameRegion");
  frame->PlaceIn(&rgTabContent);
  return Add(aTitle, *region);
}

TIWfrmNavTabs& TIWfrmNavTabs::Add(const std::string& aTitle, TIWRegion& aRegion) {
  aRegion.SetParent(&rgTabContent);
  aRegion.Css = "tab-pane fade";
  FTabs.push_back({aTitle, &aRegion});
  return *this;
}

std::string TIWfrmNavTabs::TabButtonId(const std::string& aTitle) {
  std::string id = aTitle;
  id.erase(std::remove(id.begin(), id.end(), ' '), id.end());
  return id;
}

void TIWfrmNavTabs::BeforeRender() {
  if (!FTabs.empty()) FTabs.front().Region->Css = AddCss(AddCss(FTabs.front().Region->Css, "show"), "active");
}

void TIWfrmNavTabs::RenderTabButtons(TIWHTMLTag& tag) const {
  tag.AddStringParam("role", "tablist");
  for (std::size_t i = 0; i < FTabs.size(); ++i) {
    TIWHTMLTag& button = tag.AddTag("button");
    button.AddStringParam("class", i == 0 ? "nav-link active" : "nav-link");
    button.AddStringParam("type", "button");
    button.AddStringParam("data-bs-toggle", "tab");
    button.AddStringParam("data-bs-target", "#" + FTabs[i].Region->HTMLName());
    button.AddStringParam("id", TabButtonId(FTabs[i].Title));
    button.AddText(FTabs[i].Title);
  }
}

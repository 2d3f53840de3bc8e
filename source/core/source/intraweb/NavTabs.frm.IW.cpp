/*
 * Renders a list of regions as tabs whose state lives on the server. Add moves a region under
 * rgTabContent and appends it to FTabs; its position there is the index shared by button, callback
 * and FActive. BeforeRender marks the active pane and RenderTabButtons the active button, both
 * from FActive. A click sends its index to TabShown, which stores it for the next render.
 */
#include "NavTabs.frm.IW.h"

#include "Common.IW.h"

#include <WebCss.h>
#include <WebEscape.h>

#include <algorithm>

TIWfrmNavTabs::TIWfrmNavTabs(TWebComponent* aOwner)
    : TIWFrameBase(aOwner, "frmNavTabs"),
      rgNavTabs(MakeControl<TIWRegion>("rgNavTabs")),
      rgTabContent(MakeControl<TIWRegion>("rgTabContent")) {
  rgNavTabs.Css = "nav nav-tabs mb-2";
  rgNavTabs.OnHTMLTag = [this](TIWHTMLTag& tag) { RenderTabButtons(tag); };
  rgTabContent.Css = "tab-content";
  // The callback name must stay equal to the one RenderTabButtons writes into each onclick, or
  // picks no longer reach TabShown.
  Form().RegisterCallBack(Name + ".TabShown", [this](const TIWParams& params) { TabShown(params); });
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
  // Also fails for a frame that is not a TIWFrameBase, since region is null then too.
  IWAssert(region != nullptr, "NavTabs.frm.IW", "the frame has no region IWFrameRegion");
  frame->PlaceIn(&rgTabContent);
  return Add(aTitle, *region);
}

TIWfrmNavTabs& TIWfrmNavTabs::Add(const std::string& aTitle, TIWRegion& aRegion) {
  aRegion.SetParent(&rgTabContent);
  // Replaces any classes the region had; BeforeRender adds "show" and "active" to the pane of the
  // active tab.
  aRegion.Css = "tab-pane fade";
  FTabs.push_back({aTitle, &aRegion});
  return *this;
}

std::string TIWfrmNavTabs::TabButtonId(const std::string& aTitle) {
  std::string id = aTitle;
  id.erase(std::remove(id.begin(), id.end(), ' '), id.end());
  return id;
}

void TIWfrmNavTabs::TabShown(const TIWParams& params) {
  const std::string text = params.Value("index");
  // The index comes from the browser. At most four digits keep stoul from throwing: "12" passes,
  // while "", "-1" and "12345" leave the active tab as it is.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return;
  const std::size_t index = std::stoul(text);
  // An index past the end is ignored, and as tabs are never removed, a stored index stays valid.
  if (index < FTabs.size()) FActive = index;
}

void TIWfrmNavTabs::BeforeRender() {
  for (std::size_t i = 0; i < FTabs.size(); ++i) {
    std::string& css = FTabs[i].Region->Css;
    // Both classes are set or cleared on every pane, so the previously active one loses them: with
    // FActive 1, pane 1 gains them and pane 0 drops them.
    css = ToggleCss(ToggleCss(css, "show", i == FActive), "active", i == FActive);
  }
}

void TIWfrmNavTabs::RenderTabButtons(TIWHTMLTag& tag) const {
  tag.AddStringParam("role", "tablist");
  for (std::size_t i = 0; i < FTabs.size(); ++i) {
    TIWHTMLTag& button = tag.AddTag("button");
    button.AddStringParam("class", i == FActive ? "nav-link active" : "nav-link");
    button.AddStringParam("type", "button");
    button.AddStringParam("data-bs-toggle", "tab");
    button.AddStringParam("data-bs-target", "#" + FTabs[i].Region->HTMLName());
    button.AddStringParam("id", TabButtonId(FTabs[i].Title));
    // The second button sends "index=1", the position that TabShown checks against FTabs.
    button.AddStringParam("onclick", "ajaxCall(" + ScriptString(Name + ".TabShown") + ", \"index=" + std::to_string(i) + "\", true);");
    button.AddText(FTabs[i].Title);
  }
}

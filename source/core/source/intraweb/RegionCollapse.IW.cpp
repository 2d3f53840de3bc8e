/*
 * Opens and shuts a region through Bootstrap classes in its Css. The base class keeps the flag and
 * the class in step, and AsyncShow also plays the change in the open page. The two derived kinds
 * each own a layout manager and lend the region a bare pointer to it, so they must outlive the
 * region's renders.
 */
#include "RegionCollapse.IW.h"

#include <WebCss.h>
#include <WebEscape.h>

TIWCustomRegionCollapse::TIWCustomRegionCollapse(TIWAppForm& aOwner, TIWRegion& aRegion)
    : TWebComponent(&aOwner), FForm(aOwner), FRegion(aRegion) {
  // In Bootstrap "collapse" without "show" is hidden, which matches FVisible starting as false.
  FRegion.Css = AddCss(FRegion.Css, "collapse");
}

void TIWCustomRegionCollapse::Show(bool aValue) {
  FVisible = aValue;
  FRegion.Css = ToggleCss(FRegion.Css, "show", aValue);
}

void TIWCustomRegionCollapse::AsyncShow(bool aValue) {
  // Comes first so that the markup rendered below already carries the new state.
  Show(aValue);
  FForm.ExecuteJS("$(" + ScriptString("#" + FRegion.HTMLName()) + ").collapse(" + ScriptString(aValue ? "show" : "hide") +
                  ");");
  // The script folds the region as it stands; replacing it would cut the animation short.
  FForm.NoteRendered(FRegion, FRegion.RenderElement());
}

TIWRegionCollapse::TIWRegionCollapse(TIWAppForm& aOwner, TIWRegion& aRegion)
    : TIWCustomRegionCollapse(aOwner, aRegion), FProcessor(std::make_unique<TIWTemplateProcessorHTML>()) {
  // The name is read once, so renaming the region later does not change the template.
  FProcessor->Template = aRegion.Name + ".html";
  aRegion.LayoutMgr = FProcessor.get();
}

TIWRegionCollapse& TIWRegionCollapse::SetTemplates(const std::string& aFileName) {
  FProcessor->Template = aFileName;
  return *this;
}

TIWRegionCollapse& TIWRegionCollapse::SetOnUnknownTag(TIWUnknownTagEvent aEvent) {
  FProcessor->OnUnknownTag = std::move(aEvent);
  return *this;
}

TIWRegionCollapse& TIWRegionCollapse::Show(bool aValue) {
  // The qualification is needed: this Show hides the base one, and a plain call would recurse
  // endlessly.
  TIWCustomRegionCollapse::Show(aValue);
  return *this;
}

TIWRegionCollapse_HTML::TIWRegionCollapse_HTML(TIWAppForm& aOwner, TIWRegion& aRegion)
    : TIWCustomRegionCollapse(aOwner, aRegion), FProcessorHTML(std::make_unique<TIWLayoutMgrHTML>()) {
  aRegion.LayoutMgr = FProcessorHTML.get();
}

TIWRegionCollapse_HTML& TIWRegionCollapse_HTML::SetHTML(const std::vector<std::string>& aHTML) {
  // Replaces the whole HTML; earlier lines are not kept.
  FProcessorHTML->HTML = aHTML;
  return *this;
}

TIWRegionCollapse_HTML& TIWRegionCollapse_HTML::SetOnUnknownTag(TIWUnknownTagEvent aEvent) {
  FProcessorHTML->OnUnknownTag = std::move(aEvent);
  return *this;
}

TIWRegionCollapse_HTML& TIWRegionCollapse_HTML::Show(bool aValue) {
  TIWCustomRegionCollapse::Show(aValue);
  return *this;
}

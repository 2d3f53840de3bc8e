#pragma once

#include <WebLayout.h>
#include <WebStdControls.h>

#include <memory>
#include <string>
#include <vector>

// A region that folds open and shut with Bootstrap's collapse. Owned by the page.
class TIWCustomRegionCollapse : public TWebComponent {
public:
  TIWCustomRegionCollapse(TIWAppForm& aOwner, TIWRegion& aRegion);

  bool Visible() const { return FVisible; }
  // Open (true) or shut on the next full render of the page. The kinds below hide it with one
  // that returns them, for chaining.
  void Show(bool aValue);
  // Show, and folds the region in the open page with Bootstrap's animation.
  void AsyncShow(bool aValue);

protected:
  TIWAppForm& FForm;
  TIWRegion& FRegion;

private:
  bool FVisible = false;
};

// A collapsible region laid out by an HTML template file, by default "<region name>.html" in the
// host's template folder.
class TIWRegionCollapse : public TIWCustomRegionCollapse {
public:
  TIWRegionCollapse(TIWAppForm& aOwner, TIWRegion& aRegion);

  TIWRegionCollapse& SetTemplates(const std::string& aFileName);
  TIWRegionCollapse& SetOnUnknownTag(TIWUnknownTagEvent aEvent);
  TIWRegionCollapse& Show(bool aValue);
  const std::string& TemplateName() const { return FProcessor->Template; }

private:
  std::unique_ptr<TIWTemplateProcessorHTML> FProcessor;
};

// A collapsible region laid out by HTML the program sets.
class TIWRegionCollapse_HTML : public TIWCustomRegionCollapse {
public:
  TIWRegionCollapse_HTML(TIWAppForm& aOwner, TIWRegion& aRegion);

  TIWRegionCollapse_HTML& SetHTML(const std::vector<std::string>& aHTML);
  TIWRegionCollapse_HTML& SetOnUnknownTag(TIWUnknownTagEvent aEvent);
  TIWRegionCollapse_HTML& Show(bool aValue);

private:
  std::unique_ptr<TIWLayoutMgrHTML> FProcessorHTML;
};

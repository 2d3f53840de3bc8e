/*
 * Gives a frame its own name space and region on a page, and renders that region from a template.
 * The constructor settles the name first, since the ids of all later controls are built from it.
 * On rendering, the region calls TLayout, which runs the frame's hook and then the template
 * processor, falling back on the frame for tags the processor does not know.
 */
#include "Frame.Base.IW.h"

#include "Common.IW.h"

#include <WebEscape.h>

namespace {

TIWAppForm& PageOf(TWebComponent* owner, const char* unit) {
  auto* form = dynamic_cast<TIWAppForm*>(owner);
  IWAssert(form != nullptr, unit, "the owner of a frame must be a web page");
  return *form;
}

}  // namespace

class TIWFrameBase::TLayout : public ILayoutManager {
public:
  explicit TLayout(TIWFrameBase& frame) : FFrame(frame) {}

  TIWTemplateProcessorHTML Processor;

  std::string Render(const std::function<std::string(const std::string&)>& renderControl,
                     const std::vector<TIWCustomControl*>& controls) override {
    // Runs first, so changes the hook makes to controls still reach this markup.
    FFrame.BeforeRender();
    Processor.OnUnknownTag = [this](const std::string& tag) {
      // The frame's own controls come before the OnUnknownTag handler; with neither, the tag
      // becomes empty text.
      if (TIWCustomControl* control = FFrame.FindComponent(tag)) return control->RenderHTML();
      return FFrame.OnUnknownTag ? FFrame.OnUnknownTag(tag) : std::string();
    };
    return Processor.Render(renderControl, controls);
  }

private:
  TIWFrameBase& FFrame;
};

TIWFrameBase::TIWFrameBase(TWebComponent* aOwner, const std::string& aBaseName, const std::string& aRegionName)
    : TFrame(aOwner), FForm(PageOf(aOwner, "Frame.Base.IW")), FLayout(std::make_unique<TLayout>(*this)) {
  Name = aBaseName;
  // The region's id stands for the whole name. With base "Docs" and "Docs_IWFrameRegion" taken,
  // "Docs2" is tried next, then "Docs3".
  for (int n = 2; FForm.FindControl(Name + "_" + aRegionName); ++n) Name = aBaseName + std::to_string(n);
  FRegion = &FForm.Make<TIWRegion>(FForm, Name + "_" + aRegionName);
  SetParent(&FForm);
}

TIWFrameBase::~TIWFrameBase() = default;

TIWCustomControl* TIWFrameBase::FindComponent(const std::string& aShortName) const {
  TIWCustomControl* control = FForm.FindControl(Name + "_" + aShortName);
  // The prefix alone is not proof: "A_B_x" may be control "B_x" of frame "A" or "x" of frame
  // "A_B". The parent decides.
  return control && (control == FRegion || control->Parent() == FRegion) ? control : nullptr;
}

void TIWFrameBase::PlaceIn(TWebControl* aParent) {
  SetParent(aParent);
  FRegion->SetParent(aParent);
}

void TIWFrameBase::SetTemplate(const std::string& aFileName) {
  FLayout->Processor.Template = aFileName;
  // The region gets a plain pointer; the frame keeps ownership of the layout.
  FRegion->LayoutMgr = FLayout.get();
}

std::string IconCaptionHTML(const std::string& aWebFontClass, const std::string& aCaption) {
  return "<i class=\"" + HtmlAttribute(aWebFontClass) + "\"></i> " + HtmlText(aCaption);
}

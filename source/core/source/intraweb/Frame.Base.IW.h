#pragma once

#include <WebLayout.h>
#include <WebStdControls.h>

#include <memory>
#include <string>

// Base of the frames pages put into their regions. A frame's controls are made on its page under
// the frame's name and "_" (so two frames on one page never share an id), all on the frame's own
// region, which an HTML template file lays out. The template names the controls by their short
// names ("{%btnUpload%}"); tags naming no control go to OnUnknownTag.
class TIWFrameBase : public TFrame {
public:
  // `aOwner` must be a web page (EIWAssertion otherwise); the page owns the frame through
  // TIWAppForm::Make. The frame is named `aBaseName`, or `aBaseName` and a number when the page
  // has a frame of that name already. The region is made under `aRegionName`.
  TIWFrameBase(TWebComponent* aOwner, const std::string& aBaseName, const std::string& aRegionName = "IWFrameRegion");
  ~TIWFrameBase() override;

  TIWAppForm& Form() const { return FForm; }
  TIWRegion& FrameRegion() const { return *FRegion; }
  // The frame's control of that short name, or null.
  TIWCustomControl* FindComponent(const std::string& aShortName) const;
  // Places the frame's region on a page or region.
  void PlaceIn(TWebControl* aParent);

protected:
  template <class T>
  T& MakeControl(const std::string& aShortName) {
    T& control = FForm.Make<T>(FForm, Name + "_" + aShortName);
    control.SetParent(FRegion);
    return control;
  }
  // Lays the region out by the template file of that name from the host's template folder.
  void SetTemplate(const std::string& aFileName);
  // Runs before the region's markup is made, on every render.
  virtual void BeforeRender() {}

  TIWUnknownTagEvent OnUnknownTag;

private:
  class TLayout;

  TIWAppForm& FForm;
  TIWRegion* FRegion = nullptr;
  std::unique_ptr<TLayout> FLayout;
};

// A button's content: the web-font icon and the caption as text.
std::string IconCaptionHTML(const std::string& aWebFontClass, const std::string& aCaption);

#pragma once

#include "WebForm.h"
#include "WebHTMLTag.h"
#include "WebParams.h"

#include <functional>
#include <memory>
#include <string>

class TIWCustomControl;

// An asynchronous event of a control: the control and the parameters the browser sent.
using TIWAsyncEvent = std::function<void(TIWCustomControl& sender, const TIWParams& params)>;
// Called with the control's element before it is written, to change it.
using TIWHTMLTagEvent = std::function<void(TIWHTMLTag& tag)>;

// Base of the controls placed on a page. A control is made by its page (TIWAppForm::Make) with a
// name unique on the page, which is also its HTML id; it lies on the page until SetParent places
// it on a region.
class TIWCustomControl : public TWebControl {
public:
  TIWCustomControl(TIWAppForm& form, std::string name);

  TIWAppForm& Form() const { return FForm; }
  const std::string& HTMLName() const { return Name; }

  std::string Css;
  bool Visible = true;
  bool Enabled = true;
  // The page is locked (no clicks) while the control's event is on its way.
  bool LockOnAsyncEvents = false;
  // Written by another control's render (inside its element), so layouts leave it out.
  bool EmbeddedInOther = false;

  TIWHTMLTagEvent OnHTMLTag;
  TIWAsyncEvent OnAsyncClick;
  TIWAsyncEvent OnAsyncChange;
  TIWAsyncEvent OnAsyncKeyPress;

  // Shown: visible, without the class "d-none", and on a region that is shown.
  bool Shown() const;
  // The element with the render event applied, as HTML text (RenderElement), between two
  // comments naming the control, by which a later answer replaces it in the open page.
  std::string RenderHTML();
  // The element with the render event applied, as HTML text.
  std::string RenderElement();

  // Takes over what the browser sent with an event of the control ("value", "checked") before
  // the event's handler runs.
  virtual void TakeBrowserValue(const TIWParams& params) {}

protected:
  // The element of the control, its id, class and event attributes already set by RenderHTML.
  virtual std::unique_ptr<TIWHTMLTag> RenderTag() = 0;
  // The script expression whose value a change event sends as "value".
  virtual std::string ChangeValueScript() const { return "this.value"; }

private:
  void AddEventAttributes(TIWHTMLTag& tag) const;

  TIWAppForm& FForm;
};

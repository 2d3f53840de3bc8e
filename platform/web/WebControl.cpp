/*
 * Turns a page control into HTML: the derived class supplies the tag, and the base adds id, class,
 * state and event calls.
 */
#include "WebControl.h"

#include "WebCss.h"
#include "WebEscape.h"

TIWCustomControl::TIWCustomControl(TIWAppForm& form, std::string name) : TWebControl(&form), FForm(form) {
  Name = std::move(name);
  SetParent(&form);
  // The derived part is not built yet, so the page must not render the control from here.
  form.AddControl(*this);
}

bool TIWCustomControl::Shown() const {
  if (!Visible || ContainsCss(Css, "d-none")) return false;
  // The cast gives null for the page itself, which ends the walk up through the regions.
  const auto* region = dynamic_cast<const TIWCustomControl*>(Parent());
  return !region || region->Shown();
}

std::string TIWCustomControl::RenderHTML() {
  std::string element = RenderElement();
  FForm.NoteRendered(*this, element);
  return "<!--kassora:" + HTMLName() + "-->" + element + "<!--/kassora:" + HTMLName() + "-->";
}

std::string TIWCustomControl::RenderElement() {
  std::unique_ptr<TIWHTMLTag> tag = RenderTag();
  tag->AddStringParam("id", HTMLName());
  if (!Css.empty()) tag->AddStringParam("class", Css);
  if (!Visible) tag->AddBoolParam("hidden");
  if (!Enabled) tag->AddBoolParam("disabled");
  AddEventAttributes(*tag);
  // Runs last, so the handler sees the finished attributes and can still change them.
  if (OnHTMLTag) OnHTMLTag(*tag);
  return tag->Render();
}

void TIWCustomControl::AddEventAttributes(TIWHTMLTag& tag) const {
  const std::string lock = LockOnAsyncEvents ? "true" : "false";
  // The params argument is itself script, evaluated in the browser. A click on a control named
  // btnPay calls ajaxCall with "btnPay.DoOnAsyncClick" and empty parameters; a change sends
  // "value=" plus the encoded value, so an "&" typed by the user cannot split it.
  const auto call = [&](const char* event, const std::string& params) {
    return "ajaxCall(" + ScriptString(HTMLName() + "." + event) + ", " + params + ", true, null, " + lock + ");";
  };
  if (OnAsyncClick) tag.AddStringParam("onclick", call("DoOnAsyncClick", "\"\""));
  if (OnAsyncChange)
    tag.AddStringParam("onchange", call("DoOnAsyncChange", "\"value=\" + encodeURIComponent(" + ChangeValueScript() + ")"));
  if (OnAsyncKeyPress)
    tag.AddStringParam("onkeypress", call("DoOnAsyncKeyPress", "\"key=\" + encodeURIComponent(event.key)"));
}

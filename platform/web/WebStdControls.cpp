/*
 * Turns the standard controls into HTML elements and takes typed or ticked values back from the
 * browser. A RenderTag override builds an element from the control's current fields, without the
 * control's own id or event script. A region fills its element with the finished HTML of its
 * children, so rendering recurses through nested regions. Values come in the other way through
 * TakeBrowserValue, which writes the same fields the next rendering reads.
 */
#include "WebStdControls.h"

#include "WebEscape.h"

#include <Framework.Base64.h>

std::unique_ptr<TIWHTMLTag> TIWButton::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("button");
  tag->AddStringParam("type", "button");
  if (!ContentHTML.empty())
    tag->AddRawHTML(ContentHTML);
  else
    tag->AddText(Caption);
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWLabel::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("span");
  if (RawText)
    tag->AddRawHTML(Caption);
  else
    tag->AddText(Caption);
  return tag;
}

void TIWEdit::TakeBrowserValue(const TIWParams& params) {
  // A missing value leaves the text alone, while one that is present but empty clears it.
  if (params.Has("value")) Text = params.Value("value");
}

std::unique_ptr<TIWHTMLTag> TIWEdit::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("input");
  tag->AddStringParam("type", "text");
  tag->AddStringParam("name", HTMLName());
  tag->AddStringParam("value", Text);
  if (!Placeholder.empty()) tag->AddStringParam("placeholder", Placeholder);
  if (!Editable) tag->AddBoolParam("readonly");
  return tag;
}

void TIWMemo::TakeBrowserValue(const TIWParams& params) {
  if (params.Has("value")) Text = params.Value("value");
}

std::unique_ptr<TIWHTMLTag> TIWMemo::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("textarea");
  tag->AddStringParam("name", HTMLName());
  if (!Editable) tag->AddBoolParam("readonly");
  tag->AddText(Text);
  return tag;
}

void TIWCheckBox::TakeBrowserValue(const TIWParams& params) {
  // Exactly "true" ticks the box and another value, such as "on", clears it; without a value the
  // state stays.
  if (params.Has("value")) Checked = params.Value("value") == "true";
}

std::unique_ptr<TIWHTMLTag> TIWCheckBox::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("span");
  TIWHTMLTag& input = tag->AddTag("input");
  input.AddStringParam("type", InputType());
  // The outer span carries the control's own id, so the input gets a suffixed one, R_INPUT for R,
  // and the label's "for" must repeat it.
  input.AddStringParam("id", HTMLName() + "_INPUT");
  if (Checked) input.AddBoolParam("checked");
  TIWHTMLTag& label = tag->AddTag("label");
  label.AddStringParam("for", HTMLName() + "_INPUT");
  label.AddText(Caption);
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWRadioButton::RenderTag() {
  std::unique_ptr<TIWHTMLTag> tag = TIWCheckBox::RenderTag();
  // Relies on TIWCheckBox::RenderTag adding the input before the label; in the other order the
  // group name would land on the label.
  if (!Group.empty()) tag->Children().front()->AddStringParam("name", Group);
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWImage::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("img");
  // Bytes win over ImageFile when both are set.
  tag->AddStringParam("src", Bytes.empty() ? ImageFile : "data:" + ContentType + ";base64," + Framework::Base64Encode(Bytes));
  tag->AddStringParam("alt", AltText);
  return tag;
}

std::vector<TIWCustomControl*> TIWRegion::ChildControls() const {
  std::vector<TIWCustomControl*> children;
  for (TIWCustomControl* c : Form().Controls())
    if (c->Parent() == this) children.push_back(c);
  return children;
}

std::unique_ptr<TIWHTMLTag> TIWRegion::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("div");
  const std::vector<TIWCustomControl*> children = ChildControls();
  if (LayoutMgr) {
    // The manager asks for controls by name across the whole form, not just among the children,
    // and a name that is not found yields empty HTML.
    tag->AddRawHTML(LayoutMgr->Render(
        [&](const std::string& name) {
          TIWCustomControl* c = Form().FindControl(name);
          return c ? c->RenderHTML() : std::string();
        },
        children));
  } else {
    tag->AddRawHTML(RenderControlsInOrder(children));
  }
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWFileUploader::RenderTag() {
  auto tag = std::make_unique<TIWHTMLTag>("input");
  tag->AddStringParam("type", "file");
  if (Multiple) tag->AddBoolParam("multiple");
  if (!Accept.empty()) tag->AddStringParam("accept", Accept);
  tag->AddStringParam("onchange", "kassoraUpload(" + ScriptString(HTMLName()) + ", this);");
  return tag;
}

std::string RenderControlsInOrder(const std::vector<TIWCustomControl*>& controls) {
  std::string html;
  for (TIWCustomControl* c : controls)
    if (!c->EmbeddedInOther) html += c->RenderHTML();
  return html;
}

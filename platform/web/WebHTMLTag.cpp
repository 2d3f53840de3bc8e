/*
 * Collects an HTML element as a tree and writes it as text. Attributes, contents, followers and
 * wrappers are kept apart, so they may be added in any order. RenderElement writes one element and
 * calls Render for its children, which bring their own followers and wrappers with them. Rendering
 * leaves the tree unchanged and can be repeated.
 */
#include "WebHTMLTag.h"

#include "WebEscape.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

bool IsVoidElement(const std::string& name) {
  static const std::set<std::string> names = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                              "link", "meta", "source", "track", "wbr"};
  // Compared in lower case, so "BR" counts as void just like "br".
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return names.count(lower) > 0;
}

}  // namespace

void TIWHTMLTag::AddStringParam(const std::string& name, const std::string& value) {
  for (TAttribute& a : FAttributes)
    if (a.Name == name) {
      a.Value = value;
      // An attribute first added without a value would otherwise still be written bare, and the
      // new value would not appear.
      a.Bare = false;
      return;
    }
  FAttributes.push_back({name, value, false});
}

void TIWHTMLTag::AddBoolParam(const std::string& name) {
  for (TAttribute& a : FAttributes)
    if (a.Name == name) {
      a.Bare = true;
      return;
    }
  FAttributes.push_back({name, {}, true});
}

void TIWHTMLTag::RemoveParam(const std::string& name) {
  std::erase_if(FAttributes, [&](const TAttribute& a) { return a.Name == name; });
}

// The pointer leads into FAttributes, so adding or removing attributes can make it invalid; use it
// before changing the tag.
const std::string* TIWHTMLTag::Param(const std::string& name) const {
  for (const TAttribute& a : FAttributes)
    if (a.Name == name) return &a.Value;
  return nullptr;
}

void TIWHTMLTag::AddClass(const std::string& cssClass) {
  const std::string* current = Param("class");
  if (!current || current->empty()) return AddStringParam("class", cssClass);
  // Whole names are compared, so "btn" is still added to a list that holds only "btn-large".
  std::istringstream names(*current);
  for (std::string name; names >> name;)
    if (name == cssClass) return;
  // The joined string is complete before the call, so overwriting the value that current points to
  // does no harm.
  AddStringParam("class", *current + " " + cssClass);
}

TIWHTMLTag& TIWHTMLTag::AddTag(std::string tagName) {
  auto tag = std::make_unique<TIWHTMLTag>(std::move(tagName));
  // Refers to the heap object, not the vector entry, so it stays valid when later additions make
  // FContents grow.
  TIWHTMLTag& result = *tag;
  FContents.emplace_back(std::move(tag));
  return result;
}

void TIWHTMLTag::AddText(std::string text) { FContents.emplace_back(TText{std::move(text)}); }

void TIWHTMLTag::AddRawHTML(std::string html) { FContents.emplace_back(TRaw{std::move(html)}); }

std::vector<TIWHTMLTag*> TIWHTMLTag::Children() const {
  std::vector<TIWHTMLTag*> children;
  for (const TContent& c : FContents)
    if (const auto* tag = std::get_if<std::unique_ptr<TIWHTMLTag>>(&c)) children.push_back(tag->get());
  return children;
}

TIWHTMLTag& TIWHTMLTag::AddAfter(std::string tagName) {
  FAfter.push_back(std::make_unique<TIWHTMLTag>(std::move(tagName)));
  return *FAfter.back();
}

TIWHTMLTag& TIWHTMLTag::WrapIn(std::string tagName) {
  FWrappers.push_back(std::make_unique<TIWHTMLTag>(std::move(tagName)));
  return *FWrappers.back();
}

void TIWHTMLTag::RenderElement(std::string& out) const {
  out += '<';
  out += FTagName;
  for (const TAttribute& a : FAttributes) {
    out += ' ';
    out += a.Name;
    if (!a.Bare) {
      out += "=\"";
      out += HtmlAttribute(a.Value);
      out += '"';
    }
  }
  out += '>';
  // A void element has no contents of its own: what was added to it follows it.
  const bool isVoid = IsVoidElement(FTagName);
  for (const TContent& c : FContents) {
    if (const auto* tag = std::get_if<std::unique_ptr<TIWHTMLTag>>(&c))
      out += (*tag)->Render();
    else if (const auto* text = std::get_if<TText>(&c))
      out += HtmlText(text->Value);
    else
      out += std::get<TRaw>(c).Value;
  }
  if (isVoid) return;
  out += "</";
  out += FTagName;
  out += '>';
}

std::string TIWHTMLTag::Render() const {
  std::string out;
  RenderElement(out);
  // Followers are added before the wrapping starts, so wrappers enclose them too: an input
  // followed by a label and wrapped in a span puts both inside the span.
  for (const auto& after : FAfter) out += after->Render();
  for (const auto& wrapper : FWrappers) {
    // The wrapper's own contents come first, then what it wraps.
    std::string inner = out;
    out.clear();
    std::string open;
    wrapper->RenderElement(open);
    const std::string close = "</" + wrapper->FTagName + ">";
    // Takes the wrapper's closing tag off and puts it back after the inner text. For a div holding
    // the text "x", open has 12 characters and close 6, so the first 6, the opening tag and "x",
    // come before inner.
    out = open.substr(0, open.size() - close.size()) + inner + close;
  }
  return out;
}

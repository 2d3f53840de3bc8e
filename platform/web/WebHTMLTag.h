#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One HTML element as a control renders it, before it becomes text. Render events change it:
// attributes and classes, child elements, elements that follow it, and elements wrapped around it.
// Attribute values and text are escaped when the tag is written; raw HTML is written as it
// stands and must come from the program, never from outside.
class TIWHTMLTag {
public:
  explicit TIWHTMLTag(std::string tagName) : FTagName(std::move(tagName)) {}

  const std::string& TagName() const { return FTagName; }

  // Sets an attribute, replacing a value it had; the order of first setting is kept.
  void AddStringParam(const std::string& name, const std::string& value);
  void AddIntegerParam(const std::string& name, long long value) { AddStringParam(name, std::to_string(value)); }
  // An attribute without a value ("checked").
  void AddBoolParam(const std::string& name);
  void RemoveParam(const std::string& name);
  // The attribute's value, or null when the tag has none.
  const std::string* Param(const std::string& name) const;
  // Adds a class to the "class" attribute unless it is there already.
  void AddClass(const std::string& cssClass);

  // A new child element, appended to the contents.
  TIWHTMLTag& AddTag(std::string tagName);
  // Appends text (escaped) or raw HTML to the contents.
  void AddText(std::string text);
  void AddRawHTML(std::string html);
  // The child elements, in order (text and raw HTML left out).
  std::vector<TIWHTMLTag*> Children() const;

  // A new element written right after this one (and after any earlier ones).
  TIWHTMLTag& AddAfter(std::string tagName);
  // A new element around this one (and around earlier wrappers); returns the wrapper.
  TIWHTMLTag& WrapIn(std::string tagName);

  // The element with its contents, followers and wrappers as HTML text.
  std::string Render() const;

private:
  struct TText { std::string Value; };
  struct TRaw { std::string Value; };
  using TContent = std::variant<std::unique_ptr<TIWHTMLTag>, TText, TRaw>;
  struct TAttribute {
    std::string Name;
    std::string Value;
    bool Bare = false;
  };

  void RenderElement(std::string& out) const;

  std::string FTagName;
  std::vector<TAttribute> FAttributes;
  std::vector<TContent> FContents;
  std::vector<std::unique_ptr<TIWHTMLTag>> FAfter;
  std::vector<std::unique_ptr<TIWHTMLTag>> FWrappers;  // innermost first
};

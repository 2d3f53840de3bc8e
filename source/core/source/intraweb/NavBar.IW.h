#pragma once

#include <WebForm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

// The host's navigation bar of a page. Pages use the tag values, the title and the handler of
// template tags the bar does not know; the rest is the host's.
class IIWNavBar {
public:
  virtual ~IIWNavBar() = default;
  // Template tag values; a page adds or updates entries (such as "dataformcss").
  virtual std::map<std::string, std::string>& TagValues() = 0;
  // The bar's markup.
  virtual std::string Render() = 0;
  virtual IIWNavBar& SetTitle(const std::string& title) = 0;
  // Called with a tag name the bar's template does not know; returns the tag's content.
  virtual IIWNavBar& SetUnknownTagHandler(std::function<std::string(const std::string& tag)> handler) = 0;
  // Marks the bar's menu entry of the page as the current one.
  virtual void SetActiveItem(const std::string& id) = 0;
};

// The host's factory of navigation bars, one per process.
class TIWNavBarFactory {
public:
  using TFactory = std::function<std::unique_ptr<IIWNavBar>(TWebComponent* owner, TWebControl* parent)>;

  // EIWAssertion ("NavBar.IW") when a factory is already registered.
  static void Register(TFactory factory);
  static void UnRegister();
  // EIWAssertion ("NavBar.IW") when no factory is registered.
  static std::unique_ptr<IIWNavBar> New(TWebComponent* owner, TWebControl* parent);
};

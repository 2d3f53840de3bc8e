#pragma once

#include <Framework.Decorator.h>

#include <memory>
#include <string>
#include <vector>

// Pages and frames as the registries and the session's page list see them. What a page shows and
// how it renders belongs to its own class; this is the part every page shares.

enum class THelpType { Context, Keyword };

// A named part of a page. The help keyword is how a session finds a page or frame again: the
// registries write the id a page or frame was made under into it.
class TWebComponent : public Framework::IDecoratable {
public:
  // The owner is the component this one belongs to (a page for its frames); it does not own it in
  // the C++ sense: whoever holds the unique_ptr does.
  explicit TWebComponent(TWebComponent* owner = nullptr) : FOwner(owner) {}
  TWebComponent* Owner() const { return FOwner; }

  THelpType HelpType = THelpType::Context;
  std::string HelpKeyword;

private:
  TWebComponent* FOwner;
};

// Something other components are placed on.
class TWebControl : public TWebComponent {
public:
  using TWebComponent::TWebComponent;
  TWebControl* Parent() const { return FParent; }
  void SetParent(TWebControl* parent) { FParent = parent; }

private:
  TWebControl* FParent = nullptr;
};

class TIWAppForm;

// The web session's side of its pages: it owns every page handed to it, shows one as the active
// page and releases pages once the request that closed them has finished with them.
class IWebFormHost {
public:
  virtual ~IWebFormHost() = default;
  // Takes the page over and returns it.
  virtual TIWAppForm& Adopt(std::unique_ptr<TIWAppForm> form) = 0;
  // Makes the page the session's active page.
  virtual void Show(TIWAppForm& form) = 0;
  // The page is closed: the host destroys it when it is safe to do so. The reference must not be
  // used afterwards.
  virtual void Release(TIWAppForm& form) = 0;
};

// A page of the web application.
class TIWAppForm : public TWebControl {
public:
  using TWebControl::TWebControl;
  // Script and style files the page includes, as paths below the web root, in include order.
  std::vector<std::string> ContentFiles;
};

// A part of a page built on its own and placed on a page or another frame.
class TFrame : public TWebControl {
public:
  using TWebControl::TWebControl;
};

#pragma once

#include <Framework.Decorator.h>

#include "WebParams.h"

#include <functional>
#include <map>
#include <stdexcept>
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

  // The component's name; controls use it as their HTML name, unique on their page.
  std::string Name;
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

class TIWApplication;
class TIWCustomControl;

// Lays out a page or region: gives the markup of its controls, which it renders through
// `renderControl` (by HTML name; empty text for a name with no control).
class ILayoutManager {
public:
  virtual ~ILayoutManager() = default;
  virtual std::string Render(const std::function<std::string(const std::string& htmlName)>& renderControl,
                             const std::vector<TIWCustomControl*>& controls) = 0;
};

// A callback the page's script can call by name through ajaxCall; it receives the parameters the
// browser sent, in order.
using TIWCallbackProc = std::function<void(const TIWParams& params)>;

// A callback that must not run: unknown, or an event of a control that is hidden or disabled.
class ECallbackRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A page of the web application. It owns its components (controls and the helpers attached to
// them) and keeps the script it sends to the browser with the answer of the current request.
class TIWAppForm : public TWebControl {
public:
  using TWebControl::TWebControl;
  ~TIWAppForm() override;

  // Script and style files the page includes, as paths below the web root, in include order.
  std::vector<std::string> ContentFiles;
  std::string Title;
  // Lays out the page's own controls; null: they follow one another in creation order.
  ILayoutManager* LayoutMgr = nullptr;

  // The session the page belongs to; set when the session takes the page over.
  TIWApplication* WebApplication() const { return FApplication; }
  void SetWebApplication(TIWApplication* application) { FApplication = application; }

  // Makes a component owned by the page; it lives as long as the page.
  template <class T, class... TArgs>
  T& Make(TArgs&&... args) {
    auto component = std::make_unique<T>(std::forward<TArgs>(args)...);
    T& result = *component;
    FComponents.push_back(std::move(component));
    return result;
  }
  // Takes over a component made elsewhere (a frame from the frame registry); it lives as long as
  // the page.
  template <class T>
  T& Own(std::unique_ptr<T> component) {
    T& result = *component;
    FComponents.push_back(std::move(component));
    return result;
  }

  // The component of that name among those the page made (exact), or null.
  TWebComponent* FindComponent(const std::string& name) const;

  // Controls announce themselves when made; in creation order.
  void AddControl(TIWCustomControl& control);
  const std::vector<TIWCustomControl*>& Controls() const { return FControls; }
  // The control of that HTML name (exact), or null.
  TIWCustomControl* FindControl(const std::string& htmlName) const;

  // Registers (or replaces) a named callback of the page.
  void RegisterCallBack(const std::string& name, TIWCallbackProc proc);
  bool HasCallBack(const std::string& name) const { return FCallbacks.count(name) > 0; }
  // Runs a callback the browser posted: a registered one by name, or the event of a control by
  // "<HTML name>.DoOnAsyncClick", ".DoOnAsyncChange" or ".DoOnAsyncKeyPress". Throws
  // ECallbackRefused for an unknown name and for an event of a control that is hidden (itself or a
  // region it lies on), disabled or has no handler; nothing runs then.
  void DispatchCallback(const std::string& name, const TIWParams& params);

  // Script run in the browser after the current request (in the callback's answer, or once the
  // page has loaded).
  void ExecuteJS(const std::string& script);
  std::vector<std::string> TakePendingScripts();
  // Script written into the page body at every full render.
  void AddBodyScript(const std::string& script) { FBodyScripts.push_back(script); }
  const std::vector<std::string>& BodyScripts() const { return FBodyScripts; }
  // Text a callback hands to the browser function waiting for the answer.
  std::string CallbackResponse;

  // The page's body markup: its controls through the layout manager.
  std::string RenderBody();

  // Records what the open page shows of a control (its element as last rendered).
  void NoteRendered(const TIWCustomControl& control, std::string element);
  // Script that replaces, in the open page, every shown control whose element has changed since
  // it was last rendered (text, classes, state); the records follow.
  std::vector<std::string> TakeChangedControls();

private:
  TIWApplication* FApplication = nullptr;
  std::vector<std::unique_ptr<TWebComponent>> FComponents;
  std::vector<TIWCustomControl*> FControls;
  std::map<std::string, TIWCallbackProc> FCallbacks;
  std::vector<std::string> FPendingScripts;
  std::vector<std::string> FBodyScripts;
  std::map<std::string, std::string> FRendered;
};

// A part of a page built on its own and placed on a page or another frame.
class TFrame : public TWebControl {
public:
  using TWebControl::TWebControl;
};

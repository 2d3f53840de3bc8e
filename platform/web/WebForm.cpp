/*
 * Keeps a page's components, runs the callbacks the browser posts and collects the script for the
 * answer. FComponents owns the objects, while FControls holds plain pointers in the order the
 * controls were added, for lookup and rendering. NoteRendered stores a control's element under its
 * HTML name, and TakeChangedControls later compares a new rendering with that record.
 */
#include "WebForm.h"

#include "WebControl.h"
#include "WebEscape.h"
#include "WebStdControls.h"

TIWAppForm::~TIWAppForm() {
  // Helpers made after a control refer to it, so they go first.
  while (!FComponents.empty()) FComponents.pop_back();
}

TWebComponent* TIWAppForm::FindComponent(const std::string& name) const {
  for (const auto& component : FComponents)
    if (component->Name == name) return component.get();
  return nullptr;
}

void TIWAppForm::AddControl(TIWCustomControl& control) { FControls.push_back(&control); }

TIWCustomControl* TIWAppForm::FindControl(const std::string& htmlName) const {
  for (TIWCustomControl* c : FControls)
    if (c->HTMLName() == htmlName) return c;
  return nullptr;
}

void TIWAppForm::RegisterCallBack(const std::string& name, TIWCallbackProc proc) { FCallbacks[name] = std::move(proc); }

void TIWAppForm::DispatchCallback(const std::string& name, const TIWParams& params) {
  // Registered names are tried first, so one spelled like a control event takes precedence over
  // that event.
  if (const auto it = FCallbacks.find(name); it != FCallbacks.end()) {
    const TIWCallbackProc proc = it->second;  // the callback may register another under its name
    proc(params);
    return;
  }
  // Splitting at the last dot lets an HTML name contain dots itself: "A.B.DoOnAsyncClick" means
  // control "A.B".
  const std::size_t dot = name.rfind('.');
  TIWCustomControl* control = dot == std::string::npos ? nullptr : FindControl(name.substr(0, dot));
  if (!control) throw ECallbackRefused("Unknown callback: " + name);
  const std::string event = name.substr(dot + 1);
  TIWAsyncEvent* handler = event == "DoOnAsyncClick"      ? &control->OnAsyncClick
                           : event == "DoOnAsyncChange"   ? &control->OnAsyncChange
                           : event == "DoOnAsyncKeyPress" ? &control->OnAsyncKeyPress
                                                          : nullptr;
  if (!handler || !*handler) throw ECallbackRefused("Unknown callback: " + name);
  // A control the user cannot see or use cannot have been clicked: hiding or disabling a button
  // is how pages guard what it does.
  if (!control->Shown() || !control->Enabled) throw ECallbackRefused("Control not available: " + control->HTMLName());
  // Comes after every refusal, so a refused event leaves the control's value alone, and before the
  // handler, which may read that value.
  control->TakeBrowserValue(params);
  // A copy, so the running function stays alive if the handler assigns a new one to the control's
  // event.
  const TIWAsyncEvent run = *handler;
  run(*control, params);
}

void TIWAppForm::ExecuteJS(const std::string& script) { FPendingScripts.push_back(script); }

std::vector<std::string> TIWAppForm::TakePendingScripts() {
  std::vector<std::string> scripts;
  // The swap empties the queue, so a script is handed out once.
  scripts.swap(FPendingScripts);
  return scripts;
}

std::string TIWAppForm::RenderBody() {
  std::vector<TIWCustomControl*> own;
  for (TIWCustomControl* c : FControls)
    if (c->Parent() == this) own.push_back(c);
  if (!LayoutMgr) return RenderControlsInOrder(own);
  return LayoutMgr->Render(
      [this](const std::string& htmlName) {
        // Searches all of the page's controls, not just those in own, so a layout can also place
        // one whose parent is not the page.
        TIWCustomControl* c = FindControl(htmlName);
        return c ? c->RenderHTML() : std::string();
      },
      own);
}

void TIWAppForm::NoteRendered(const TIWCustomControl& control, std::string element) {
  FRendered[control.HTMLName()] = std::move(element);
}

std::vector<std::string> TIWAppForm::TakeChangedControls() {
  std::vector<std::string> scripts;
  for (TIWCustomControl* c : FControls) {
    const auto it = FRendered.find(c->HTMLName());
    // Without a record there is no earlier element to compare with, so the control is passed over.
    if (it == FRendered.end()) continue;
    // Copied before rendering, so the comparison still uses the old text if the record changes
    // meanwhile.
    const std::string before = it->second;
    const std::string now = c->RenderElement();
    FRendered[c->HTMLName()] = now;
    if (now != before) scripts.push_back("kassoraReplace(" + ScriptString(c->HTMLName()) + ", " + ScriptString(now) + ");");
  }
  return scripts;
}

/*
 * Keeps one factory for the whole process and makes each bar through it; New needs a Register
 * first, and replacing a factory takes an UnRegister.
 */
#include "NavBar.IW.h"

#include "Common.IW.h"

namespace {
TIWNavBarFactory::TFactory Factory;
}

void TIWNavBarFactory::Register(TFactory factory) {
  IWAssert(!Factory, "NavBar.IW", "a navigation-bar factory is already registered");
  Factory = std::move(factory);
}

void TIWNavBarFactory::UnRegister() { Factory = nullptr; }

std::unique_ptr<IIWNavBar> TIWNavBarFactory::New(TWebComponent* owner, TWebControl* parent) {
  IWAssert(bool(Factory), "NavBar.IW", "no navigation-bar factory is registered");
  return Factory(owner, parent);
}

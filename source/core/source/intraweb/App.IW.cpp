/*
 * Holds the one registered application class and pairs Setup in New with TearDown in the deleter.
 */
#include "App.IW.h"

#include "Common.IW.h"

#include <stdexcept>

namespace {
TIWAppClass RegisteredClass = nullptr;
}

void TIWAppDeleter::operator()(TIWApp* app) const {
  if (!app) return;
  app->TearDown();
  delete app;
}

void TIWAppFactory::Register(TIWAppClass appClass) {
  IWAssert(RegisteredClass == nullptr, "App.IW", "an application class is already registered");
  RegisteredClass = appClass;
}

void TIWAppFactory::UnRegister() { RegisteredClass = nullptr; }

TIWAppPtr TIWAppFactory::New() {
  if (!RegisteredClass) throw std::runtime_error("IWApp class not registered.");
  std::unique_ptr<TIWApp> app = RegisteredClass();
  // If Setup throws, the plain unique_ptr deletes the object without calling TearDown.
  app->Setup();
  return TIWAppPtr(app.release());
}

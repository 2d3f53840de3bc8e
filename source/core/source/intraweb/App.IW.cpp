#include "App.IW.h"

#include "Common.IW.h"

#include <stdexcept>

namespace {
TIWAppClass RegisteredClass = nullptr;
}

void TIWAppDeleter::operator()(TIWApp* app) const {
  if (!app) return;
  // The object is deleted even when its clean-up throws.
  std::unique_ptr<TIWApp> owned(app);
  owned->TearDown();
}

void TIWAppFactory::Register(TIWAppClass appClass) {
  IWAssert(RegisteredClass == nullptr, "App.IW", "an application class is already registered");
  RegisteredClass = appClass;
}

void TIWAppFactory::UnRegister() { RegisteredClass = nullptr; }

TIWAppPtr TIWAppFactory::New() {
  if (!RegisteredClass) throw std::runtime_error("IWApp class not registered.");
  std::unique_ptr<TIWApp> app = RegisteredClass();
  app->Setup();
  return TIWAppPtr(app.release());
}

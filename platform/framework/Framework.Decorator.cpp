/*
 * Keeps decorators in one list guarded by Lock. CheckDecorate copies those whose class name
 * matches exactly, case included, and calls the copies. A decorator removed meanwhile by another
 * thread can therefore still run once.
 */
#include "Framework.Decorator.h"

#include <mutex>
#include <vector>

namespace Framework {
namespace {

struct TRegistration {
  int Number;
  std::string ClassName;
  TDecorator Decorator;
};

std::mutex Lock;
std::vector<TRegistration> Registrations;
int LastNumber = 0;

}  // namespace

int TDecoratorFactoryCatalog::Register(const std::string& className, TDecorator decorator) {
  std::lock_guard lock(Lock);
  // Numbers count up from 1 and are not reused after a removal, so an old number cannot remove a
  // newer entry.
  Registrations.push_back({++LastNumber, className, std::move(decorator)});
  return LastNumber;
}

void TDecoratorFactoryCatalog::UnRegister(int registration) {
  std::lock_guard lock(Lock);
  std::erase_if(Registrations, [&](const TRegistration& r) { return r.Number == registration; });
}

void TDecoratorFactoryCatalog::CheckDecorate(IDecoratable& component, const std::string& className) {
  std::vector<TDecorator> decorators;
  {
    std::lock_guard lock(Lock);
    for (const TRegistration& r : Registrations)
      if (r.ClassName == className) decorators.push_back(r.Decorator);
  }
  // Run outside the lock: a decorator may itself look things up in the catalog.
  for (const TDecorator& decorate : decorators) decorate(component);
}

}  // namespace Framework

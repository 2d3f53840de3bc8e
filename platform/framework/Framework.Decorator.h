#pragma once

#include <functional>
#include <string>

namespace Framework {

// Something decorators may change after it is made (a page, a control). Decorators find out what
// it is with dynamic_cast.
class IDecoratable {
public:
  virtual ~IDecoratable() = default;
};

using TDecorator = std::function<void(IDecoratable&)>;

// The process-wide catalog of decorators by class name ("TIWAppForm"). Plug-ins register theirs
// when loaded and remove them when unloaded; reading and changing it is safe from any thread.
class TDecoratorFactoryCatalog {
public:
  // Adds a decorator under `className` and returns its registration number.
  static int Register(const std::string& className, TDecorator decorator);
  // Removes one registration; an unknown number is ignored.
  static void UnRegister(int registration);
  // Applies every decorator registered for `className` in registration order. A name without
  // decorators is no error. A decorator's exception passes on and stops the rest.
  static void CheckDecorate(IDecoratable& component, const std::string& className);
};

}  // namespace Framework

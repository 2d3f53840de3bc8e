#pragma once

#include <WebForm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes a frame of one class; `owner` may be null.
using TIWFrameClass = std::function<std::unique_ptr<TFrame>(TWebComponent* owner)>;

template <class T>
TIWFrameClass IWFrameClassOf() {
  return [](TWebComponent* owner) { return std::make_unique<T>(owner); };
}

// The process-wide catalog of frame classes by id, as TIWFormFactory is for pages.
class TIWFrameFactory {
public:
  // EIWAssertion ("Frame.Factory.IW") for arrays of unequal length; a duplicate id throws
  // std::invalid_argument, the pairs before it staying.
  static void Register(const std::vector<std::string>& aIDs, const std::vector<TIWFrameClass>& aFrames);
  static void UnRegister(const std::vector<std::string>& aIDs);
  // A new frame placed on `aParent`, its help keyword set to the id. Throws std::runtime_error
  // "Frame class (<id>) not found." for an unknown id.
  static std::unique_ptr<TFrame> New(const std::string& aID, TWebComponent* aOwner, TWebControl* aParent);
  static void ReleaseCatalog();
};

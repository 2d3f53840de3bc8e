/*
 * Keeps the process-wide map from paths to shared content handlers and guards each access with one
 * mutex. Lookups hand out shared pointers, so a handler can be used after the lock is released.
 * THandlersHelper checks the form of a path before passing it on for deletion.
 */
#include "Content.Handlers.IW.h"

#include <stdexcept>

TThreadSafeHandlers& TThreadSafeHandlers::Instance() {
  static TThreadSafeHandlers instance;
  return instance;
}

bool TThreadSafeHandlers::Add(const std::string& aPath, THandler aHandler) {
  std::lock_guard lock(FLock);
  // emplace leaves an existing entry untouched, and its second result tells whether the path was
  // new.
  return FList.emplace(aPath, std::move(aHandler)).second;
}

void TThreadSafeHandlers::Delete(const std::string& aPath) {
  THandler dropped;  // released after the lock, in case the handler's destructor takes long
  std::lock_guard lock(FLock);
  const auto it = FList.find(aPath);
  if (it == FList.end()) return;
  dropped = std::move(it->second);
  FList.erase(it);
}

bool TThreadSafeHandlers::Replace(const std::string& aPath, THandler aHandler,
                                  const std::function<void(const THandler&)>& aBeforeReplace) {
  // Declared before the lock, so it is destroyed after the unlock and the old handler is not
  // released while others wait.
  THandler old;
  std::lock_guard lock(FLock);
  const auto it = FList.find(aPath);
  if (it == FList.end() || it->second == aHandler) return false;
  // The mutex is not recursive, so the callback must not call the registry.
  if (aBeforeReplace) aBeforeReplace(it->second);
  old = std::exchange(it->second, std::move(aHandler));
  return true;
}

TThreadSafeHandlers::THandler TThreadSafeHandlers::Find(const std::string& aPath) const {
  std::lock_guard lock(FLock);
  const auto it = FList.find(aPath);
  return it == FList.end() ? nullptr : it->second;
}

void TThreadSafeHandlers::GetList(TList& aList) const {
  std::lock_guard lock(FLock);
  aList.assign(FList.begin(), FList.end());
}

void THandlersHelper::Delete(const std::string& aPath, const std::string& aDocument) {
  if (aPath.empty() && aDocument.empty()) throw std::invalid_argument("Path and Document cannot both be empty.");
  if (aPath.empty()) {
    TThreadSafeHandlers::Instance().Delete(aDocument);
    return;
  }
  if (aPath.front() != '/') throw std::invalid_argument("Path must start with /");
  if (aPath.size() > 1 && aPath.back() != '/') throw std::invalid_argument("Path must end with /");
  TThreadSafeHandlers::Instance().Delete(aPath + aDocument);
}

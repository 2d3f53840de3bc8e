#pragma once

#include <WebContent.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The content handlers of the process by path (paths compare without regard to letter case).
// Packages add and remove handlers while the server runs, so every operation holds one lock.
// Handlers are shared: a request that found a handler keeps it alive until it is done, even when
// the path is deleted or replaced meanwhile.
class TThreadSafeHandlers {
public:
  using THandler = std::shared_ptr<TContentBase>;
  using TList = std::vector<std::pair<std::string, THandler>>;

  static TThreadSafeHandlers& Instance();

  // Adds the pair and returns true. A path already present keeps its handler and false comes back.
  bool Add(const std::string& aPath, THandler aHandler);
  // Removes the path and drops the registry's reference to its handler; an absent path is ignored.
  void Delete(const std::string& aPath);
  // When the path is present with another handler: calls aBeforeReplace (if given) with the old
  // handler while the lock is held, puts aHandler in its place and returns true. An absent path,
  // or the handler already registered there, changes nothing and returns false.
  bool Replace(const std::string& aPath, THandler aHandler, const std::function<void(const THandler&)>& aBeforeReplace);
  // The handler of the path, or null.
  THandler Find(const std::string& aPath) const;
  // Replaces aList by a copy of the pairs, sorted by path; the handlers are shared, not copied.
  void GetList(TList& aList) const;

private:
  mutable std::mutex FLock;
  std::map<std::string, THandler, TCaseInsensitiveLess> FList;
};

class THandlersHelper {
public:
  // Deletes the key aPath + aDocument from the registry. Throws std::invalid_argument when both
  // are empty ("Path and Document cannot both be empty."), when aPath does not begin with "/"
  // ("Path must start with /") or, longer than "/", does not end with "/" ("Path must end with /").
  static void Delete(const std::string& aPath, const std::string& aDocument);
};

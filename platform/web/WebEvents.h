#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Several handlers behind one event slot. Components that attach to a control or a data set keep
// the handler already there: Chain puts it into a multicast first, the new handler after it, and
// sets the slot to the multicast's invoker, so both run, the older one first.
template <class... TArgs>
class TMulticastEvent {
public:
  using THandler = std::function<void(TArgs...)>;

  void Add(THandler handler) {
    if (handler) FHandlers.push_back(std::move(handler));
  }
  void Invoke(TArgs... args) const {
    // A copy, so that a handler which adds another does not disturb this round.
    const std::vector<THandler> handlers = FHandlers;
    for (const THandler& h : handlers) h(args...);
  }
  std::size_t Count() const { return FHandlers.size(); }

private:
  std::vector<THandler> FHandlers;
};

// Attaches `handler` to the event slot `slot`, keeping what the slot held. Returns the multicast,
// which the slot's invoker shares, so the caller may keep it as its own reference.
template <class... TArgs>
std::shared_ptr<TMulticastEvent<TArgs...>> ChainEvent(
    std::function<void(TArgs...)>& slot, std::type_identity_t<std::function<void(TArgs...)>> handler) {
  auto multicast = std::make_shared<TMulticastEvent<TArgs...>>();
  multicast->Add(std::move(slot));
  multicast->Add(std::move(handler));
  slot = [multicast](TArgs... args) { multicast->Invoke(args...); };
  return multicast;
}

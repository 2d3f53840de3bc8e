#pragma once

// The search's memory of the states it has met, and the pool recipes made. Internal to the solver.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <string_view>

// Values of search states, by the state's compact key. Open addressing over an array of small
// slots; entries and keys live in the search's arena. A lookup is one hash and mostly one probe,
// and everything is freed in one piece.
template <typename TValue>
class TStateMemo {
public:
  explicit TStateMemo(std::pmr::memory_resource* arena) : FArena(arena), FSlots(NewSlots(1024)), FSize(1024) {}

  // `hash` is the caller's hash of the key; the same key must always come with the same hash.
  // `matches` tells whether a stored key is the one looked for, so that the caller need not build
  // its key unless it adds it.
  template <typename TMatches>
  TValue* Find(std::uint64_t hash, const TMatches& matches) const {
    for (std::size_t i = hash & (FSize - 1);; i = (i + 1) & (FSize - 1)) {
      const TSlot& slot = FSlots.get()[i];
      if (!slot.Entry) return nullptr;
      if (slot.Hash == hash && matches(slot.Entry->Key())) return &slot.Entry->Value;
    }
  }

  // Starts loading the slot a later Find with this hash looks at first.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&FSlots.get()[hash & (FSize - 1)]); }

  std::size_t Count() const { return FCount; }

  // The key must not be in the table yet. Past half full the table doubles, which moves every
  // entry and touches memory the table never had (on a large one, tens of milliseconds): the
  // doubling reports its work to `stop` (entries moved since the last report) and gives up,
  // the table as it was, once `stop` says so. Only at three quarters full does it double
  // regardless.
  template <typename TStop>
  TValue* Add(std::string_view key, const TValue& value, std::uint64_t hash, const TStop& stop) {
    if (2 * (FCount + 1) > FSize) {
      if (4 * (FCount + 1) > 3 * FSize) Grow([](std::size_t) { return false; });
      else if (!stop(0)) Grow(stop);
    }
    void* memory = FArena->allocate(sizeof(TEntry) + key.size(), alignof(TEntry));
    TEntry* entry = new (memory) TEntry{value, key.size()};
    std::memcpy(entry + 1, key.data(), key.size());
    Place(FSlots.get(), FSize, TSlot{hash, entry});
    ++FCount;
    return &entry->Value;
  }

private:
  struct TEntry {
    TValue Value;
    std::size_t Length;
    std::string_view Key() const { return {reinterpret_cast<const char*>(this + 1), Length}; }
  };
  struct TSlot {
    std::uint64_t Hash;
    TEntry* Entry;  // null: empty slot
  };
  struct TFree {
    void operator()(TSlot* slots) const { std::free(slots); }
  };
  using TSlots = std::unique_ptr<TSlot, TFree>;

  // All empty. Zeroed by calloc, so that the fresh pages of a large table are only touched as
  // entries land on them.
  static TSlots NewSlots(std::size_t size) {
    auto* slots = static_cast<TSlot*>(std::calloc(size, sizeof(TSlot)));
    if (!slots) throw std::bad_alloc();
    return TSlots(slots);
  }

  static void Place(TSlot* slots, std::size_t size, const TSlot& slot) {
    std::size_t i = slot.Hash & (size - 1);
    while (slots[i].Entry) i = (i + 1) & (size - 1);
    slots[i] = slot;
  }

  template <typename TStop>
  void Grow(const TStop& stop) {
    constexpr std::size_t Batch = 4096;
    const std::size_t size = 2 * FSize;
    TSlots bigger = NewSlots(size);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < FSize; ++i) {
      const TSlot& slot = FSlots.get()[i];
      if (!slot.Entry) continue;
      Place(bigger.get(), size, slot);
      if (++moved % Batch == 0 && stop(Batch)) return;
    }
    stop(moved % Batch);
    FSlots = std::move(bigger);
    FSize = size;
  }

  std::pmr::memory_resource* FArena;
  TSlots FSlots;
  std::size_t FSize;
  std::size_t FCount = 0;
};

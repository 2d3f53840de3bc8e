#pragma once

// The search's memory of the states it has met. Internal to the solver.

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <string_view>
#include <vector>

// Values of search states, by the state's compact key. Open addressing over an array of small
// slots; entries and keys live in the search's arena. A lookup is one hash and mostly one probe,
// and everything is freed in one piece.
template <typename TValue>
class TStateMemo {
public:
  explicit TStateMemo(std::pmr::memory_resource* arena) : FArena(arena), FSlots(1024) {}

  // `hash` is the caller's hash of the key; the same key must always come with the same hash.
  // `matches` tells whether a stored key is the one looked for, so that the caller need not build
  // its key unless it adds it.
  template <typename TMatches>
  TValue* Find(std::uint64_t hash, const TMatches& matches) const {
    for (std::size_t i = hash & (FSlots.size() - 1);; i = (i + 1) & (FSlots.size() - 1)) {
      const TSlot& slot = FSlots[i];
      if (!slot.Entry) return nullptr;
      if (slot.Hash == hash && matches(slot.Entry->Key())) return &slot.Entry->Value;
    }
  }

  // Starts loading the slot a later Find with this hash looks at first.
  void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&FSlots[hash & (FSlots.size() - 1)]); }

  std::size_t Count() const { return FCount; }

  // Whether the next Add doubles the table, which moves every entry at once.
  bool GrowsOnNextAdd() const { return 2 * (FCount + 1) > FSlots.size(); }

  // The key must not be in the table yet. With `mayGrow` false the table doubles only once it
  // is three quarters full.
  TValue* Add(std::string_view key, const TValue& value, std::uint64_t hash, bool mayGrow = true) {
    if (mayGrow ? GrowsOnNextAdd() : 4 * (FCount + 1) > 3 * FSlots.size()) Grow();
    void* memory = FArena->allocate(sizeof(TEntry) + key.size(), alignof(TEntry));
    TEntry* entry = new (memory) TEntry{value, key.size()};
    std::memcpy(entry + 1, key.data(), key.size());
    Place(TSlot{hash, entry});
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
    std::uint64_t Hash = 0;
    TEntry* Entry = nullptr;  // null: empty slot
  };

  void Place(const TSlot& slot) {
    std::size_t i = slot.Hash & (FSlots.size() - 1);
    while (FSlots[i].Entry) i = (i + 1) & (FSlots.size() - 1);
    FSlots[i] = slot;
  }

  void Grow() {
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    for (const TSlot& slot : old) {
      if (slot.Entry) Place(slot);
    }
  }

  std::pmr::memory_resource* FArena;
  std::vector<TSlot> FSlots;
  std::size_t FCount = 0;
};

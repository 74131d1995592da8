#pragma once
// Journals of the stand-ins (what the analytics SDK, the silent audio device,
// the ad mediation and haptics were asked to do) are read by tests and debug
// views; a long headless or desktop run must not grow them without end.
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

// Entries a journal keeps: far more than any test or screen reads.
inline constexpr size_t JOURNAL_CAPACITY = 4096;

// Appends `item`; at `capacity` the oldest quarter goes first (amortised
// constant time), so a journal holds the most recent entries.
template <class V, class T>
void AppendBounded(std::vector<V>& journal, T&& item, size_t capacity = JOURNAL_CAPACITY) {
  if (capacity > 0 && journal.size() >= capacity)
    journal.erase(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(journal.size() - capacity * 3 / 4));
  journal.push_back(std::forward<T>(item));
}

}  // namespace engine

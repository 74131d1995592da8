#pragma once
// SessionOutbox: analytics session documents not yet accepted by the services
// server, kept so that a failed post (network error, HTTP error, timeout, a
// quit before the answer) is not lost but sent again at the next start-up.
//
// The documents are rows of the preferences store (engine::Preferences'
// queued documents): one row per document, added and removed on its own, so
// two game instances on one preferences file and a crash at any moment lose
// nothing. A store in memory (tests, or a preferences file that could not be
// opened) keeps them for this run only, and the log says so.
//
// Bounded: CAPACITY documents; adding one more drops the oldest, with a log
// line. A document the server refuses (a 4xx answer) is counted and, after
// MAX_REFUSALS, given up (logged) so it cannot hold back the others forever.
//
// An outbox file of an earlier version ("prefs.sqlite" -> "prefs.outbox.json",
// a JSON array of {"key", "document"}) is read in once and then removed; a
// file that is not such an array is renamed "<file>.corrupt" (never deleted).
#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class Preferences;
}

class SessionOutbox {
 public:
  static constexpr size_t CAPACITY = 100;
  static constexpr int MAX_REFUSALS = 5;
  static constexpr const char* LEGACY_FILE_SUFFIX = ".outbox.json";

  struct Entry {
    std::string key;
    std::string document;
    int refusals = 0;
  };

  // Over `prefs`, which must outlive the outbox (both belong to the world).
  // Reads in a legacy outbox file next to the preferences file, if any.
  explicit SessionOutbox(engine::Preferences& prefs);

  // The legacy outbox file for a preferences file; empty for an empty path.
  static std::string LegacyPathFor(const std::string& preferencesFile);

  // Where the documents are kept, for messages: the preferences file, or "memory".
  std::string Where() const;
  // Whether a document added now is still there at the next start-up.
  bool Persistent() const;
  // Oldest first, read from the store (another instance may have changed it).
  std::vector<Entry> Entries() const;
  bool Contains(const std::string& key) const;

  // Appends `document` under `key` (an entry with that key is replaced in
  // place), dropping the oldest past CAPACITY.
  void Add(const std::string& key, const std::string& document);
  // Removes the entry `key`, if any. True when one was removed.
  bool Remove(const std::string& key);
  // Counts a refusal of `key` by the server; at MAX_REFUSALS the document is
  // removed and the log says it was given up. True when it was given up.
  bool Refused(const std::string& key);

 private:
  void ImportLegacyFile(const std::string& path);

  engine::Preferences* _prefs;
};

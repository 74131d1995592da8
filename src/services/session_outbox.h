#pragma once
// SessionOutbox: analytics session documents not yet accepted by the services
// server, kept in a file so that a failed post (network error, HTTP error,
// timeout, a quit before the answer) is not lost but sent again at the next
// start-up.
//
// The file sits next to the preferences file ("prefs.sqlite" ->
// "prefs.outbox.json"): a JSON array of {"key": session key, "document": the
// exact text to post}, oldest first. It is rewritten whole (to a temporary file,
// then renamed) after every change, so a crash leaves the old or the new list.
// With an empty path (preferences in memory) the outbox lives in memory only.
//
// Bounded: CAPACITY documents; adding one more drops the oldest, with a log
// line. A file that is not such an array is renamed "<file>.corrupt" (never
// deleted) with a warning naming both paths, and an empty outbox starts;
// entries of the wrong form are skipped with a warning naming their index.
#include <cstddef>
#include <string>
#include <vector>

class SessionOutbox {
 public:
  static constexpr size_t CAPACITY = 100;
  static constexpr const char* FILE_SUFFIX = ".outbox.json";

  struct Entry {
    std::string key;
    std::string document;
  };

  // `path` empty: in memory only. Reads the file when it exists.
  explicit SessionOutbox(std::string path);

  // The outbox file for a preferences file; empty for an empty path.
  static std::string PathFor(const std::string& preferencesFile);

  const std::string& Path() const { return _path; }
  // Oldest first.
  const std::vector<Entry>& Entries() const { return _entries; }
  bool Contains(const std::string& key) const;

  // Appends `document` under `key` (an entry with that key is replaced in
  // place), dropping the oldest past CAPACITY; saves.
  void Add(const std::string& key, const std::string& document);
  // Removes the entry `key`, if any; saves. True when one was removed.
  bool Remove(const std::string& key);

 private:
  void Load();
  void Save() const;

  std::string _path;
  std::vector<Entry> _entries;
};

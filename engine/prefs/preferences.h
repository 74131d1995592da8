#pragma once
// Persistent key-value preferences: integers, floats and strings by key, and a
// small queue of keyed documents (the analytics outbox) in the same file.
//
// A key holds one value of one kind; writing another kind replaces it. Reads of
// an absent key (or of a key holding another kind) return the caller's default.
// Every write is durable when it returns (it survives a crash of the process,
// not necessarily a power cut). Main thread only.
//
// Storage errors are not corruption: a full disk, a read-only file or folder,
// or another process holding the lock keep what is stored readable; writes are
// refused (logged once, counted) and CanSave() says so.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One queued document. Several processes may share the queue: each row is
// added and removed on its own, never rewritten with the rest.
struct QueuedDocument {
  std::string key;
  std::string document;
  int failures = 0;  // refusals counted by MarkDocumentFailed
};

class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual bool HasKey(const std::string& key) const = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;

  virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual float GetFloat(const std::string& key, float defaultValue = 0.0f) const = 0;
  virtual void SetFloat(const std::string& key, float value) = 0;
  virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") const = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;

  // Writes are durable already; Save exists for callers that mark a checkpoint.
  virtual void Save() = 0;

  // The file the store lives in (so companions can sit next to it); empty for
  // a store in memory, including one standing in for a file that failed.
  virtual std::string FilePath() const { return {}; }
  // False when what is written now will not be there at the next start-up:
  // the file is read-only, or the store fell back to memory.
  virtual bool CanSave() const { return true; }
  // Writes refused since the store opened (full disk, lock ...).
  virtual int FailedWrites() const { return 0; }

  // ---- queued documents, oldest first ----
  // Adds `document` under `key`, or replaces the text of that key in place;
  // then drops the oldest beyond `capacity`, returning their keys. False when
  // the write was refused.
  virtual bool QueueDocument(const std::string& key, const std::string& document, size_t capacity,
                             std::vector<std::string>* dropped = nullptr) = 0;
  virtual std::vector<QueuedDocument> QueuedDocuments() const = 0;
  virtual bool HasQueuedDocument(const std::string& key) const = 0;
  // True when a row was removed.
  virtual bool RemoveQueuedDocument(const std::string& key) = 0;
  // Counts one more refusal of `key`; returns the new count (0 when absent).
  virtual int MarkDocumentFailed(const std::string& key) = 0;
};

// Opens (creating if needed) the SQLite preferences file at `path`. Only a
// damaged file (not a database, failed integrity check, a wrong schema) is
// renamed aside (never deleted) with a warning naming both paths, and an empty
// store starts. Any other failure keeps the file: it is read if it can be, and
// the log says plainly that progress cannot be saved.
std::unique_ptr<Preferences> OpenPreferencesFile(const std::string& path);
// A store in memory, for tests and runs that must leave nothing behind.
std::unique_ptr<Preferences> OpenPreferencesInMemory();
// Default file: $XDG_DATA_HOME/dinoherd/prefs.sqlite, else ~/.local/share/dinoherd/prefs.sqlite.
std::string DefaultPreferencesPath();

}  // namespace engine

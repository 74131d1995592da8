#pragma once
// Persistent key-value preferences: integers, floats and strings by key.
//
// A key holds one value of one kind; writing another kind replaces it. Reads of
// an absent key (or of a key holding another kind) return the caller's default.
// Every write is durable when it returns (it survives a crash of the process,
// not necessarily a power cut). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {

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

  // The file the store lives in (so companions such as an outbox can sit next
  // to it); empty for a store in memory.
  virtual std::string FilePath() const { return {}; }
};

// Opens (creating if needed) the SQLite preferences file at `path`. A file that
// cannot be opened or is corrupt is renamed aside (never deleted), a warning
// naming both paths is logged, and an empty store is started in its place.
std::unique_ptr<Preferences> OpenPreferencesFile(const std::string& path);
// A store in memory, for tests and runs that must leave nothing behind.
std::unique_ptr<Preferences> OpenPreferencesInMemory();
// Default file: $XDG_DATA_HOME/dinoherd/prefs.sqlite, else ~/.local/share/dinoherd/prefs.sqlite.
std::string DefaultPreferencesPath();

}  // namespace engine

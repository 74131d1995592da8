// Preferences in an SQLite file: one table of (key, kind, value), WAL journal,
// synchronous=NORMAL. In WAL mode a committed transaction is in the log file
// before sqlite3_step returns, so a crash of the process loses nothing that a
// Set call has returned from; only a power cut can lose the last commits.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace engine {

namespace {

enum Kind { kInt = 0, kFloat = 1, kString = 2 };

class SqlitePreferences final : public Preferences {
 public:
  explicit SqlitePreferences(sqlite3* db) : _db(db) { Prepare(); }
  ~SqlitePreferences() override {
    for (sqlite3_stmt* s : {_get, _set, _has, _del, _delAll}) sqlite3_finalize(s);
    sqlite3_close(_db);
  }

  bool HasKey(const std::string& key) const override {
    Bind(_has, key);
    const bool found = sqlite3_step(_has) == SQLITE_ROW;
    sqlite3_reset(_has);
    return found;
  }
  void DeleteKey(const std::string& key) override {
    Bind(_del, key);
    Run(_del, "delete " + key);
  }
  void DeleteAll() override { Run(_delAll, "delete all"); }
  std::string FilePath() const override {
    const char* file = sqlite3_db_filename(_db, "main");
    return file ? file : "";
  }

  int GetInt(const std::string& key, int def) const override {
    int v = def;
    // A value written by another program may not fit an int: saturate rather
    // than keep its low 32 bits.
    Read(key, kInt, [&](sqlite3_stmt* s) {
      const sqlite3_int64 wide = sqlite3_column_int64(s, 1);
      v = static_cast<int>(std::clamp<sqlite3_int64>(wide, INT_MIN, INT_MAX));
    });
    return v;
  }
  void SetInt(const std::string& key, int value) override {
    Bind(_set, key);
    sqlite3_bind_int(_set, 2, kInt);
    sqlite3_bind_int(_set, 3, value);
    Run(_set, "write " + key);
  }
  float GetFloat(const std::string& key, float def) const override {
    float v = def;
    Read(key, kFloat, [&](sqlite3_stmt* s) { v = static_cast<float>(sqlite3_column_double(s, 1)); });
    return v;
  }
  void SetFloat(const std::string& key, float value) override {
    Bind(_set, key);
    sqlite3_bind_int(_set, 2, kFloat);
    sqlite3_bind_double(_set, 3, value);
    Run(_set, "write " + key);
  }
  std::string GetString(const std::string& key, const std::string& def) const override {
    std::string v = def;
    Read(key, kString, [&](sqlite3_stmt* s) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      v.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    });
    return v;
  }
  void SetString(const std::string& key, const std::string& value) override {
    Bind(_set, key);
    sqlite3_bind_int(_set, 2, kString);
    sqlite3_bind_text(_set, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    Run(_set, "write " + key);
  }
  void Save() override {}

 private:
  void Prepare() {
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
      if (sqlite3_prepare_v2(_db, sql, -1, out, nullptr) != SQLITE_OK)
        log::Error(std::string("Preferences: cannot prepare '") + sql + "': " + sqlite3_errmsg(_db));
    };
    prep("SELECT kind, value FROM prefs WHERE key = ?1", &_get);
    prep("INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
         &_set);
    prep("SELECT 1 FROM prefs WHERE key = ?1", &_has);
    prep("DELETE FROM prefs WHERE key = ?1", &_del);
    prep("DELETE FROM prefs", &_delAll);
  }
  static void Bind(sqlite3_stmt* s, const std::string& key) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  }
  template <class F>
  void Read(const std::string& key, int kind, F&& take) const {
    Bind(_get, key);
    if (sqlite3_step(_get) == SQLITE_ROW && sqlite3_column_int(_get, 0) == kind) take(_get);
    sqlite3_reset(_get);
  }
  void Run(sqlite3_stmt* s, const std::string& what) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    // A refused write is reported, never silently dropped: the caller's value
    // is not stored, and the log says why.
    if (rc != SQLITE_DONE) log::Error("Preferences: cannot " + what + ": " + sqlite3_errmsg(_db));
  }

  sqlite3* _db;
  sqlite3_stmt* _get = nullptr;
  sqlite3_stmt* _set = nullptr;
  sqlite3_stmt* _has = nullptr;
  sqlite3_stmt* _del = nullptr;
  sqlite3_stmt* _delAll = nullptr;
};

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  error = msg ? msg : sqlite3_errmsg(db);
  sqlite3_free(msg);
  return false;
}

// Opens the database and checks it is a usable preferences store.
sqlite3* TryOpen(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  const bool memory = path == ":memory:";
  const bool ok = Exec(db, memory ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=WAL", error) &&
                  Exec(db, "PRAGMA synchronous=NORMAL", error) &&
                  Exec(db,
                       "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
                       "kind INTEGER NOT NULL, value)",
                       error);
  if (!ok) {
    sqlite3_close(db);
    return nullptr;
  }
  // A quick structural check: a damaged file often opens but fails here.
  sqlite3_stmt* check = nullptr;
  bool healthy = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
                 sqlite3_step(check) == SQLITE_ROW &&
                 std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
  sqlite3_finalize(check);
  if (!healthy) {
    error = "integrity check failed";
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

std::unique_ptr<Preferences> OpenPreferencesFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);

  std::string error;
  if (sqlite3* db = TryOpen(path, error)) return std::make_unique<SqlitePreferences>(db);

  // Keep the damaged file (and its WAL companions) aside, never delete it.
  std::string aside = path + ".corrupt";
  for (int i = 1; fs::exists(aside, ec); ++i) aside = path + ".corrupt." + std::to_string(i);
  fs::rename(p, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
  }
  log::Warning("Preferences: cannot use '" + path + "' (" + error + "); kept it as '" + aside +
               "' and started an empty store");
  std::string second;
  if (sqlite3* db = TryOpen(path, second)) return std::make_unique<SqlitePreferences>(db);
  log::Error("Preferences: cannot create '" + path + "' (" + second + "); this run keeps its preferences in memory");
  return OpenPreferencesInMemory();
}

std::unique_ptr<Preferences> OpenPreferencesInMemory() {
  std::string error;
  sqlite3* db = TryOpen(":memory:", error);
  if (!db) {
    log::Error("Preferences: cannot open an in-memory store: " + error);
    std::abort();  // SQLite without memory: nothing sensible can run
  }
  return std::make_unique<SqlitePreferences>(db);
}

std::string DefaultPreferencesPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/dinoherd/prefs.sqlite";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/dinoherd/prefs.sqlite";
  return "dinoherd-prefs.sqlite";
}

}  // namespace engine

// Preferences in an SQLite file: a table of (key, kind, value) and a table of
// queued documents, WAL journal, synchronous=NORMAL. In WAL mode a committed
// transaction is in the log file before sqlite3_step returns, so a crash of the
// process loses nothing that a Set call has returned from; only a power cut can
// lose the last commits.
//
// Opening tells damage from trouble: SQLITE_CORRUPT, SQLITE_NOTADB, a failed
// quick_check or tables of another shape are damage, and only damage moves the
// file aside. Anything else (read-only file or folder, full disk, a lock, an
// I/O error) keeps the file and reads it read-only if it can.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace engine {

namespace {

enum Kind { kInt = 0, kFloat = 1, kString = 2 };

constexpr const char* LOG = "Preferences: ";
// How long opening waits for another instance that holds the file (3 s in all).
constexpr int OPEN_RETRIES = 60;
constexpr int OPEN_RETRY_MS = 50;

const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
    "CREATE TABLE IF NOT EXISTS outbox(seq INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE NOT NULL, "
    "document TEXT NOT NULL, failures INTEGER NOT NULL DEFAULT 0);";

struct OpenResult {
  sqlite3* db = nullptr;
  bool damaged = false;  // the file itself is bad: move it aside
  bool busy = false;     // another process holds the file for now: try again
  std::string error;
};

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool IsBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Exec(sqlite3* db, const char* sql, OpenResult& r) {
  char* msg = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
  if (rc == SQLITE_OK) return true;
  r.error = msg ? msg : sqlite3_errmsg(db);
  r.damaged = IsDamage(rc);
  r.busy = IsBusy(rc);
  sqlite3_free(msg);
  return false;
}

// The columns of `table` in order, or empty when there is no such table.
std::vector<std::string> Columns(sqlite3* db, const char* table) {
  std::vector<std::string> out;
  sqlite3_stmt* s = nullptr;
  const std::string sql = std::string("SELECT name FROM pragma_table_info('") + table + "')";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK)
    while (sqlite3_step(s) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      out.emplace_back(name ? name : "");
    }
  sqlite3_finalize(s);
  return out;
}

// Checks structure and shape; on failure fills `r` (damaged set).
bool CheckStore(sqlite3* db, OpenResult& r) {
  sqlite3_stmt* check = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(check);
  const char* verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : nullptr;
  const bool healthy = verdict && std::strcmp(verdict, "ok") == 0;
  if (!healthy) {
    // The first of quick_check's findings is enough to name the damage.
    r.error = verdict ? "integrity check failed: " + std::string(verdict).substr(0, std::string(verdict).find('\n'))
                      : std::string(sqlite3_errmsg(db));
    // A quick_check that runs and answers is about the file; one that cannot
    // run is damage only when SQLite says so.
    r.damaged = verdict != nullptr || IsDamage(rc);
    r.busy = !verdict && IsBusy(rc);
  }
  sqlite3_finalize(check);
  if (!healthy) return false;
  const std::vector<std::string> prefs = Columns(db, "prefs");
  const std::vector<std::string> outbox = Columns(db, "outbox");
  const std::vector<std::string> wantPrefs = {"key", "kind", "value"};
  const std::vector<std::string> wantOutbox = {"seq", "key", "document", "failures"};
  if ((!prefs.empty() && prefs != wantPrefs) || (!outbox.empty() && outbox != wantOutbox)) {
    r.error = "its tables are not those of a preferences store";
    r.damaged = true;
    return false;
  }
  return true;
}

// "file:" URI of a path, for opening flags that only URIs carry.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?" + query;
}

enum class Mode { ReadWrite, ReadOnly, Immutable };

// Opens and checks the store. Read-only: no schema is created, missing tables
// read as empty. Immutable: read-only without the WAL's shared-memory file,
// which a read-only folder cannot hold.
OpenResult TryOpen(const std::string& path, Mode mode) {
  OpenResult r;
  const bool memory = path == ":memory:";
  const bool readOnly = mode != Mode::ReadWrite;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                    SQLITE_OPEN_NOMUTEX | (mode == Mode::Immutable ? SQLITE_OPEN_URI : 0);
  const std::string name = mode == Mode::Immutable ? FileUri(path, "immutable=1") : path;
  const int rc = sqlite3_open_v2(name.c_str(), &r.db, flags, nullptr);
  if (rc != SQLITE_OK) {
    r.error = r.db ? sqlite3_errmsg(r.db) : "out of memory";
    r.damaged = IsDamage(rc);
    sqlite3_close(r.db);
    r.db = nullptr;
    return r;
  }
  sqlite3_busy_timeout(r.db, 2000);
  bool ok = CheckStore(r.db, r);
  if (ok && !readOnly)
    ok = Exec(r.db, memory ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=WAL", r) &&
         Exec(r.db, "PRAGMA synchronous=NORMAL", r) && Exec(r.db, SCHEMA, r);
  if (!ok) {
    sqlite3_close(r.db);
    r.db = nullptr;
  }
  return r;
}

class SqlitePreferences final : public Preferences {
 public:
  // `canSave` false: a read-only file, or memory standing in for a file.
  SqlitePreferences(sqlite3* db, bool canSave, bool standIn) : _db(db), _canSave(canSave), _standIn(standIn) {
    Prepare();
  }
  ~SqlitePreferences() override {
    for (sqlite3_stmt* s : Statements()) sqlite3_finalize(s);
    if (_failedWrites > 1)
      log::Error(std::string(LOG) + std::to_string(_failedWrites) + " writes to '" + Where() + "' were not saved");
    sqlite3_close(_db);
  }

  // Whether every statement prepared (a table of another shape fails here).
  bool Ready() const {
    for (sqlite3_stmt* s : Statements())
      if (!s) return false;
    return true;
  }

  bool HasKey(const std::string& key) const override {
    if (!Bind(_has, key)) return false;
    const bool found = sqlite3_step(_has) == SQLITE_ROW;
    sqlite3_reset(_has);
    return found;
  }
  void DeleteKey(const std::string& key) override {
    if (Bind(_del, key)) Run(_del, "delete " + key);
  }
  void DeleteAll() override {
    if (_delAll) Run(_delAll, "delete all");
  }
  std::string FilePath() const override {
    if (_standIn) return "";
    const char* file = sqlite3_db_filename(_db, "main");
    return file ? file : "";
  }
  bool CanSave() const override { return _canSave; }
  int FailedWrites() const override { return _failedWrites; }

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
    if (!Bind(_set, key)) return;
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
    if (!Bind(_set, key)) return;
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
    if (!Bind(_set, key)) return;
    sqlite3_bind_int(_set, 2, kString);
    BindText(_set, 3, value);
    Run(_set, "write " + key);
  }
  void Save() override {}

  bool QueueDocument(const std::string& key, const std::string& document, size_t capacity,
                     std::vector<std::string>* dropped) override {
    if (!Bind(_qPut, key)) return false;
    BindText(_qPut, 2, document);
    if (!Run(_qPut, "queue document " + key)) return false;
    // Trim only when over: another process may be adding at the same time, and
    // each row it added stays until it is the oldest past the bound.
    std::vector<QueuedDocument> all = QueuedDocuments();
    for (size_t i = 0; all.size() > capacity + i; ++i) {
      if (dropped) dropped->push_back(all[i].key);
      RemoveQueuedDocument(all[i].key);
    }
    return true;
  }
  std::vector<QueuedDocument> QueuedDocuments() const override {
    std::vector<QueuedDocument> out;
    if (!_qAll) return out;
    sqlite3_reset(_qAll);
    while (sqlite3_step(_qAll) == SQLITE_ROW) {
      QueuedDocument d;
      d.key = Text(_qAll, 0);
      d.document = Text(_qAll, 1);
      d.failures = sqlite3_column_int(_qAll, 2);
      out.push_back(std::move(d));
    }
    sqlite3_reset(_qAll);
    return out;
  }
  bool HasQueuedDocument(const std::string& key) const override {
    if (!Bind(_qHas, key)) return false;
    const bool found = sqlite3_step(_qHas) == SQLITE_ROW;
    sqlite3_reset(_qHas);
    return found;
  }
  bool RemoveQueuedDocument(const std::string& key) override {
    if (!Bind(_qDel, key)) return false;
    return Run(_qDel, "remove document " + key) && sqlite3_changes(_db) > 0;
  }
  int MarkDocumentFailed(const std::string& key) override {
    if (!Bind(_qFail, key) || !Run(_qFail, "count a refusal of document " + key) || sqlite3_changes(_db) == 0)
      return 0;
    for (const QueuedDocument& d : QueuedDocuments())
      if (d.key == key) return d.failures;
    return 0;
  }

 private:
  std::vector<sqlite3_stmt*> Statements() const { return {_get, _set, _has, _del, _delAll, _qPut, _qAll, _qHas, _qDel, _qFail}; }

  void Prepare() {
    auto prep = [&](const char* sql, sqlite3_stmt** out) {
      if (sqlite3_prepare_v2(_db, sql, -1, out, nullptr) != SQLITE_OK) {
        log::Error(std::string(LOG) + "cannot prepare '" + sql + "': " + sqlite3_errmsg(_db));
        *out = nullptr;
      }
    };
    prep("SELECT kind, value FROM prefs WHERE key = ?1", &_get);
    prep("INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
         &_set);
    prep("SELECT 1 FROM prefs WHERE key = ?1", &_has);
    prep("DELETE FROM prefs WHERE key = ?1", &_del);
    prep("DELETE FROM prefs", &_delAll);
    prep("INSERT INTO outbox(key, document) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET document = excluded.document",
         &_qPut);
    prep("SELECT key, document, failures FROM outbox ORDER BY seq", &_qAll);
    prep("SELECT 1 FROM outbox WHERE key = ?1", &_qHas);
    prep("DELETE FROM outbox WHERE key = ?1", &_qDel);
    prep("UPDATE outbox SET failures = failures + 1 WHERE key = ?1", &_qFail);
  }
  static std::string Text(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, column)));
  }
  static void BindText(sqlite3_stmt* s, int index, const std::string& value) {
    sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  // False for a statement that never prepared (reported when it failed).
  static bool Bind(sqlite3_stmt* s, const std::string& key) {
    if (!s) return false;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    BindText(s, 1, key);
    return true;
  }
  template <class F>
  void Read(const std::string& key, int kind, F&& take) const {
    if (!Bind(_get, key)) return;
    if (sqlite3_step(_get) == SQLITE_ROW && sqlite3_column_int(_get, 0) == kind) take(_get);
    sqlite3_reset(_get);
  }
  std::string Where() const {
    const char* file = sqlite3_db_filename(_db, "main");
    return file && *file ? file : "memory";
  }
  bool Run(sqlite3_stmt* s, const std::string& what) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) return true;
    // A refused write is reported, never silently dropped; the first says what
    // it means for the player, the rest are counted (and summed up at close).
    // A store opened read-only said so when it opened.
    if (_failedWrites++ == 0 && _canSave)
      log::Error(std::string(LOG) + "cannot " + what + " in '" + Where() + "': " + sqlite3_errmsg(_db) +
                 "; progress cannot be saved in this run");
    return false;
  }

  sqlite3* _db;
  bool _canSave;
  bool _standIn;
  int _failedWrites = 0;
  sqlite3_stmt* _get = nullptr;
  sqlite3_stmt* _set = nullptr;
  sqlite3_stmt* _has = nullptr;
  sqlite3_stmt* _del = nullptr;
  sqlite3_stmt* _delAll = nullptr;
  sqlite3_stmt* _qPut = nullptr;
  sqlite3_stmt* _qAll = nullptr;
  sqlite3_stmt* _qHas = nullptr;
  sqlite3_stmt* _qDel = nullptr;
  sqlite3_stmt* _qFail = nullptr;
};

std::unique_ptr<Preferences> InMemory(bool standIn) {
  OpenResult r = TryOpen(":memory:", Mode::ReadWrite);
  if (!r.db) {
    log::Error(std::string(LOG) + "cannot open an in-memory store: " + r.error);
    std::abort();  // SQLite without memory: nothing sensible can run
  }
  return std::make_unique<SqlitePreferences>(r.db, !standIn, standIn);
}

// A store over an opened database, or null when its statements do not prepare.
std::unique_ptr<Preferences> Wrap(OpenResult& r, bool canSave) {
  auto store = std::make_unique<SqlitePreferences>(r.db, canSave, false);
  r.db = nullptr;  // owned by the store now
  if (!store->Ready()) return nullptr;
  return store;
}

}  // namespace

std::unique_ptr<Preferences> OpenPreferencesFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);

  // Two instances starting together both set up the file; SQLite refuses the
  // second at once (without waiting on its busy timeout) while the first does.
  OpenResult r = TryOpen(path, Mode::ReadWrite);
  for (int retry = 0; !r.db && r.busy && retry < OPEN_RETRIES; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(OPEN_RETRY_MS));
    r = TryOpen(path, Mode::ReadWrite);
  }
  if (r.db)
    if (auto store = Wrap(r, true)) return store;

  if (r.damaged) {
    // Keep the damaged file (and its WAL companions) aside, never delete it.
    std::string aside = path + ".corrupt";
    for (int i = 1; fs::exists(aside, ec); ++i) aside = path + ".corrupt." + std::to_string(i);
    fs::rename(p, aside, ec);
    if (ec) {
      log::Error(std::string(LOG) + "'" + path + "' is damaged (" + r.error + ") and cannot be moved aside to '" +
                 aside + "' (" + ec.message() + "); this run keeps its preferences in memory and progress cannot be saved");
      return InMemory(true);
    }
    for (const char* suffix : {"-wal", "-shm"}) {
      std::error_code ignored;
      if (fs::exists(path + suffix, ignored)) fs::rename(path + suffix, aside + suffix, ignored);
    }
    log::Warning(std::string(LOG) + "'" + path + "' is damaged (" + r.error + "); kept it as '" + aside +
                 "' and started an empty store");
    OpenResult fresh = TryOpen(path, Mode::ReadWrite);
    if (fresh.db)
      if (auto store = Wrap(fresh, true)) return store;
    log::Error(std::string(LOG) + "cannot create '" + path + "' (" + fresh.error +
               "); this run keeps its preferences in memory and progress cannot be saved");
    return InMemory(true);
  }

  // Trouble, not damage: keep the file and read what it holds.
  OpenResult ro = TryOpen(path, Mode::ReadOnly);
  if (!ro.db && !ro.damaged) ro = TryOpen(path, Mode::Immutable);
  if (ro.db)
    if (auto store = Wrap(ro, false)) {
      log::Error(std::string(LOG) + "cannot write '" + path + "' (" + r.error +
                 "); the stored progress is read, but progress cannot be saved in this run");
      return store;
    }
  log::Error(std::string(LOG) + "cannot open '" + path + "' (" + (ro.error.empty() ? r.error : ro.error) +
             "); the file is left as it is, this run keeps its preferences in memory and progress cannot be saved");
  return InMemory(true);
}

std::unique_ptr<Preferences> OpenPreferencesInMemory() { return InMemory(false); }

std::string DefaultPreferencesPath() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/dinoherd/prefs.sqlite";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/dinoherd/prefs.sqlite";
  return "dinoherd-prefs.sqlite";
}

}  // namespace engine

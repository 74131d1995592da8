/*
 * Keeps session documents in the preferences store and holds no copy of its own: the methods go
 * through _prefs, so the store is the one source of truth. The constructor first imports a legacy
 * file, so its documents are queued before the first Add on this object. A document leaves through
 * Remove, through Refused at its limit, or when adding another goes past the capacity.
 */
#include "services/session_outbox.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/prefs/preferences.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "[Morvane] SessionOutbox : ";

}  // namespace

SessionOutbox::SessionOutbox(engine::Preferences& prefs) : _prefs(&prefs) {
  ImportLegacyFile(LegacyPathFor(prefs.FilePath()));
}

std::string SessionOutbox::LegacyPathFor(const std::string& preferencesFile) {
  if (preferencesFile.empty()) return "";
  fs::path p(preferencesFile);
  // stem() strips only the last extension: "prefs.sqlite" gives "prefs.outbox.json" and
  // "a.b.sqlite" gives "a.b.outbox.json".
  return (p.parent_path() / (p.stem().string() + LEGACY_FILE_SUFFIX)).string();
}

std::string SessionOutbox::Where() const {
  const std::string file = _prefs->FilePath();
  return file.empty() ? "memory" : file;
}

bool SessionOutbox::Persistent() const { return _prefs->CanSave() && !_prefs->FilePath().empty(); }

std::vector<SessionOutbox::Entry> SessionOutbox::Entries() const {
  std::vector<Entry> out;
  for (engine::QueuedDocument& d : _prefs->QueuedDocuments())
    out.push_back({std::move(d.key), std::move(d.document), d.failures});
  return out;
}

bool SessionOutbox::Contains(const std::string& key) const { return _prefs->HasQueuedDocument(key); }

void SessionOutbox::Add(const std::string& key, const std::string& document) {
  std::vector<std::string> dropped;
  // The store applies CAPACITY and reports the keys it pushed out in `dropped`, so each loss can
  // be logged. A failed write is logged but not returned to the caller.
  if (!_prefs->QueueDocument(key, document, CAPACITY, &dropped)) {
    engine::log::Error(std::string(LOG) + "cannot keep session " + key + " in " + Where() +
                       "; it is lost if this post fails");
    return;
  }
  for (const std::string& k : dropped)
    engine::log::Warning(std::string(LOG) + "full (" + std::to_string(CAPACITY) +
                         " documents): dropped the oldest, session " + k);
}

bool SessionOutbox::Remove(const std::string& key) { return _prefs->RemoveQueuedDocument(key); }

bool SessionOutbox::Refused(const std::string& key) {
  const int refusals = _prefs->MarkDocumentFailed(key);
  // Refusals 1 to 4 leave the document queued and return false; the fifth reaches MAX_REFUSALS and
  // removes it.
  if (refusals < MAX_REFUSALS) return false;
  Remove(key);
  engine::log::Error(std::string(LOG) + "session " + key + " was refused by the services server " +
                     std::to_string(refusals) + " times; given up");
  return true;
}

void SessionOutbox::ImportLegacyFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const std::optional<nlohmann::json> j = engine::ParseJsonText(text.str(), path, error);
  if (!j || !j->is_array()) {
    std::string aside = path + ".corrupt";
    // Looks for a free name, ".corrupt", then ".corrupt.1", ".corrupt.2" and so on, since a rename
    // can replace an existing file and lose one set aside earlier.
    for (int i = 1; fs::exists(aside, ec); ++i) aside = path + ".corrupt." + std::to_string(i);
    fs::rename(path, aside, ec);
    const std::string why = j ? "not a JSON array of documents" : error;
    if (ec)
      engine::log::Warning(std::string(LOG) + "'" + path + "' is unreadable (" + why + ") and could not be moved aside (" +
                           ec.message() + "); left as it is");
    else
      engine::log::Warning(std::string(LOG) + "'" + path + "' is unreadable (" + why + "); kept it as '" + aside + "'");
    return;
  }
  size_t taken = 0;
  bool stored = true;
  for (size_t i = 0; i < j->size(); ++i) {
    const nlohmann::json& e = (*j)[i];
    // A malformed element is skipped without clearing `stored`, so it alone does not keep the file
    // from being removed.
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("document") ||
        !e["document"].is_string()) {
      engine::log::Warning(std::string(LOG) + path + ": /" + std::to_string(i) +
                           ": expected {\"key\": string, \"document\": string}; skipped");
      continue;
    }
    std::vector<std::string> dropped;
    // The && stops writing after the first refused document, and `stored` then stays false for the
    // rest of the loop.
    stored = stored && _prefs->QueueDocument(e["key"].get<std::string>(), e["document"].get<std::string>(), CAPACITY,
                                             &dropped);
    taken += 1;
    if (!dropped.empty())
      engine::log::Warning(std::string(LOG) + path + ": more than " + std::to_string(CAPACITY) +
                           " documents; dropped the oldest, session " + dropped.front());
  }
  // Removed only once every document is in the store: a refused write keeps the file for the next try.
  if (!stored || !_prefs->CanSave()) {
    // A store that cannot save would lose the documents at quit, so the file stays. The next
    // start-up reads it again, and entries already stored are replaced by key, not duplicated.
    engine::log::Error(std::string(LOG) + "cannot move '" + path + "' into " + Where() + "; left as it is");
    return;
  }
  fs::remove(path, ec);
  engine::log::Info(std::string(LOG) + "moved " + std::to_string(taken) + " session(s) from '" + path + "' into " +
                    Where());
}

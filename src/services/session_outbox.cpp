#include "services/session_outbox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* LOG = "[Morvane] SessionOutbox : ";

}  // namespace

SessionOutbox::SessionOutbox(std::string path) : _path(std::move(path)) { Load(); }

std::string SessionOutbox::PathFor(const std::string& preferencesFile) {
  if (preferencesFile.empty()) return "";
  fs::path p(preferencesFile);
  return (p.parent_path() / (p.stem().string() + FILE_SUFFIX)).string();
}

bool SessionOutbox::Contains(const std::string& key) const {
  return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.key == key; });
}

void SessionOutbox::Add(const std::string& key, const std::string& document) {
  auto same = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.key == key; });
  if (same != _entries.end()) {
    same->document = document;
  } else {
    while (_entries.size() >= CAPACITY) {
      engine::log::Warning(std::string(LOG) + "full (" + std::to_string(CAPACITY) +
                           " documents): dropped the oldest, session " + _entries.front().key);
      _entries.erase(_entries.begin());
    }
    _entries.push_back({key, document});
  }
  Save();
}

bool SessionOutbox::Remove(const std::string& key) {
  const size_t before = _entries.size();
  std::erase_if(_entries, [&](const Entry& e) { return e.key == key; });
  if (_entries.size() == before) return false;
  Save();
  return true;
}

void SessionOutbox::Load() {
  if (_path.empty()) return;
  std::error_code ec;
  if (!fs::exists(_path, ec)) return;
  std::ifstream in(_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_array()) {
    std::string aside = _path + ".corrupt";
    for (int i = 1; fs::exists(aside, ec); ++i) aside = _path + ".corrupt." + std::to_string(i);
    fs::rename(_path, aside, ec);
    engine::log::Warning(std::string(LOG) + "'" + _path + "' is not a JSON array of documents; kept it as '" +
                         aside + "' and started an empty outbox");
    return;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    const nlohmann::json& e = j[i];
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string() || !e.contains("document") ||
        !e["document"].is_string()) {
      engine::log::Warning(std::string(LOG) + _path + ": /" + std::to_string(i) +
                           ": expected {\"key\": string, \"document\": string}; skipped");
      continue;
    }
    _entries.push_back({e["key"].get<std::string>(), e["document"].get<std::string>()});
  }
  while (_entries.size() > CAPACITY) _entries.erase(_entries.begin());
}

void SessionOutbox::Save() const {
  if (_path.empty()) return;
  nlohmann::json j = nlohmann::json::array();
  for (const Entry& e : _entries) j.push_back({{"key", e.key}, {"document", e.document}});
  const std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::error_code ec;
  const fs::path p(_path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  const std::string tmp = _path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      engine::log::Error(std::string(LOG) + "cannot write '" + tmp + "'; " + std::to_string(_entries.size()) +
                         " unsent session(s) are kept for this run only");
      return;
    }
  }
  fs::rename(tmp, _path, ec);
  if (ec)
    engine::log::Error(std::string(LOG) + "cannot replace '" + _path + "' (" + ec.message() + "); " +
                       std::to_string(_entries.size()) + " unsent session(s) are kept for this run only");
}

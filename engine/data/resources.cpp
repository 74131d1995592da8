/*
 * Reads text, templates and typed assets from files named by extensionless paths relative to a
 * data root. The Load functions wrap FindTemplate and FindAsset, which look in the cache, check
 * the path, then read the file; the wrappers turn the outcome into log lines. Caches belong to one
 * Resources, while the asset type table and the default root are shared by the whole process, so
 * an asset type has to be registered before it is loaded. Template loads can nest: a stack of
 * loads in progress, kept by BeginLoad, PublishLoad and EndLoad, lets FindTemplate recognise a
 * path that leads back to itself.
 */
#include "engine/data/resources.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/template.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// The order of `extensions` is a preference: FindAsset takes the first one for which a file
// exists.
struct AssetType {
  std::vector<std::string> extensions;
  Resources::AssetLoader loader;
};

// A function-local static is built on first use, so types can be registered even during static
// initialization.
std::map<std::type_index, AssetType>& AssetTypes() {
  static std::map<std::type_index, AssetType> types;
  return types;
}

// Starts as the build's DINOHERD_DATA_DIR. The constructor copies it, so a later change leaves
// existing Resources on their old root.
fs::path& DefaultRootSlot() {
  static fs::path root = DINOHERD_DATA_DIR;
  return root;
}

// The error_code overload makes a missing or inaccessible path answer false instead of throwing.
bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Binary mode keeps the bytes as stored. An empty file yields an empty string, not nullopt:
// inserting nothing sets failbit on `text`, whereas the test below looks at `in`.
std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// "Sounds" + "Hit" -> "Sounds/Hit"; "" + "Hit" -> "Hit"; "Sounds/" + "" -> "Sounds".
std::string Join(const std::string& folder, const std::string& name) {
  std::string f = folder;
  while (!f.empty() && f.back() == '/') f.pop_back();
  if (name.empty()) return f;
  return f.empty() ? name : f + "/" + name;
}

// Without a trailing separator, so paths found under it are relative to it.
fs::path FolderPath(const fs::path& p) {
  // "data/Sounds/" normalizes with an empty last element, which parent_path drops to give
  // "data/Sounds".
  fs::path n = p.lexically_normal();
  if (n.has_parent_path() && n.filename().empty()) n = n.parent_path();
  return n;
}

}  // namespace

Resources::Resources(World& world) : WorldSystem(world, SystemSlot::Resources), _root(DefaultRoot()) {}

void Resources::SetDefaultRoot(const fs::path& root) { DefaultRootSlot() = root; }

fs::path Resources::DefaultRoot() { return DefaultRootSlot(); }

// Cache keys are relative paths, so entries read under the old root would answer for files of the
// new one. Pointers already handed out stay valid through their shared ownership.
void Resources::SetRoot(const fs::path& root) {
  _root = root;
  _templates.clear();
  _assets.clear();
}

// Works on the spelling alone, without touching the disk. An empty path passes, since for the
// folder loaders it means the root itself; the single-resource loaders refuse it separately.
bool Resources::CheckPath(const std::string& path, std::string& error) {
  const fs::path p(path);
  if (p.has_root_path()) {
    error = "resource path '" + path + "' is absolute; resource paths are relative to the data root";
    return false;
  }
  // Compares whole path elements: "a..b" is accepted, while "a/../b" is refused even though it
  // would end up inside the root.
  for (const fs::path& part : p) {
    if (part == "..") {
      error = "resource path '" + path + "' leaves the data root";
      return false;
    }
  }
  return true;
}

// ---- text ----

std::optional<std::string> Resources::LoadText(const std::string& path) const {
  std::string error;
  if (path.empty() || !CheckPath(path, error)) {
    log::Error("Resources::LoadText: " + (path.empty() ? std::string("empty resource path") : error));
    return std::nullopt;
  }
  // The first existing candidate decides, so an unreadable .json does not fall back to .txt.
  // Finding none returns nullopt without a log line.
  for (const fs::path& file : {_root / (path + ".json"), _root / (path + ".txt"), _root / path}) {
    if (!IsRegularFile(file)) continue;
    std::optional<std::string> text = ReadFile(file);
    if (!text) log::Error("Resources::LoadText: " + file.string() + ": cannot be read");
    return text;
  }
  return std::nullopt;
}

// ---- templates ----

TemplatePtr Resources::LoadTemplate(const std::string& path, std::string* error, bool warnIfMissing) {
  std::string e;
  bool missing = false;
  // `missing` separates an absent file, whose warning the caller can switch off, from failures
  // that are logged as errors regardless.
  TemplatePtr tpl = FindTemplate(path, /*nesting=*/false, e, &missing);
  if (!tpl) {
    if (missing) {
      if (warnIfMissing) log::Warning("Resources: " + e);
    } else {
      log::Error("Resources: " + e);
    }
    if (error) *error = e;
  }
  return tpl;
}

TemplatePtr Resources::FindTemplate(const std::string& path, bool nesting, std::string& error, bool* missing) {
  if (missing) *missing = false;
  // Template fields come here on every copy; only checked paths are cached.
  if (auto it = _templates.find(path); it != _templates.end()) return it->second.tpl;
  if (path.empty()) return error = "empty template path", nullptr;
  if (!CheckPath(path, error)) return nullptr;

  // A path still on the stack is being parsed further up the call chain. With A loading B and B
  // asking for A, the chain reads "A -> B -> A".
  auto loading = std::find_if(_loading.begin(), _loading.end(), [&](const Loading& l) { return l.path == path; });
  if (loading != _loading.end()) {
    std::string chain;
    for (auto it = loading; it != _loading.end(); ++it) chain += it->path + " -> ";
    chain += path;
    // Nesting a template in itself would never end, but a field merely points at it, so the
    // provisional object can serve once it is published. `handedOut` tells EndLoad that someone
    // may hold it.
    if (nesting) return error = "template '" + path + "' contains itself (" + chain + ")", nullptr;
    if (loading->provisional) {
      loading->handedOut = true;
      return loading->provisional;
    }
    return error = "template '" + path + "' is referred to while its own nested templates load (" + chain + ")",
           nullptr;
  }

  // The suffix is appended rather than substituted, so "Dino.v2" names Dino.v2.json.
  const fs::path file = _root / (path + ".json");
  if (!IsRegularFile(file)) {
    if (missing) *missing = true;
    error = "template '" + path + "' not found (" + file.string() + ")";
    if (path.size() > 5 && path.ends_with(".json")) error += "; resource paths have no extension";
    return nullptr;
  }
  std::optional<std::string> text = ReadFile(file);
  if (!text) return error = file.string() + ": cannot be read", nullptr;
  TemplatePtr tpl = ParseTemplate(GetWorld(), path, file.string(), *text, error);
  if (!tpl) return nullptr;
  // Numbered on completion, so templates cached during an outer load get numbers above that load's
  // firstSeq.
  _templates[path] = CachedTemplate{tpl, ++_seq};
  return tpl;
}

// Records the current _seq as firstSeq, the mark EndLoad compares against.
void Resources::BeginLoad(const std::string& path) { _loading.push_back(Loading{path, nullptr, false, _seq}); }

// Applies to the innermost load. Before this call, a field referring back to the template is
// refused.
void Resources::PublishLoad(const TemplatePtr& provisional) {
  if (!_loading.empty()) _loading.back().provisional = provisional;
}

void Resources::EndLoad(bool ok) {
  if (_loading.empty()) return;
  // Copied because pop_back destroys the entry. If the load began at _seq 7 and cached templates 8
  // and 9, a failure after handing out the provisional object drops 8 and 9 and keeps the rest.
  const Loading done = _loading.back();
  _loading.pop_back();
  if (ok || !done.handedOut) return;
  // Templates checked during this load may hold the failed one in a template
  // field; forget them so the next load checks them again against a good copy.
  std::erase_if(_templates, [&](const auto& entry) { return entry.second.seq > done.firstSeq; });
}

std::vector<std::pair<std::string, TemplatePtr>> Resources::LoadAllTemplates(const std::string& folder) {
  std::vector<std::pair<std::string, TemplatePtr>> out;
  std::string error;
  if (!CheckPath(folder, error)) {
    log::Error("Resources::LoadAllTemplates: " + error);
    return out;
  }
  const fs::path dir = _root / folder;
  std::error_code ec;
  std::vector<std::string> stems;
  // Stays in the one folder, without descending. increment(ec) reports a failure through `ec`
  // where ++ would throw.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && IsRegularFile(it->path())) stems.push_back(it->path().stem().string());
  }
  if (ec) {
    log::Warning("Resources::LoadAllTemplates: folder " + dir.string() + ": " + ec.message());
    return out;
  }
  // Directory order is unspecified; sorting makes the result repeatable. Templates that fail to
  // load are logged by LoadTemplate and left out.
  std::sort(stems.begin(), stems.end());
  for (const std::string& stem : stems)
    if (TemplatePtr tpl = LoadTemplate(Join(folder, stem))) out.emplace_back(stem, std::move(tpl));
  return out;
}

// ---- typed assets ----

void Resources::RegisterAssetType(const std::type_info& type, std::vector<std::string> extensions, AssetLoader loader) {
  const std::string name = ComponentRegistry::Instance().NameOf(type);
  if (!loader || extensions.empty()) {
    log::Error("Resources::RegisterAssetType: asset type '" + name + "' needs a loader and at least one extension");
    return;
  }
  // Accepts "ogg" as well as ".ogg"; the lookups append the extension straight to the path.
  // Registering a type again replaces its entry.
  for (std::string& ext : extensions)
    if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
  AssetTypes()[type] = AssetType{std::move(extensions), std::move(loader)};
}

// The result is type-erased and AssetRef's reader casts it back to `type`, so the registered
// loader must return an object of exactly that type.
std::shared_ptr<const void> Resources::LoadAsset(const std::type_info& type, const std::string& path,
                                                 std::string* error, bool warnIfMissing) {
  std::string e;
  bool missing = false;
  std::shared_ptr<const void> asset = FindAsset(type, path, e, &missing);
  if (!asset) {
    if (missing) {
      if (warnIfMissing) log::Warning("Resources: " + e);
    } else {
      log::Error("Resources: " + e);
    }
    if (error) *error = e;
  }
  return asset;
}

std::shared_ptr<const void> Resources::FindAsset(const std::type_info& type, const std::string& path,
                                                 std::string& error, bool* missing) {
  if (missing) *missing = false;
  // The type is part of the key, so one path can be cached as several asset types.
  const auto key = std::make_pair(std::type_index(type), path);
  if (auto it = _assets.find(key); it != _assets.end()) return it->second;
  if (path.empty()) return error = "empty asset path", nullptr;
  if (!CheckPath(path, error)) return nullptr;
  const std::string typeName = ComponentRegistry::Instance().NameOf(type);
  auto typeIt = AssetTypes().find(type);
  if (typeIt == AssetTypes().end()) return error = "asset type '" + typeName + "' is not registered", nullptr;

  std::string tried;
  for (const std::string& ext : typeIt->second.extensions) {
    const fs::path file = _root / (path + ext);
    if (!IsRegularFile(file)) {
      tried += (tried.empty() ? "" : ", ") + ext;
      continue;
    }
    std::string why;
    std::shared_ptr<const void> asset = typeIt->second.loader(file, why);
    // An existing file that fails to load ends the search without trying further extensions. The
    // failure is not cached, so a later call reads the file again.
    if (!asset) return error = file.string() + ": " + (why.empty() ? "cannot be read as " + typeName : why), nullptr;
    _assets[key] = asset;
    return asset;
  }
  if (missing) *missing = true;
  error = typeName + " '" + path + "' not found under " + _root.string() + " (tried " + tried + ")";
  return nullptr;
}

std::vector<std::pair<std::string, std::shared_ptr<const void>>> Resources::LoadAllAssets(const std::type_info& type,
                                                                                          const std::string& folder) {
  std::vector<std::pair<std::string, std::shared_ptr<const void>>> out;
  std::string error;
  if (!CheckPath(folder, error)) {
    log::Error("Resources::LoadAllAssets: " + error);
    return out;
  }
  auto typeIt = AssetTypes().find(type);
  if (typeIt == AssetTypes().end()) {
    log::Error("Resources::LoadAllAssets: asset type '" + ComponentRegistry::Instance().NameOf(type) +
               "' is not registered");
    return out;
  }
  const std::vector<std::string> extensions = typeIt->second.extensions;

  // Resource paths (relative, without extension) of every matching file; a
  // stem with two extensions is one resource, read by LoadAsset's preference.
  const fs::path base = Join(folder, "");
  const fs::path dir = FolderPath(_root / base);
  std::error_code ec;
  std::set<fs::path> resources;  // path order, name by name
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!IsRegularFile(it->path())) continue;
    const std::string name = it->path().filename().string();
    for (const std::string& ext : extensions) {
      // A suffix test also handles extensions with several dots. The size check skips a file named
      // just ".wav", which would leave an empty name.
      if (name.size() > ext.size() && name.ends_with(ext)) {
        // With base "Sounds", the file data/Sounds/Dino/Roar.wav becomes "Sounds/Dino/Roar.wav",
        // then "Sounds/Dino/Roar".
        fs::path rel = base / it->path().lexically_relative(dir);
        rel.replace_filename(name.substr(0, name.size() - ext.size()));
        resources.insert(rel);
        break;
      }
    }
  }
  if (ec) {
    log::Warning("Resources::LoadAllAssets: folder " + dir.string() + ": " + ec.message());
    return out;
  }

  // Results are keyed by bare stem, so the last in path order wins: a/Hit at index 0 is nulled
  // when b/Hit arrives at index 1. Erasing waits until the end because it would shift the indexes
  // held here.
  std::map<std::string, size_t> byStem;
  for (const fs::path& rel : resources) {
    // generic_string uses forward slashes on each platform, matching how callers spell paths and
    // thus the cache keys. An asset that fails is skipped before it can displace an earlier one of
    // the same stem.
    std::shared_ptr<const void> asset = LoadAsset(type, rel.generic_string());
    if (!asset) continue;
    const std::string stem = rel.filename().string();
    if (auto it = byStem.find(stem); it != byStem.end()) out[it->second].second = nullptr;  // replaced below
    byStem[stem] = out.size();
    out.emplace_back(stem, std::move(asset));
  }
  std::erase_if(out, [](const auto& entry) { return entry.second == nullptr; });
  return out;
}

}  // namespace engine

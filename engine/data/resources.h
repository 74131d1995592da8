#pragma once
// Resources by path under the data root: "Maps/Map0", "Sounds/Effects".
// A path has no extension; each asset type knows its file extensions.
//
//   auto& res = world.GetSystem<Resources>();
//   TemplatePtr map = res.LoadTemplate("Maps/Map0");          // cached, checked
//   auto clips = res.LoadAll<AudioClip>("Sounds/Effects");    // every clip in the folder
//   std::optional<std::string> cfg = res.LoadText("QVConfigData");
//
// Missing assets are not errors here: loads return null / empty (logged as a
// warning) and the caller decides. Malformed ones (a template that fails its
// check, a file its loader rejects) are logged as errors with the file and the
// JSON path, and also return null; a failed load is not cached, so a fixed file
// loads on the next call. Paths come from data files, so one that tries to
// leave the root ("../x", "/etc/x") is refused with a log line.
// Main thread only (like the rest of the world).
#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/data/field_traits.h"
#include "engine/scene/world.h"

namespace engine {

class Resources : public WorldSystem {
 public:
  explicit Resources(World& world);

  // Root used by worlds created from now on (the app sets it from --data).
  static void SetDefaultRoot(const std::filesystem::path& root);
  static std::filesystem::path DefaultRoot();

  const std::filesystem::path& Root() const { return _root; }
  // Changes this world's root and forgets everything cached from the old one.
  void SetRoot(const std::filesystem::path& root);

  // Text of the file at `path` + ".json", else + ".txt", else the exact name.
  // Not cached; nullopt when there is none (not logged) or it cannot be read.
  std::optional<std::string> LoadText(const std::string& path) const;

  // The template at `path` + ".json", parsed and checked once, then cached.
  // On failure returns null and, when `error` is given, the message ("file:
  // /json/path: what is wrong"); the message is logged either way.
  TemplatePtr LoadTemplate(const std::string& path, std::string* error = nullptr, bool warnIfMissing = true);
  // Every *.json file directly in `folder` ("" is the root) as a template, keyed
  // by file stem and sorted by it. Templates that fail their check are logged
  // and left out.
  std::vector<std::pair<std::string, TemplatePtr>> LoadAllTemplates(const std::string& folder);

  // ---- typed assets ----
  // A loader reads one file into an asset; it returns null with `error` set on failure.
  using AssetLoader =
      std::function<std::shared_ptr<const void>(const std::filesystem::path& file, std::string& error)>;
  // Registers (or replaces) how assets of a type are read and which extensions
  // they have (".wav"; tried in this order). Process-wide; do it at start-up.
  static void RegisterAssetType(const std::type_info& type, std::vector<std::string> extensions,
                                AssetLoader loader);
  template <class T>
  static void RegisterAssetType(std::vector<std::string> extensions,
                                std::function<std::shared_ptr<const T>(const std::filesystem::path&, std::string&)> f) {
    RegisterAssetType(typeid(T), std::move(extensions),
                      [f](const std::filesystem::path& p, std::string& e) -> std::shared_ptr<const void> {
                        return f(p, e);
                      });
  }

  // The asset of `type` at `path` + the first registered extension that exists,
  // cached per (type, path). Null with `error` when the type is not registered,
  // no file exists or the loader fails.
  std::shared_ptr<const void> LoadAsset(const std::type_info& type, const std::string& path,
                                        std::string* error = nullptr, bool warnIfMissing = true);
  // Every asset of `type` in `folder` and its subfolders, loaded in path order
  // (std::filesystem::path order, name by name: "a", "b", "z/a") and keyed by
  // file stem. Stems repeat across subfolders; a repeated stem keeps the last
  // one loaded, in that one's place. Files failing to load are logged and left out.
  std::vector<std::pair<std::string, std::shared_ptr<const void>>> LoadAllAssets(const std::type_info& type,
                                                                                 const std::string& folder);

  template <class T>
  std::shared_ptr<const T> Load(const std::string& path, bool warnIfMissing = true) {
    return std::static_pointer_cast<const T>(LoadAsset(typeid(T), path, nullptr, warnIfMissing));
  }
  template <class T>
  std::vector<std::pair<std::string, std::shared_ptr<const T>>> LoadAll(const std::string& folder) {
    std::vector<std::pair<std::string, std::shared_ptr<const T>>> out;
    for (auto& [name, a] : LoadAllAssets(typeid(T), folder))
      out.emplace_back(name, std::static_pointer_cast<const T>(a));
    return out;
  }

 private:
  friend class TemplateBuilder;

  // A template whose check is under way. `provisional` is set once its root's
  // component types are known, so template fields may refer to it (a template
  // that spawns copies of itself) before its check ends.
  struct Loading {
    std::string path;
    TemplatePtr provisional;
    bool handedOut = false;
    uint64_t firstSeq = 0;  // cache entries made after this belong to this load
  };
  struct CachedTemplate {
    TemplatePtr tpl;
    uint64_t seq = 0;
  };

  // Refuses paths that leave the root; `error` says why.
  static bool CheckPath(const std::string& path, std::string& error);
  // Loads without logging. `nesting` is true for a copy ("template" key), where
  // a template still being checked is a cycle; false for a template field, which
  // gets the provisional one. `missing` tells a missing file from a bad one.
  TemplatePtr FindTemplate(const std::string& path, bool nesting, std::string& error, bool* missing = nullptr);
  std::shared_ptr<const void> FindAsset(const std::type_info& type, const std::string& path, std::string& error,
                                        bool* missing = nullptr);
  void BeginLoad(const std::string& path);
  void PublishLoad(const TemplatePtr& provisional);
  // Ends the innermost load. A failed load whose provisional template was handed
  // out drops what was cached during it, so nothing keeps a template that failed.
  void EndLoad(bool ok);

  std::filesystem::path _root;
  std::map<std::string, CachedTemplate> _templates;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> _assets;
  std::vector<Loading> _loading;
  uint64_t _seq = 0;
};

}  // namespace engine

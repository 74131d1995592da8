#pragma once
// Resources by path under the data root: "Maps/Map0", "Sounds/Effects".
// A path has no extension; each asset type knows its file extensions.
//
//   auto& res = world.GetSystem<Resources>();
//   TemplatePtr map = res.LoadTemplate("Maps/Map0");          // cached, checked
//   auto clips = res.LoadAll<AudioClip>("Sounds/Effects");    // every clip in the folder
//   std::optional<std::string> cfg = res.LoadText("QVConfigData");
//
// Missing assets are not errors here: loads return null / empty and the caller
// decides. Malformed ones (a template that fails its check) are logged with the
// file and the JSON path, and also return null.
#include <filesystem>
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
  void SetRoot(const std::filesystem::path& root);

  // Text of the file at `path` + one of ".json", ".txt", or the exact name.
  std::optional<std::string> LoadText(const std::string& path) const;

  // The template at `path` + ".json", parsed and checked once, then cached.
  // On failure returns null and, when `error` is given, the message ("file:
  // /json/path: what is wrong"); the message is logged either way.
  TemplatePtr LoadTemplate(const std::string& path, std::string* error = nullptr);
  // Every template directly in `folder` (by file name, sorted), each checked.
  std::vector<std::pair<std::string, TemplatePtr>> LoadAllTemplates(const std::string& folder);

  // ---- typed assets ----
  // A loader reads one file into an asset; it returns null with `error` set on failure.
  using AssetLoader =
      std::function<std::shared_ptr<const void>(const std::filesystem::path& file, std::string& error)>;
  // Registers how assets of a type are read and which extensions they have (".wav").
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

  std::shared_ptr<const void> LoadAsset(const std::type_info& type, const std::string& path,
                                        std::string* error = nullptr);
  // Every asset of `type` in `folder` and its subfolders, keyed by file stem, in
  // path order (so a repeated name keeps the last one loaded).
  std::vector<std::pair<std::string, std::shared_ptr<const void>>> LoadAllAssets(const std::type_info& type,
                                                                                 const std::string& folder);

  template <class T>
  std::shared_ptr<const T> Load(const std::string& path) {
    return std::static_pointer_cast<const T>(LoadAsset(typeid(T), path));
  }
  template <class T>
  std::vector<std::pair<std::string, std::shared_ptr<const T>>> LoadAll(const std::string& folder) {
    std::vector<std::pair<std::string, std::shared_ptr<const T>>> out;
    for (auto& [name, a] : LoadAllAssets(typeid(T), folder))
      out.emplace_back(name, std::static_pointer_cast<const T>(a));
    return out;
  }

 private:
  std::filesystem::path _root;
  std::map<std::string, TemplatePtr> _templates;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> _assets;
};

}  // namespace engine

#pragma once
// AResourcesManager: base of the components that load resources by path.
//
// Load<T> of a component type returns the template whose root carries a T
// (an empty handle when there is none); Load<T> of an asset type (audio clip,
// sprite) returns the asset. LoadDictionary<T> loads every asset of a folder
// keyed by asset name, a repeated name replacing the earlier one. Missing
// assets are not errors: callers test the result.
#include <map>
#include <string>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "foundation/qv_behaviour.h"
#include "services/qv_log_categories.h"

class AResourcesManager : public QVBehaviour {
 public:
  template <class T>
  using Loaded = std::conditional_t<std::is_base_of_v<engine::Component, T>, engine::TemplateRef<T>, engine::AssetRef<T>>;

  template <class T>
  Loaded<T> Load(const std::string& path) {
    auto& res = GetWorld().template GetSystem<engine::Resources>();
    if constexpr (std::is_base_of_v<engine::Component, T>) {
      // A missing asset is the caller's to handle: no warning of our own.
      engine::TemplatePtr tpl = res.LoadTemplate(path, nullptr, /*warnIfMissing=*/false);
      if (!tpl || !tpl->RootHas(typeid(T))) return {};
      return engine::TemplateRef<T>{tpl};
    } else {
      return engine::AssetRef<T>{res.template Load<T>(path, /*warnIfMissing=*/false)};
    }
  }

  template <class T>
  std::map<std::string, Loaded<T>> LoadDictionary(const std::string& path) {
    auto& res = GetWorld().template GetSystem<engine::Resources>();
    std::map<std::string, Loaded<T>> out;
    int count = 0;
    if constexpr (std::is_base_of_v<engine::Component, T>) {
      for (auto& [name, tpl] : res.LoadAllTemplates(path)) {
        if (!tpl || !tpl->RootHas(typeid(T))) continue;
        out[name] = engine::TemplateRef<T>{tpl};
        ++count;
      }
    } else {
      for (auto& [name, asset] : res.template LoadAll<T>(path)) {
        out[name] = engine::AssetRef<T>{asset};
        ++count;
      }
    }
    DebugLog("[" + path + "] : " + std::to_string(count) + " " +
             engine::ComponentRegistry::Instance().NameOf(typeid(T)) + " load !");
    return out;
  }

 protected:
  // Written only while the ResourceLoad log category is on.
  void DebugLog(const std::string& message) const {
    if (IsLogCategoryOn(ResourceLoad)) engine::log::Debug("[Morvane - Ressource Loader] " + message);
  }
};

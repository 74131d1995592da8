#pragma once
// Templates ("prefabs"): JSON descriptions of an object tree, instantiated as copies.
//
// File format (one object; children nest the same way):
//   {
//     "name": "Raptor", "tag": "Follower", "layer": 9, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [
//       {"type": "DinoFollower", "enabled": true, "value": 2,
//        "fxJoin": {"template": "Fx/Join"}, "head": {"object": "Body/Head"}}
//     ],
//     "children": [
//       {"name": "Body", "children": [{"name": "Head"}]},
//       {"template": "Dinos/Raptor", "name": "R2", "position": [4, 0, 1],
//        "set": {"DinoFollower": {"value": 3}}}
//     ]
//   }
// "rotation" is Euler degrees [x, y, z] (or a quaternion [x, y, z, w]). Object
// references are paths of names from the template's root ("" is the root).
// A child with "template" is a copy of another template; it may override name,
// tag, layer, active, pose, and component fields through "set" (by type name,
// for the first component of that type on the copy's root).
//
// Instantiation is all-or-nothing: the tree is built outside the scene, every
// field is read and every reference resolved, and only then is it attached and
// its hooks run (Awake in execution order then hierarchy order, then OnEnable;
// Start before the next frame). On any error nothing joins the scene and the
// error names the file and the JSON path.
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/field_traits.h"
#include "engine/scene/world.h"

namespace engine {

class Template {
 public:
  Template(std::string resourcePath, std::string filePath, nlohmann::json json);

  const std::string& Path() const { return _path; }       // "Dinos/Raptor"
  const std::string& FilePath() const { return _file; }   // the file, for messages
  const nlohmann::json& Json() const { return _json; }
  std::string RootName() const;
  // Whether the root object carries a component of `type` (or a subclass).
  bool RootHas(const std::type_info& type) const;

 private:
  friend class TemplateBuilder;
  std::string _path, _file;
  nlohmann::json _json;
  std::vector<const std::type_info*> _rootTypes;  // filled by the check on load
};

// Parses and checks a template: JSON syntax, structure, component types, field
// names and kinds, references and nested templates (by a trial build that runs
// no hooks). Returns null with `error` ("file: /json/path: message") on failure.
TemplatePtr ParseTemplate(World& world, const std::string& resourcePath, const std::string& filePath,
                          const std::string& text, std::string& error);

struct InstantiateOptions {
  std::optional<Vec3> position;  // world position; the template's own when absent
  std::optional<Quat> rotation;  // world rotation; the template's own when absent
  SceneObject* parent = nullptr;  // top level when null
};

// Builds a copy of `tpl` in `world`. Returns the root, or null with `error` set.
SceneObject* Instantiate(World& world, const TemplatePtr& tpl, const InstantiateOptions& options = {},
                         std::string* error = nullptr);

template <class T>
T* Instantiate(World& world, const TemplateRef<T>& tpl, const InstantiateOptions& options = {},
               std::string* error = nullptr) {
  SceneObject* root = Instantiate(world, tpl.tpl, options, error);
  if constexpr (std::is_same_v<T, SceneObject>) {
    return root;
  } else {
    return root ? root->GetComponent<T>() : nullptr;
  }
}

}  // namespace engine

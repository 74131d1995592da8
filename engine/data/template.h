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
// Keys of an object, all optional: name (string; the root defaults to the file's
// name, "Dinos/Raptor" -> "Raptor", a child to "Object"), tag (string), layer
// (integer 0..31), active (boolean), position and scale ([x, y, z], local to the
// parent), rotation (Euler degrees [x, y, z] or a quaternion [x, y, z, w]),
// components, children, template and set. Any other key is an error. A
// component entry holds "type" (a name registered with ComponentRegistry), an
// optional "enabled", and the type's fields; an unknown field is an error.
//
// Object references are paths of names from the root of the file they are
// written in ("" or "." is that root; "Body/Head" a grandchild), so they may
// point at objects later in the file and into nested copies ("R2/Body/Head").
//
// An object with "template" is a copy of another template (the root may be one
// too: a variant). It keeps that template's tree, whose own references stay
// inside the copy; it may override name, tag, layer, active and pose, add
// components and children, and override fields through "set" ({"TypeName":
// {"field": value}}, for the first component on the copy's root that is a
// TypeName; an error when there is none). "set" values are read in the scope of
// the file that writes them. A template that contains itself, directly or
// through others, is an error; a template *field* (TemplateRef) may refer to
// any template, its own file included.
//
// Instantiation is all-or-nothing: the tree is built outside the scene, every
// field is read and every reference resolved, and only then is it attached and
// its hooks run (Awake in execution order then hierarchy order, then OnEnable;
// Start before the next frame). On any error nothing joins the scene and the
// error names the file and the JSON path.
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/field_traits.h"
#include "engine/scene/world.h"

namespace engine {

namespace detail {
struct TemplatePlan;  // the checked, ready-to-build form of a template (template.cpp)
}

// A loaded template. Immutable once loaded; shared by every copy and by the
// Resources cache (hold it as TemplatePtr).
class Template {
 public:
  Template(std::string resourcePath, std::string filePath, nlohmann::json json);

  const std::string& Path() const { return _path; }       // "Dinos/Raptor"
  const std::string& FilePath() const { return _file; }   // the file, for messages
  const nlohmann::json& Json() const { return _json; }
  // Name the root of a copy gets unless the copy renames it.
  std::string RootName() const;
  // Whether the root object carries a component of `type` (or a subclass). Known
  // for templates from ParseTemplate / Resources; base types count when they are
  // registered with ComponentRegistry before the template loads. False for a
  // Template constructed by hand.
  bool RootHas(const std::type_info& type) const;

 private:
  friend class TemplateBuilder;
  std::string _path, _file;
  nlohmann::json _json;
  std::vector<std::type_index> _rootTypes;  // every registered type the root has; filled by the check
  std::shared_ptr<const detail::TemplatePlan> _plan;  // null until checked
};

// Parses and checks a template: JSON syntax, structure, component types, field
// names and kinds, references and nested templates (by a trial build that runs
// no hooks). Nested templates and template fields load through the world's
// Resources. Returns null with `error` on failure: "file: /json/path: message",
// or "file: line L, column C: message" for a syntax error. Does not log.
TemplatePtr ParseTemplate(World& world, const std::string& resourcePath, const std::string& filePath,
                          const std::string& text, std::string& error);

struct InstantiateOptions {
  // World pose of the copy's root, applied under `parent`. When absent the
  // template's own position / rotation are used as the local pose.
  std::optional<Vec3> position = std::nullopt;
  std::optional<Quat> rotation = std::nullopt;
  SceneObject* parent = nullptr;  // top level when null; must be in the scene
};

// Builds a copy of `tpl` in `world`. Returns the root, or null with `error` set
// (and logged): a null template, a `parent` that is destroyed, detached or of
// another world, or a template that fails to build. A Template constructed by
// hand (not through ParseTemplate) is checked on every call.
SceneObject* Instantiate(World& world, const TemplatePtr& tpl, const InstantiateOptions& options = {},
                         std::string* error = nullptr);

// Loads the template at `resourcePath` through the world's Resources and
// instantiates it at the top level with its own pose. Null with `error` set
// when it cannot be loaded or built.
SceneObject* LoadScene(World& world, const std::string& resourcePath, std::string* error = nullptr);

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

// Templates: checking a file once into a plan, and building copies from plans.
//
// [SECTION] Plan: the checked form of a template
// [SECTION] Messages: "file: /json/pointer: what is wrong"
// [SECTION] TemplateBuilder: compile (structure), nested loads, build (two passes)
// [SECTION] Public entry points
#include "engine/data/template.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/json_text.h"
#include "engine/data/resources.h"

namespace engine {

// ---- [SECTION] Plan ----

namespace detail {

// One configured field: its reader (copied, so a later re-registration of the
// type cannot leave the plan pointing at freed readers) and its JSON value.
struct FieldPlan {
  FieldInfo info;
  // Copied out of the template's JSON and left unread here. Each build reads it again through
  // `info.read`, so one plan can fill any number of component instances.
  nlohmann::json value;
  // JSON pointer of this field in the file that declares it, kept so an error in the field pass
  // can still name the exact spot.
  std::string pointer;
};

// One entry of "components". Compiling settles the type and the field names only; the field values
// stay JSON until ReadFields.
struct ComponentPlan {
  std::string typeName;
  // Copied from the registry. CompileComponent refuses a type without a factory, so a compiled
  // plan can call this unchecked, though the result may still be null.
  std::function<std::unique_ptr<Component>()> create;
  // Unset means the file says nothing, and the flag the component was created with stays.
  std::optional<bool> enabled;
  std::vector<FieldPlan> fields;
  std::string pointer;
};

// "set": {"TypeName": {...}} on a copy.
struct SetPlan {
  std::string typeName;
  // Is-a test that picks the target on the copy's root. Naming a base type here therefore also
  // matches a component of a derived type.
  std::function<bool(const Component&)> isInstance;
  std::optional<bool> enabled;
  std::vector<FieldPlan> fields;
  std::string pointer;
};

// One object of the file. The optionals separate "not written" from a written value: on a copy, an
// unset entry keeps what the inner template gave the object, while a set one overwrites it.
struct NodePlan {
  std::string pointer;  // "" for the root, "/children/1" ...
  std::optional<std::string> name, tag;
  std::optional<int> layer;
  std::optional<bool> active;
  std::optional<Vec3> position, scale;
  std::optional<Quat> rotation;
  std::string nestedPath;  // "template": a copy of another template
  // Shared ownership: the plan keeps the inner template alive, and with it the inner plan that
  // Populate walks and the pending fields point into.
  TemplatePtr nested;      // loaded after the structure check
  std::vector<SetPlan> sets;
  std::vector<ComponentPlan> components;
  std::vector<NodePlan> children;
};

// Root node plus the name that an instance gets when its file may not state one; Compile works
// that name out once.
struct TemplatePlan {
  NodePlan root;
  std::string rootName;
};

}  // namespace detail

using detail::ComponentPlan;
using detail::FieldPlan;
using detail::NodePlan;
using detail::SetPlan;
using detail::TemplatePlan;

namespace {

// Used for a child that has neither a "name" nor a "template". A copy takes its inner template's
// root name instead.
constexpr const char* DEFAULT_CHILD_NAME = "Object";

// Feeds the spelling suggestions only. The keys really accepted are the branches of CompileNode,
// so a new key has to be added in both places.
const char* const NODE_KEYS[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                 "scale", "components", "children", "template", "set"};

// The root's pointer is the empty string, which would leave a gap in "file: pointer: message"; it
// is shown as "/".
std::string Display(const std::string& pointer) { return pointer.empty() ? "/" : pointer; }

// Last path segment: "Maps/Map0" gives "Map0", and a path without a slash is returned whole.
std::string StemOf(const std::string& resourcePath) {
  const auto slash = resourcePath.rfind('/');
  return slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
}

// Levenshtein distance kept in a single row. After round i, row[j] is the cost of turning the
// first i characters of `a` into the first j of `b`; "sped" to "speed" gives 1 for the one
// inserted letter.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] is the next column's diagonal, so it has to be saved before the line below
      // overwrites it.
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// " (did you mean 'speed'?)" for a typo close to one of `candidates`.
template <class Names>
std::string Suggestion(const std::string& word, const Names& candidates) {
  // Short words are close to everything; a long shared start ("childs",
  // "children") earns a little more slack.
  const size_t limit = word.size() < 4 ? 1 : 2;
  std::string best;
  size_t bestDistance = 0;
  bool found = false;
  for (const auto& c : candidates) {
    // Lets one template serve both the array of C strings and a vector of std::string.
    const std::string name = c;
    const size_t d = EditDistance(word, name);
    // The form with both end iterators stops at the shorter word, so candidates shorter than
    // `word` are not read past their end.
    const auto mismatch = std::mismatch(word.begin(), word.end(), name.begin(), name.end());
    const bool sharedStart = mismatch.first - word.begin() >= 4;
    // "childs" against "children" costs 3, over the limit of 2, but the five shared letters let it
    // through. The strict `<` keeps the earliest candidate on a tie.
    if ((d <= limit || (sharedStart && d <= 3)) && (!found || d < bestDistance)) {
      best = name;
      bestDistance = d;
      found = true;
    }
  }
  return found ? " (did you mean '" + best + "'?)" : "";
}

// Readers of vectors prefix element errors with "[i]: ", readers of objects
// (a renderer's parts) with "/key: "; turn those into pointer tokens so the
// message points at the element itself.
void MoveIndicesToPointer(std::string& pointer, std::string& what) {
  // Peels one prefix per round, outermost first. With pointer "/parts" and text "[2]: /color:
  // expected a string", the rounds append "/2" and then "/color", leaving "expected a string". The
  // size test also keeps what[0] from being read on an empty message.
  while (what.size() > 3 && (what[0] == '[' || what[0] == '/')) {
    const bool index = what[0] == '[';
    const auto close = what.find(index ? "]: " : ": ");
    // No terminator, or an empty token such as "[]: ", means the text is ordinary prose and stays
    // as it is.
    if (close == std::string::npos || close == 1) return;
    const std::string token = what.substr(1, close - 1);
    // An index must be all digits and a key must hold no space, slash, tilde or quote. Otherwise a
    // message that merely begins with a bracket or slash would be cut up as if it were a pointer.
    const bool fits = index ? std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })
                            : token.find_first_of(" /~'\"") == std::string::npos;
    if (!fits) return;
    pointer += "/" + token;
    what = what.substr(close + (index ? 3 : 2));
  }
}

// Pose values use the field readers, which need a context they never call.
class NoReferences final : public FieldContext {
 public:
  SceneObject* ResolveObject(const std::string&) override { return nullptr; }
  TemplatePtr LoadTemplate(const std::string&, std::string& error) override {
    error = "no template here";
    return nullptr;
  }
  bool TemplateHas(const TemplatePtr&, const std::type_info&) override { return false; }
  std::shared_ptr<const void> LoadAsset(const std::type_info&, const std::string&, std::string& error) override {
    error = "no asset here";
    return nullptr;
  }
};

}  // namespace

// ---- [SECTION] Template ----

Template::Template(std::string resourcePath, std::string filePath, nlohmann::json json)
    : _path(std::move(resourcePath)), _file(std::move(filePath)), _json(std::move(json)) {}

// The plan's name is the settled one. While a template is still being checked it has no plan, so
// the name comes from its own JSON, then from the path; an inner template's name is not consulted
// in that case.
std::string Template::RootName() const {
  if (_plan) return _plan->rootName;
  if (_json.is_object()) {
    auto it = _json.find("name");
    if (it != _json.end() && it->is_string()) return it->get<std::string>();
  }
  return StemOf(_path);
}

// Answers from the list Parse fills before it publishes the provisional template, so it works
// while the check is still running. Base types match too, because RootTypes lists them.
bool Template::RootHas(const std::type_info& type) const {
  const std::type_index wanted(type);
  return std::find(_rootTypes.begin(), _rootTypes.end(), wanted) != _rootTypes.end();
}

// ---- [SECTION] TemplateBuilder ----

class TemplateBuilder final : public FieldContext {
 public:
  TemplateBuilder(World& world, Resources& resources) : _world(world), _res(resources) {}

  static TemplatePtr Parse(World& world, const std::string& resourcePath, const std::string& filePath,
                           const std::string& text, std::string& error);
  static SceneObject* Instantiate(World& world, const TemplatePtr& tpl, const InstantiateOptions& options,
                                  std::string& error);

  // FieldContext
  SceneObject* ResolveObject(const std::string& path) override;
  TemplatePtr LoadTemplate(const std::string& resourcePath, std::string& error) override;
  bool TemplateHas(const TemplatePtr& tpl, const std::type_info& type) override;
  std::shared_ptr<const void> LoadAsset(const std::type_info& type, const std::string& resourcePath,
                                        std::string& error) override;

 private:
  // References resolve from the root of the file being read; a nested copy has
  // its own scope, linked to the one it sits in for messages.
  struct Scope {
    // The object that "" and "." resolve to, and where path lookups start. For a nested copy it is
    // the object carrying the "template" key, not a child of it.
    SceneObject* root;
    const Template* tpl;
    const Scope* outer;
    std::string entryPointer;  // where the copy sits in the outer file
  };
  // Work queued by pass 1 for pass 2. These are raw pointers: the component belongs to the
  // detached tree, the fields to a plan and the scope to `_scopes`, so all three must stay in
  // place until ReadFields ends.
  struct PendingFields {
    Component* component;
    const std::vector<FieldPlan>* fields;
    const Scope* scope;
  };

  // Structure: keys, kinds of plain values, component types and field names.
  bool CompileNode(const Template& tpl, const nlohmann::json& j, const std::string& pointer, NodePlan& out);
  bool CompileComponent(const Template& tpl, const nlohmann::json& j, const std::string& pointer, ComponentPlan& out);
  // Fields of a component entry (`isEntry`: its "type" key is skipped) or of a
  // "set" block; "enabled" is the component's flag in both.
  bool CompileFields(const Template& tpl, const ComponentType& type, const nlohmann::json& j,
                     const std::string& pointer, bool isEntry, std::vector<FieldPlan>& out,
                     std::optional<bool>& enabled);
  // Nested copies, loaded through Resources (where cycles are caught).
  bool LoadNested(const Template& tpl, NodePlan& node);
  bool LoadNestedTree(const Template& tpl, NodePlan& node);
  std::vector<std::type_index> RootTypes(const NodePlan& root) const;
  // `rootKnown`, if given, runs once the root's own copy has loaded and before any child's copy
  // does.
  std::shared_ptr<TemplatePlan> Compile(const Template& tpl, const std::function<void(const NodePlan&)>& rootKnown);

  // Building: pass 1 makes objects and components, pass 2 reads every field.
  std::unique_ptr<SceneObject> Build(const Template& tpl, const TemplatePlan& plan);
  bool Populate(const NodePlan& node, SceneObject& obj, const Scope& scope, const std::string& defaultName);
  bool ReadFields();

  bool Fail(const Template& tpl, std::string pointer, std::string what);
  bool Fail(const Scope& scope, std::string pointer, std::string what);

  World& _world;
  Resources& _res;
  std::deque<Scope> _scopes;  // deque: scopes are pointed at while more are added
  // Order matters: fields are read in the order queued, so a later entry for the same component
  // overwrites an earlier one. Nothing clears this list or `_scopes`, so a builder serves one
  // Build; Parse and Instantiate each make a fresh one.
  std::vector<PendingFields> _pending;
  // Scope of the entry being read. ResolveObject gets only a path, so this is how it knows which
  // root to start from.
  const Scope* _current = nullptr;
  // Written by Fail; Parse and Instantiate hand it to their caller when a step returns false or
  // null.
  std::string _error;
};

// For errors in the file being compiled. Returning false lets callers write `return Fail(...)` and
// unwind in one statement.
bool TemplateBuilder::Fail(const Template& tpl, std::string pointer, std::string what) {
  MoveIndicesToPointer(pointer, what);
  _error = tpl.FilePath() + ": " + Display(pointer) + ": " + what;
  return false;
}

// For errors while building. It walks outwards and puts each enclosing file in front, so a bad
// field in a nested door reads "map.json: /children/1/template: in template 'Door': door.json:
// /components/0/speed: ...".
bool TemplateBuilder::Fail(const Scope& scope, std::string pointer, std::string what) {
  MoveIndicesToPointer(pointer, what);
  std::string message = scope.tpl->FilePath() + ": " + Display(pointer) + ": " + what;
  for (const Scope* s = &scope; s->outer; s = s->outer)
    message = s->outer->tpl->FilePath() + ": " + Display(s->entryPointer) + ": in template '" + s->tpl->Path() +
              "': " + message;
  _error = std::move(message);
  return false;
}

// -- compile --

bool TemplateBuilder::CompileNode(const Template& tpl, const nlohmann::json& j, const std::string& pointer,
                                  NodePlan& out) {
  out.pointer = pointer;
  if (!j.is_object()) return Fail(tpl, pointer, "expected an object");
  NoReferences none;
  // Held back until every key is read: nlohmann::json iterates keys in sorted order, so "set"
  // arrives before "template" and `nestedPath` is not yet known.
  const nlohmann::json* set = nullptr;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    const std::string at = pointer + "/" + JsonPointerToken(key);
    std::string e;
    if (key == "name" || key == "tag") {
      if (!v.is_string()) return Fail(tpl, at, "expected a string");
      (key == "name" ? out.name : out.tag) = v.get<std::string>();
    } else if (key == "layer") {
      // 3.0 is refused, since JSON floats are not integers here. An unsigned value too large for
      // int64_t converts to a negative number and fails the lower bound.
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31)
        return Fail(tpl, at, "expected a layer, an integer 0..31");
      out.layer = static_cast<int>(v.get<int64_t>());
    } else if (key == "active") {
      if (!v.is_boolean()) return Fail(tpl, at, "expected a boolean");
      out.active = v.get<bool>();
    } else if (key == "position" || key == "scale") {
      Vec3 p;
      if (!FieldTraits<Vec3>::Read(v, p, none, e)) return Fail(tpl, at, e);
      (key == "position" ? out.position : out.scale) = p;
    } else if (key == "rotation") {
      Quat q;
      if (!FieldTraits<Quat>::Read(v, q, none, e)) return Fail(tpl, at, e);
      out.rotation = q;
    } else if (key == "template") {
      if (!v.is_string() || v.get<std::string>().empty()) return Fail(tpl, at, "expected a template path");
      out.nestedPath = v.get<std::string>();
    } else if (key == "set") {
      if (!v.is_object()) return Fail(tpl, at, "expected an object {\"TypeName\": {\"field\": value}}");
      set = &v;
    } else if (key == "components") {
      if (!v.is_array()) return Fail(tpl, at, "expected an array of components");
      // Sized up front so each entry is compiled in place, and array index i matches the
      // "/components/i" in its pointer.
      out.components.resize(v.size());
      for (size_t i = 0; i < v.size(); ++i)
        if (!CompileComponent(tpl, v[i], at + "/" + std::to_string(i), out.components[i])) return false;
    } else if (key == "children") {
      if (!v.is_array()) return Fail(tpl, at, "expected an array of objects");
      out.children.resize(v.size());
      for (size_t i = 0; i < v.size(); ++i)
        if (!CompileNode(tpl, v[i], at + "/" + std::to_string(i), out.children[i])) return false;
    } else {
      // An unknown key fails the whole template instead of being skipped, so a typo cannot
      // silently drop a setting.
      return Fail(tpl, at, "unknown key '" + key + "'" + Suggestion(key, NODE_KEYS));
    }
  }
  if (set) {
    const std::string at = pointer + "/set";
    if (out.nestedPath.empty()) return Fail(tpl, at, "\"set\" only applies to a copy of a template (\"template\")");
    // Blocks are taken in sorted order of type name. If two of them match the same component, say
    // one by base type and one by derived type, the later name wins on a shared field.
    for (auto it = set->begin(); it != set->end(); ++it) {
      const std::string typeAt = at + "/" + JsonPointerToken(it.key());
      const ComponentType* type = ComponentRegistry::Instance().Find(it.key());
      if (!type)
        return Fail(
            tpl, typeAt,
            "unknown component type '" + it.key() + "'" + Suggestion(it.key(), ComponentRegistry::Instance().Names()));
      if (!it.value().is_object()) return Fail(tpl, typeAt, "expected an object of fields");
      SetPlan sp;
      sp.typeName = it.key();
      sp.isInstance = type->isInstance;
      sp.pointer = typeAt;
      // `isEntry` is false because the type name is the block's key; a "type" key inside the block
      // is looked up as an ordinary field.
      if (!CompileFields(tpl, *type, it.value(), typeAt, false, sp.fields, sp.enabled)) return false;
      out.sets.push_back(std::move(sp));
    }
  }
  return true;
}

bool TemplateBuilder::CompileComponent(const Template& tpl, const nlohmann::json& j, const std::string& pointer,
                                       ComponentPlan& out) {
  out.pointer = pointer;
  if (!j.is_object()) return Fail(tpl, pointer, "expected a component {\"type\": \"TypeName\", ...}");
  auto typeIt = j.find("type");
  if (typeIt == j.end()) return Fail(tpl, pointer, "component without \"type\"");
  if (!typeIt->is_string()) return Fail(tpl, pointer + "/type", "expected a string");
  const std::string name = typeIt->get<std::string>();
  const ComponentType* type = ComponentRegistry::Instance().Find(name);
  if (!type)
    return Fail(tpl, pointer + "/type",
                "unknown component type '" + name + "'" + Suggestion(name, ComponentRegistry::Instance().Names()));
  // A type without a factory can still be registered and named in "set", which only needs
  // `isInstance`; it just cannot be added as a component.
  if (!type->create)
    return Fail(tpl, pointer + "/type", "component type '" + name + "' is abstract and cannot be added");
  out.typeName = name;
  out.create = type->create;
  return CompileFields(tpl, *type, j, pointer, true, out.fields, out.enabled);
}

bool TemplateBuilder::CompileFields(const Template& tpl, const ComponentType& type, const nlohmann::json& j,
                                    const std::string& pointer, bool isEntry, std::vector<FieldPlan>& out,
                                    std::optional<bool>& enabled) {
  // Checks names, not values: a wrong value for a known field passes here and is caught when
  // ReadFields runs its reader.
  out.reserve(j.size());
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const std::string at = pointer + "/" + JsonPointerToken(key);
    if (key == "type" && isEntry) continue;  // the entry's type name, not a field
    if (key == "enabled") {
      if (!it.value().is_boolean()) return Fail(tpl, at, "expected a boolean");
      // Handled before the field lookup, so a registered field called "enabled" would not be
      // reached from a template.
      enabled = it.value().get<bool>();
      continue;
    }
    const FieldInfo* field = type.FindField(key);
    if (!field) {
      std::vector<std::string> names;
      for (const auto& f : type.fields) names.push_back(f.name);
      return Fail(tpl, at, "unknown field '" + key + "' of component '" + type.name + "'" + Suggestion(key, names));
    }
    out.push_back(FieldPlan{*field, it.value(), at});
  }
  return true;
}

// A node without "template" counts as success. A failure is reported at the "template" key of the
// outer file, with the reason from Resources behind it.
bool TemplateBuilder::LoadNested(const Template& tpl, NodePlan& node) {
  if (node.nestedPath.empty()) return true;
  std::string e;
  node.nested = _res.FindTemplate(node.nestedPath, /*nesting=*/true, e);
  if (!node.nested) return Fail(tpl, node.pointer + "/template", e);
  return true;
}

// Parent first, then children in file order, stopping at the first failure.
bool TemplateBuilder::LoadNestedTree(const Template& tpl, NodePlan& node) {
  if (!LoadNested(tpl, node)) return false;
  for (NodePlan& child : node.children)
    if (!LoadNestedTree(tpl, child)) return false;
  return true;
}

// Types the root will have, counting those from its own copy, each listed once. The template check
// of a field is answered from this list through RootHas.
std::vector<std::type_index> TemplateBuilder::RootTypes(const NodePlan& root) const {
  std::vector<std::type_index> out;
  auto add = [&](std::type_index t) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  if (root.nested)
    for (const auto& t : root.nested->_rootTypes) add(t);
  const ComponentRegistry& registry = ComponentRegistry::Instance();
  const std::vector<std::string> names = registry.Names();
  for (const ComponentPlan& cp : root.components) {
    // A sample instance answers is-a for every registered type, bases included.
    const std::unique_ptr<Component> sample = cp.create();
    // Not reported here; Populate calls the same factory during the trial build and fails with the
    // component's pointer.
    if (!sample) continue;
    // The concrete type goes in even if no registered `isInstance` accepts the sample.
    add(typeid(*sample));
    for (const std::string& name : names) {
      const ComponentType* t = registry.Find(name);
      if (t && t->isInstance && t->isInstance(*sample)) add(t->type);
    }
  }
  return out;
}

// The order is fixed: structure of the whole file, the root's copy, the `rootKnown` call, then the
// children's copies. Moving the call earlier would publish a type list without the inherited
// components; moving it later would stop a template nested below from referring back to this one.
std::shared_ptr<TemplatePlan> TemplateBuilder::Compile(const Template& tpl,
                                                       const std::function<void(const NodePlan&)>& rootKnown) {
  auto plan = std::make_shared<TemplatePlan>();
  // Runs before any nested load, so a malformed file fails without pulling in others.
  if (!CompileNode(tpl, tpl.Json(), "", plan->root)) return nullptr;
  // The root's types are known once its own copy (if any) has loaded; template
  // fields of the templates nested below may then refer back to this one.
  if (!LoadNested(tpl, plan->root)) return nullptr;
  if (rootKnown) rootKnown(plan->root);
  for (NodePlan& child : plan->root.children)
    if (!LoadNestedTree(tpl, child)) return nullptr;
  const NodePlan& root = plan->root;
  // The file's own name wins, then the copied template's root name, then the path: "Enemies/Bat"
  // with neither becomes "Bat".
  plan->rootName = root.name ? *root.name : root.nested ? root.nested->RootName() : StemOf(tpl.Path());
  return plan;
}

// -- build --

std::unique_ptr<SceneObject> TemplateBuilder::Build(const Template& tpl, const TemplatePlan& plan) {
  // Owned locally until returned, so the early returns below destroy the half-built tree.
  std::unique_ptr<SceneObject> root = _world.CreateDetached(plan.rootName);
  _scopes.push_back(Scope{root.get(), &tpl, nullptr, ""});
  if (!Populate(plan.root, *root, _scopes.back(), plan.rootName)) return nullptr;
  if (!ReadFields()) return nullptr;
  return root;
}

// Pass 1 for one node: fills an object that already exists, first from the nested template, then
// from the node's own keys. Field values are only queued, because a reference may name an object
// that has not been created yet.
bool TemplateBuilder::Populate(const NodePlan& node, SceneObject& obj, const Scope& scope,
                               const std::string& defaultName) {
  if (node.nested) {
    const Template& inner = *node.nested;
    // A template still under its own check has no plan yet, so it can be referred to but not
    // copied.
    if (!inner._plan) return Fail(scope, node.pointer + "/template", "template '" + inner.Path() + "' is not checked");
    // The inner template is poured into the same object, with a new scope whose root is that
    // object. References written in the inner file thus resolve inside the copy, wherever it sits.
    _scopes.push_back(Scope{&obj, &inner, &scope, node.pointer + "/template"});
    if (!Populate(inner._plan->root, obj, _scopes.back(), inner._plan->rootName)) return false;
    // Overrides are read after the copy's own values, so they win.
    for (const SetPlan& sp : node.sets) {
      // The first match in component order is the target; further components of that type on the
      // root keep their values. Components added by this same node are not candidates, as they are
      // created further down.
      Component* target = nullptr;
      for (Component* c : obj.Components())
        if (sp.isInstance && sp.isInstance(*c)) {
          target = c;
          break;
        }
      if (!target)
        return Fail(scope, sp.pointer,
                    "the copy of '" + inner.Path() + "' has no component '" + sp.typeName + "' on its root");
      if (sp.enabled) target->SetEnabled(*sp.enabled);
      // Queued with the outer scope: a reference in an override is resolved from the root of the
      // file that wrote it, not from the copy.
      _pending.push_back(PendingFields{target, &sp.fields, &scope});
    }
  } else {
    // Only for plain objects; a copy was already named by the inner Populate, and that name should
    // survive unless the node states its own.
    obj.SetName(defaultName);
  }
  if (node.name) obj.SetName(*node.name);
  if (node.tag) obj.SetTag(*node.tag);
  if (node.layer) obj.SetLayer(*node.layer);
  if (node.active) obj.SetActive(*node.active);  // detached: records the flag, runs nothing
  Transform& t = obj.GetTransform();
  if (node.position) t.SetLocalPosition(*node.position);
  if (node.rotation) t.SetLocalRotation(*node.rotation);
  if (node.scale) t.SetLocalScale(*node.scale);

  for (const ComponentPlan& cp : node.components) {
    std::unique_ptr<Component> c = cp.create();
    if (!c) return Fail(scope, cp.pointer + "/type", "component type '" + cp.typeName + "' could not be created");
    // Taken before the move below, since `c` is empty afterwards and the pending entry still needs
    // the component.
    Component* raw = c.get();
    const std::type_info& type = typeid(*raw);
    obj.AddComponent(std::move(c), type);
    if (cp.enabled) raw->SetEnabled(*cp.enabled);
    _pending.push_back(PendingFields{raw, &cp.fields, &scope});
  }
  // On a copy, these are created after the inner template's children. The empty name is a
  // placeholder that the recursive call replaces.
  for (const NodePlan& child : node.children) {
    SceneObject* c = _world.CreateChild(obj, std::string());
    if (!Populate(child, *c, scope, DEFAULT_CHILD_NAME)) return false;
  }
  return true;
}

// Pass 2, for the whole tree at once, nested copies included. It stops at the first reader that
// fails.
bool TemplateBuilder::ReadFields() {
  // Every object exists now, so references may point anywhere in the tree.
  for (const PendingFields& p : _pending) {
    _current = p.scope;
    for (const FieldPlan& f : *p.fields) {
      std::string e;
      // The builder passes itself as the context, so readers reach ResolveObject, LoadTemplate and
      // LoadAsset below.
      if (!f.info.read(*p.component, f.value, *this, e)) return Fail(*p.scope, f.pointer, e);
    }
  }
  _current = nullptr;
  return true;
}

// -- FieldContext --

SceneObject* TemplateBuilder::ResolveObject(const std::string& path) {
  // With no field being read there is no root to resolve against, so the answer is null.
  if (!_current) return nullptr;
  if (path.empty() || path == ".") return _current->root;
  return _current->root->Find(path);
}

// `nesting` is false because a field only holds the template and does not copy it now. That is
// what lets a spawner name the template it is part of.
TemplatePtr TemplateBuilder::LoadTemplate(const std::string& resourcePath, std::string& error) {
  return _res.FindTemplate(resourcePath, /*nesting=*/false, error);
}

bool TemplateBuilder::TemplateHas(const TemplatePtr& tpl, const std::type_info& type) {
  return tpl && tpl->RootHas(type);
}

std::shared_ptr<const void> TemplateBuilder::LoadAsset(const std::type_info& type, const std::string& resourcePath,
                                                       std::string& error) {
  return _res.FindAsset(type, resourcePath, error);
}

// -- entry points --

TemplatePtr TemplateBuilder::Parse(World& world, const std::string& resourcePath, const std::string& filePath,
                                   const std::string& text, std::string& error) {
  // Fails before BeginLoad, so there is no load to end on this path.
  std::optional<nlohmann::json> json = ParseJsonText(text, filePath, error);
  if (!json) return nullptr;

  auto tpl = std::make_shared<Template>(resourcePath, filePath, std::move(*json));
  Resources& res = world.GetSystem<Resources>();
  TemplateBuilder builder(world, res);
  // Must be matched by exactly one EndLoad, which ends the innermost load. Keep early returns out
  // of the lines between them.
  res.BeginLoad(resourcePath);
  // The types are stored before publishing, so whoever gets the provisional template can already
  // ask RootHas.
  auto plan = builder.Compile(*tpl, [&](const NodePlan& root) {
    tpl->_rootTypes = builder.RootTypes(root);
    res.PublishLoad(tpl);
  });
  // The trial build reads every field and resolves every reference; it runs no
  // hook and is thrown away.
  const bool ok = plan && builder.Build(*tpl, *plan) != nullptr;
  res.EndLoad(ok);
  if (!ok) {
    error = builder._error;
    return nullptr;
  }
  // Set on success only. Fields that took the provisional pointer share this same object, so they
  // see the plan from here on.
  tpl->_plan = std::move(plan);
  return tpl;
}

SceneObject* TemplateBuilder::Instantiate(World& world, const TemplatePtr& tpl, const InstantiateOptions& options,
                                          std::string& error) {
  // The comma expression stores the message and then yields null.
  if (!tpl) return error = "Instantiate: no template", nullptr;
  SceneObject* parent = options.parent;
  if (parent && (!parent->IsAlive() || !parent->InScene() || &parent->GetWorld() != &world))
    return error = tpl->FilePath() + ": Instantiate: the parent is destroyed, not in the scene or in another world",
           nullptr;

  TemplateBuilder builder(world, world.GetSystem<Resources>());
  // A shared copy keeps the plan alive through the build, as the pending entries point into it.
  std::shared_ptr<const TemplatePlan> plan = tpl->_plan;
  // The result is not stored in the template, so each call on such a template compiles it again.
  if (!plan) plan = builder.Compile(*tpl, nullptr);  // built by hand: check it now
  std::unique_ptr<SceneObject> root = plan ? builder.Build(*tpl, *plan) : nullptr;
  if (!root) return error = builder._error, nullptr;

  // The requested pose is a world pose; the tree is still detached, so express
  // it in the parent's space now and Awake sees the final pose.
  Transform& t = root->GetTransform();
  // Without an override the position from the file stays and counts as local to the parent. With a
  // parent at (10,0,0), unrotated and unscaled, a requested (12,0,0) becomes local (2,0,0).
  if (options.position)
    t.SetLocalPosition(parent ? parent->GetTransform().InverseTransformPoint(*options.position) : *options.position);
  // World rotation is parent times local, so local is inverse(parent) times world; asking for
  // exactly the parent's rotation gives the identity.
  if (options.rotation)
    t.SetLocalRotation(parent ? glm::inverse(parent->GetTransform().Rotation()) * *options.rotation
                              : *options.rotation);
  return world.Attach(std::move(root), parent);
}

// ---- [SECTION] Public entry points ----

TemplatePtr ParseTemplate(World& world, const std::string& resourcePath, const std::string& filePath,
                          const std::string& text, std::string& error) {
  return TemplateBuilder::Parse(world, resourcePath, filePath, text, error);
}

// Logs every failure, so callers need not; `error` is left untouched on success.
SceneObject* Instantiate(World& world, const TemplatePtr& tpl, const InstantiateOptions& options, std::string* error) {
  std::string e;
  SceneObject* root = TemplateBuilder::Instantiate(world, tpl, options, e);
  if (!root) {
    log::Error(e);
    if (error) *error = e;
  }
  return root;
}

SceneObject* LoadScene(World& world, const std::string& resourcePath, std::string* error) {
  std::string e;
  // A local string is always passed, so the message is at hand whether or not the caller wants it.
  TemplatePtr tpl = world.GetSystem<Resources>().LoadTemplate(resourcePath, &e);  // logs its own failure
  if (!tpl) {
    if (error) *error = e;
    return nullptr;
  }
  // Not logged again here: Instantiate logs and fills `error` itself.
  return Instantiate(world, tpl, {}, error);
}

}  // namespace engine

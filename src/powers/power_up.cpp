/*
 * Holds the pickup's logic and the reader that builds its effect from JSON. Taken spends the
 * pickup, applies the effect to the user and leaves SetRespawn to choose between removal and a
 * later Spawn; _isActive guards that cycle. The reader picks an effect class by `kind`, then
 * matches the other keys against the shared template fields and that class's own numbers.
 */
#include "powers/power_up.h"

#include "engine/data/template.h"
#include "engine/physics/collider.h"
#include "engine/scene/world.h"
#include "powers/power_user.h"

// Apply is const and only passes the effect's numbers to the user, so one effect object can be
// applied again and again unchanged.
void EffectGrowth::Apply(PowerUser& user) const { user.GrowthBoost(_duration, 2); }
void EffectMagnet::Apply(PowerUser& user) const { user.MagnetBoost(_radius, _duration); }
void EffectSpeed::Apply(PowerUser& user) const { user.SpeedBoost(_value, _duration); }

void PowerUp::Start() {
  // As the design stands a pickup never becomes active: it leaves before its
  // first frame, wherever it was placed.
  GetWorld().Destroy(&Owner());
}

void PowerUp::OnTriggerEnter(engine::Collider& other) {
  if (!_isActive) return;
  if (auto* user = other.Owner().GetComponent<PowerUser>()) Taken(user);
}

void PowerUp::Taken(PowerUser* user) {
  if (!user) return;
  // Cleared before anything else, so a further touch, from another collider of the same user for
  // instance, is refused until Spawn sets it again.
  _isActive = false;
  if (_visual) _visual->SetActive(false);
  if (_effect) {
    // The pickup effect is optional. It is parented to the user, so it moves along, and is shifted
    // by 3 on the y axis.
    if (_effect->Pickup()) {
      engine::InstantiateOptions at;
      at.parent = &user->Owner();
      if (engine::SceneObject* fx = engine::Instantiate(GetWorld(), _effect->Pickup().tpl, at))
        fx->GetTransform().Translate(engine::Vec3(0, 3, 0));
    }
    _effect->Apply(*user);
  }
  SetRespawn();
}

void PowerUp::SetRespawn() {
  // A respawn time of 0 or less means a single use: the object is destroyed. From 1 up it stays,
  // with its visual hidden, until the callback runs.
  if (_respawnTime < 1) {
    GetWorld().Destroy(&Owner());
    return;
  }
  InvokeCallback(static_cast<float>(_respawnTime), [this] { Spawn(); });
}

void PowerUp::Spawn() {
  _isActive = true;
  if (_visual) _visual->SetActive(true);
}

namespace engine {

namespace {

using TemplateField = TemplateRef<SceneObject>;

// Reads the keys every effect kind shares; false when `key` is not one of them.
bool ReadSharedKey(const std::string& key, const nlohmann::json& value, PowerUpEffect& e, FieldContext& ctx,
                   std::string& inner, bool& ok) {
  TemplateField* field = key == "_idleVisual"     ? &e._idleVisual
                         : key == "_pickupVisual" ? &e._pickupVisual
                         : key == "_prefabFx"     ? &e._prefabFx
                                                  : nullptr;
  // The return value says whether the key was a shared one, `ok` whether its value could be read.
  // A bad value for a shared key thus keeps its own error and is not reported as an unknown key.
  if (!field) return false;
  ok = FieldTraits<TemplateField>::Read(value, *field, ctx, inner);
  return true;
}

// `numbers` pairs each key with the member it fills, so one loop serves all kinds. For Magnet,
// "_radius" finds its entry and is written through the member pointer; "_value" finds none and
// fails with the list of expected keys.
template <class E>
bool ReadEffect(const nlohmann::json& j, std::shared_ptr<const PowerUpEffect>& out, FieldContext& ctx,
                std::string& error, std::initializer_list<std::pair<const char*, float E::*>> numbers) {
  auto effect = std::make_shared<E>();
  for (const auto& [key, value] : j.items()) {
    // The caller has already used `kind` to choose E.
    if (key == "kind") continue;
    std::string inner;
    bool ok = false;
    if (!ReadSharedKey(key, value, *effect, ctx, inner, ok)) {
      bool known = false;
      for (const auto& [name, member] : numbers)
        if (key == name) {
          known = true;
          ok = FieldTraits<float>::Read(value, (*effect).*member, ctx, inner);
        }
      if (!known) {
        inner = "unknown key for this kind (expected";
        for (const auto& [name, member] : numbers) inner += std::string(" ") + name + ",";
        inner += " _idleVisual, _pickupVisual or _prefabFx)";
      }
    }
    if (!ok) return error = key + ": " + inner, false;
  }
  // Set only after every key was read, so an error leaves the previous effect in place.
  out = std::move(effect);
  return true;
}

}  // namespace

bool FieldTraits<std::shared_ptr<const PowerUpEffect>>::Read(const nlohmann::json& j,
                                                             std::shared_ptr<const PowerUpEffect>& out,
                                                             FieldContext& ctx, std::string& error) {
  // Null is a valid value and means no effect; Taken checks for it before applying.
  if (j.is_null()) return out = nullptr, true;
  // The order of the tests matters: on a const JSON object, indexing a key that is absent is
  // undefined, so contains has to come first.
  if (!j.is_object() || !j.contains("kind") || !j["kind"].is_string())
    return error = "expected an effect {\"kind\": \"Growth\" | \"Magnet\" | \"Speed\", ...} or null", false;
  const std::string kind = j["kind"].get<std::string>();
  if (kind == "Growth") return ReadEffect<EffectGrowth>(j, out, ctx, error, {{"_duration", &EffectGrowth::_duration}});
  if (kind == "Magnet")
    return ReadEffect<EffectMagnet>(j, out, ctx, error,
                                    {{"_radius", &EffectMagnet::_radius}, {"_duration", &EffectMagnet::_duration}});
  if (kind == "Speed")
    return ReadEffect<EffectSpeed>(j, out, ctx, error,
                                   {{"_value", &EffectSpeed::_value}, {"_duration", &EffectSpeed::_duration}});
  return error = "kind: unknown effect kind \"" + kind + "\" (expected Growth, Magnet or Speed)", false;
}

}  // namespace engine

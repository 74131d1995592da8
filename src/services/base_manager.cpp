/*
 * Fills the two class-wide slots by searching the world's root objects, inactive ones included,
 * and hands out the configuration. While either slot is empty, the next manager created searches
 * the roots again.
 */
#include "services/base_manager.h"

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"
#include "services/qv_manager.h"

namespace {

// The cross-promotion box is found by its registered type name, so the base
// does not depend on the box's unit.
engine::Component* FindCrossPromo(const engine::SceneObject& root) {
  const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find("Ads");
  // An unregistered type name means no box: the slot stays empty and IsInit() stays false.
  if (!type || !type->isInstance) return nullptr;
  for (engine::Component* c : root.GetComponentsInChildren<engine::Component>(/*includeInactive=*/true))
    if (type->isInstance(*c)) return c;
  return nullptr;
}

}  // namespace

bool BaseManager::IsInit() const { return QVMANAGER && CROSSPROMO; }

void BaseManager::Awake() {
  if (IsInit()) return;
  for (engine::SceneObject* root : GetWorld().Roots()) {
    // A filled slot is kept, so the first match in root order wins.
    if (!QVMANAGER) QVMANAGER = root->GetComponentInChildren<QVManager>(/*includeInactive=*/true);
    if (!CROSSPROMO) CROSSPROMO = FindCrossPromo(*root);
    if (IsInit()) return;
  }
}

void BaseManager::OnDestroy() {
  if (!isQuitting) OnDestroyNotQuitting();
}

const QVConfig& BaseManager::Config() {
  if (QVManager* qv = qvManager(); qv && qv->qvConfig) return *qv->qvConfig;
  // Static, so the returned reference stays valid for callers that keep it.
  static const QVConfig defaults;
  static bool told = false;
  if (!told) {
    told = true;
    engine::log::Error("[Morvane][CONFIG] a services manager has no QVManager above it; using the default configuration");
  }
  return defaults;
}

/*
 * Looks up the language tables through the services root on every call, so the word is in the
 * language current at that moment; a label without a Text is left alone.
 */
#include "services/switch_label.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/text.h"
#include "services/base_manager.h"
#include "services/i18n_manager.h"
#include "services/qv_manager.h"

void WriteSwitchState(engine::SceneObject& label, bool on) {
  engine::Text* words = label.GetComponent<engine::Text>();
  if (!words) return;
  QVManager* qv = BaseManager::qvManager();
  I18nManager* i18n = qv ? qv->i18nManager() : nullptr;
  const char* key = on ? SWITCH_ON : SWITCH_OFF;
  words->text = i18n ? i18n->GetString(key) : key;
}

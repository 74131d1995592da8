/*
 * Turns the text authored on a widget into a key and keeps that widget showing the key's
 * translation. Awake has to read the key before the first repaint, because the repaint overwrites
 * the text it came from. Registration with the I18nManager comes last, and from then on
 * NextLanguages reaches the element through UpdateText.
 */
#include "services/i18n_element.h"

#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "services/i18n_manager.h"
#include "services/qv_manager.h"

namespace {

I18nManager* Manager() {
  QVManager* qv = BaseManager::qvManager();
  return qv ? qv->i18nManager() : nullptr;
}

}  // namespace

void I18nElement::Awake() {
  BaseManager::Awake();
  // A RichText is a Text too: the plain widget is a Text that is not rich.
  for (engine::Text* t : Owner().GetComponents<engine::Text>()) {
    if (!dynamic_cast<engine::RichText*>(t)) {
      _text = t;
      break;
    }
  }
  if (_text) {
    if (!_keyFromCode) _key = _text->text;
  } else if (engine::RichText* rich = Owner().GetComponent<engine::RichText>()) {
    _textRich = rich;
    if (!_keyFromCode) _key = rich->text;
    usingRichText = true;
  } else {
    engine::log::Error(std::string(TEXT_NOT_FOUND) + ": " + Owner().Name());
    return;
  }
  // From here UpdateText may write. A SetKey made before this step only stores its key, and the
  // repaint below is what first shows it.
  _found = true;
  I18nManager* manager = Manager();
  if (!manager) {
    static bool told = false;
    if (!told) {
      told = true;
      engine::log::Error("[I18n] an I18nElement ('" + Owner().Name() +
                         "') found no I18nManager under the services root; texts show their keys");
    }
    return;
  }
  UpdateText();
  manager->AddElement(this);
}

void I18nElement::SetKey(const std::string& key) {
  _key = key;
  _keyFromCode = true;
  UpdateText();
}

void I18nElement::UpdateText() {
  if (!_found) return;
  I18nManager* manager = Manager();
  // Without a manager, a key set by code is shown as it stands.
  const std::string text = manager ? manager->GetString(_key) : _key;
  if (usingRichText) {
    if (engine::RichText* rich = _textRich.Get()) rich->text = text;
  } else if (engine::Text* plain = _text.Get()) {
    plain->text = text;
  }
}

void I18nElement::OnDestroyNotQuitting() {
  if (I18nManager* manager = Manager()) manager->DelElement(this);
}

#pragma once
// I18nElement: shows the translation of its text widget's key and follows the
// language.
//
// Put it on an object that carries a Text or a RichText whose text, as
// authored in the template, is the key ("HOME_PLAY"):
//   {"components": [{"type": "Text", "text": "HOME_PLAY"}, {"type": "I18nElement"}]}
// Its creation step takes that text as the key, writes the translation
// (I18nManager.GetString) and registers with the I18nManager, which repaints
// it on every language change. Destruction unregisters it (not at shutdown).
//
// Without a text widget it writes "Text component not found for translation"
// (followed by the object's name) and does nothing more. Without an
// I18nManager the key stays shown as authored, with one error.
#include <string>

#include "engine/core/ref.h"
#include "services/base_manager.h"

namespace engine {
class Text;
class RichText;
}  // namespace engine

class I18nElement : public BaseManager {
 public:
  static constexpr const char* TEXT_NOT_FOUND = "Text component not found for translation";

  // The widget is a rich-text widget rather than a plain one (set by the creation step).
  bool usingRichText = false;

  const std::string& Key() const { return _key; }
  // For texts whose key is chosen by code: sets the key and repaints (before the
  // creation step, it replaces the authored text as the key).
  void SetKey(const std::string& key);
  // Repaints the widget with the translation of the key.
  void UpdateText();

 protected:
  void Awake() override;
  void OnDestroyNotQuitting() override;

 private:
  std::string _key;
  engine::Ref<engine::Text> _text;
  engine::Ref<engine::RichText> _textRich;
  bool _found = false;
  bool _keyFromCode = false;
};

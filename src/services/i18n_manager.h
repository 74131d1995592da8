#pragma once
// I18nManager: the interface language.
//
// Creation step: a language stored before (QVDataManager.HasLanguage) is kept;
// otherwise the device's system language (from the process locale, engine
// device facts) is mapped to a code and stored, even when no table exists for
// it ("uk_UA" stores "RU"). The choice persists; only NextLanguages changes it
// while the game runs.
//
// Texts: GetString(key) answers, in this order,
//   1. the text of `key` in the stored language's table (table + base file);
//   2. otherwise the English ("EN") text, and says so in the log once per
//      language and key (a language file with a missing key);
//   3. otherwise `key` itself, logged once per key.
// A stored language without a table (or a stored value that is not a code at
// all) shows English texts and the English flag, logged once.
//
// Widgets: every I18nElement registers itself; NextLanguages repaints them all
// in registration order, then raises onChange. Registration holds weak handles,
// so a destroyed element is skipped even if it never unregistered.
//
// Main thread only.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/data/field_traits.h"
#include "engine/outside/device_facts.h"
#include "services/base_manager.h"

class I18nResourcesManager;
class I18nElement;
class QVDataManager;
struct I18nFlag;

// Registers I18nManager, I18nResourcesManager and I18nElement (with their
// template fields) and the asset types they load (text files, flags).
// Idempotent. Called by RegisterServicesComponents.
void RegisterI18nComponents();

class I18nManager : public BaseManager {
 public:
  // The default language and the fallback of every text.
  static constexpr const char* DEFAULT_LANGUAGE = "EN";

  // The text tables (template reference; the component on this object when unset).
  engine::Ref<I18nResourcesManager> i18NResourcesManager;
  // Raised after the language changed and every element was repainted.
  engine::Event<> onChange;

  // The text of `key` in the stored language (see the fallbacks above).
  std::string GetString(const std::string& key);
  // The stored language if a table exists for it, else "EN".
  std::string GetLanguage();
  // Stores `lang`. A value that is not a language code (two capital letters)
  // is refused with an error and nothing is stored.
  void SetLanguage(const std::string& lang);
  // Switches to the next loaded language, wrapping to the first; repaints every
  // element, then raises onChange. Does nothing without a table.
  void NextLanguages();
  // The flag sprite of GetLanguage() ("Sprites/I18n/EN"); the settings panel's
  // language button shows it. Load the I18nFlag with GetCurrentFlag().
  std::string GetCurrentStrite();
  engine::AssetRef<I18nFlag> GetCurrentFlag();
  // Loaded language codes, in table order (the settings panel shows its
  // language button when there is more than one).
  std::vector<std::string> GetLanguages();

  void AddElement(I18nElement* e);
  void DelElement(I18nElement* e);

  // The code stored for a system language on first start ("EN" for English,
  // Unknown and every language without a code of its own).
  static std::string LanguageCode(engine::SystemLanguage language);

 protected:
  // Creation step: the BaseManager step, then the choice of language.
  void Awake() override;

 private:
  I18nResourcesManager* Tables();
  QVDataManager* Data();
  // Stores the first-start language once (also when a text is asked for
  // before this component's own creation step ran).
  void ChooseLanguage();
  // The stored code, "EN" when there is no data store.
  std::string StoredLanguage();
  // Writes `line` as a warning unless `onceKey` was reported before.
  void ReportOnce(const std::string& onceKey, const std::string& line);

  std::vector<engine::Ref<I18nElement>> _elements;
  bool _chosen = false;
  std::set<std::string> _reported;
};

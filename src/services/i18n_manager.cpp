/*
 * Chooses, stores and switches the interface language, and looks up texts in it with English as
 * the fallback. The stored code lives in QVDataManager and the tables in I18nResourcesManager;
 * this class keeps only the registered elements and the warnings already given. Texts may be asked
 * for before Awake has run, so the lookups find their tables and settle the first language on
 * demand. The stored code may have no table, which is why StoredLanguage and GetLanguage can give
 * different answers.
 */
#include "services/i18n_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/text_asset.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "foundation/register_foundation.h"
#include "services/i18n_element.h"
#include "services/i18n_flag.h"
#include "services/i18n_resources_manager.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"

void RegisterI18nComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterTextAssetType();
  RegisterI18nFlagAssetType();
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<I18nResourcesManager>("I18nResourcesManager").Order(ORDER_SERVICES);
  r.Register<I18nManager>("I18nManager")
      .Order(ORDER_SERVICES)
      .Field("i18NResourcesManager", &I18nManager::i18NResourcesManager);
  // Elements live in menus all over the scene: they keep the default order.
  r.Register<I18nElement>("I18nElement");
}

// Several languages share one code, for example Ukrainian and Belarusian with Russian. The result
// is both saved and used to find the table, so changing a code here does not move players who
// already have the former one stored.
std::string I18nManager::LanguageCode(engine::SystemLanguage language) {
  using L = engine::SystemLanguage;
  switch (language) {
    case L::Afrikaans: return "AF";
    case L::Arabic: return "AR";
    case L::Basque:
    case L::Catalan:
    case L::Spanish: return "ES";
    case L::Belarusian:
    case L::Russian:
    case L::Ukrainian: return "RU";
    case L::Bulgarian: return "BG";
    case L::Chinese:
    case L::ChineseSimplified:
    case L::ChineseTraditional: return "ZH";
    case L::Czech: return "CS";
    case L::Danish: return "DA";
    case L::Dutch: return "NL";
    case L::Estonian: return "ET";
    case L::Faroese: return "FO";
    case L::Finnish: return "FI";
    case L::French: return "FR";
    case L::German: return "DE";
    case L::Greek: return "EL";
    // IW here and IN for Indonesian are the older ISO 639 codes, where HE and ID are the current
    // ones. Table names have to match these spellings.
    case L::Hebrew: return "IW";
    case L::Hungarian: return "HU";
    case L::Icelandic: return "IS";
    case L::Indonesian: return "IN";
    case L::Italian: return "IT";
    case L::Japanese: return "JA";
    case L::Korean: return "KO";
    case L::Latvian: return "LV";
    case L::Lithuanian: return "LT";
    case L::Norwegian: return "NO";
    case L::Polish: return "PL";
    case L::Portuguese: return "PT";
    case L::Romanian: return "RO";
    case L::SerboCroatian: return "SH";
    case L::Slovak: return "SK";
    case L::Slovenian: return "SL";
    case L::Swedish: return "SV";
    case L::Thai: return "TH";
    case L::Turkish: return "TR";
    case L::Vietnamese: return "VI";
    case L::English:
    case L::Unknown: break;
  }
  return DEFAULT_LANGUAGE;
}

void I18nManager::Awake() {
  BaseManager::Awake();
  if (!i18NResourcesManager) i18NResourcesManager = Owner().GetComponent<I18nResourcesManager>();
  if (!i18NResourcesManager)
    engine::log::Error("[I18n] I18nManager on '" + Owner().Name() +
                       "': no I18nResourcesManager (field i18NResourcesManager, or one on the same object); "
                       "texts show their keys");
  ChooseLanguage();
}

I18nResourcesManager* I18nManager::Tables() {
  // Repeats the search made in Awake, because an element's own Awake can ask for a text first.
  if (!i18NResourcesManager && IsAlive()) i18NResourcesManager = Owner().GetComponent<I18nResourcesManager>();
  return i18NResourcesManager.Get();
}

QVDataManager* I18nManager::Data() {
  QVManager* qv = qvManager();
  return qv ? qv->dataManager() : nullptr;
}

void I18nManager::ChooseLanguage() {
  if (_chosen) return;
  // Set before the work, so a missing data store is reported once although each text lookup passes
  // through here.
  _chosen = true;
  QVDataManager* data = Data();
  if (!data) {
    engine::log::Error("[I18n] no QVDataManager under the services root: the language is not stored; texts in " +
                       std::string(DEFAULT_LANGUAGE));
    return;
  }
  if (data->HasLanguage()) return;
  const engine::SystemLanguage system = GetWorld().GetSystem<engine::OutsideServices>().Device().GetSystemLanguage();
  const std::string code = LanguageCode(system);
  engine::log::Info("[I18n] first start: system language " + std::string(engine::ToString(system)) + " -> " + code);
  SetLanguage(code);
}

std::string I18nManager::StoredLanguage() {
  ChooseLanguage();
  QVDataManager* data = Data();
  return data ? data->GetLanguage() : DEFAULT_LANGUAGE;
}

void I18nManager::ReportOnce(const std::string& onceKey, const std::string& line) {
  // The insertion succeeds only for a new key. Callers prefix theirs with "table:", "key:" or
  // "missing:", so a language and a text key of the same name cannot silence each other.
  if (_reported.insert(onceKey).second) engine::log::Warning(line);
}

std::string I18nManager::GetString(const std::string& key) {
  I18nResourcesManager* res = Tables();
  if (!res) return key;
  const std::string lang = StoredLanguage();
  const I18nResourcesManager::Strings* table = res->GetStrings(lang);
  if (table) {
    // An empty translation counts as missing: if FR holds "" for a key and EN holds "Play", the
    // answer is "Play".
    if (auto it = table->find(key); it != table->end() && !it->second.empty()) return it->second;
  } else {
    ReportOnce("table:" + lang, "[I18n] no language table for the stored language '" + lang + "'; texts in " +
                                    DEFAULT_LANGUAGE);
  }
  if (lang != DEFAULT_LANGUAGE) {
    if (const auto* fallback = res->GetStrings(DEFAULT_LANGUAGE)) {
      if (auto it = fallback->find(key); it != fallback->end() && !it->second.empty()) {
        // Without a table the language has already been reported as a whole, so a warning per key
        // would only repeat it.
        if (table)
          ReportOnce("key:" + lang + ":" + key, "[I18n] " + lang + ": no text for key '" + key + "'; showing the " +
                                                    DEFAULT_LANGUAGE + " text");
        return it->second;
      }
    }
  }
  ReportOnce("missing:" + key, "[I18n] no text for key '" + key + "' in " + lang +
                                   (lang != DEFAULT_LANGUAGE ? std::string(" nor ") + DEFAULT_LANGUAGE : "") +
                                   "; showing the key");
  return key;
}

std::string I18nManager::GetLanguage() {
  const std::string lang = StoredLanguage();
  I18nResourcesManager* res = Tables();
  return res && res->GetStrings(lang) ? lang : DEFAULT_LANGUAGE;
}

// Checks the form of the code, not whether a table exists for it. Nothing is repainted and
// onChange is not raised here; NextLanguages does both after calling this.
void I18nManager::SetLanguage(const std::string& lang) {
  if (!I18nResourcesManager::IsLanguageCode(lang)) {
    engine::log::Error("[I18n] SetLanguage: '" + lang + "' is not a language code (two capital letters); not stored");
    return;
  }
  if (QVDataManager* data = Data()) {
    data->SetLanguage(lang);
  } else {
    engine::log::Error("[I18n] SetLanguage(" + lang + "): no QVDataManager; not stored");
  }
}

void I18nManager::NextLanguages() {
  const std::vector<std::string> codes = GetLanguages();
  if (codes.empty()) {
    engine::log::Warning("[I18n] NextLanguages: no language table is loaded");
    return;
  }
  // Steps from the language on screen, not the stored one: a stored RU without a table counts as
  // EN.
  const auto it = std::find(codes.begin(), codes.end(), GetLanguage());
  const long i = it == codes.end() ? -1 : static_cast<long>(it - codes.begin());
  // With EN, FR, ES loaded, FR (1) leads to ES (2), and ES gives 3 % 3 = 0, back to EN. A language
  // not in the list has index -1 and so leads to the first.
  SetLanguage(codes[static_cast<size_t>(i + 1) % codes.size()]);
  // A snapshot: repainting may create or destroy elements.
  const std::vector<engine::Ref<I18nElement>> elements = _elements;
  // Handles are resolved one at a time, so an element destroyed by an earlier repaint is skipped.
  // One created meanwhile is not in the snapshot, but its own Awake paints it in the language
  // stored above.
  for (const auto& e : elements)
    if (I18nElement* element = e.Get()) element->UpdateText();
  std::erase_if(_elements, [](const engine::Ref<I18nElement>& e) { return !e; });
  // Raised last, so that listeners find the registered elements already showing the new texts.
  onChange.Invoke();
}

std::string I18nManager::GetCurrentStrite() {
  I18nResourcesManager* res = Tables();
  return res ? res->GetSprite(GetLanguage()) : std::string();
}

engine::AssetRef<I18nFlag> I18nManager::GetCurrentFlag() {
  I18nResourcesManager* res = Tables();
  return res ? res->GetFlag(GetLanguage()) : engine::AssetRef<I18nFlag>{};
}

std::vector<std::string> I18nManager::GetLanguages() {
  I18nResourcesManager* res = Tables();
  return res ? res->Languages() : std::vector<std::string>{};
}

void I18nManager::AddElement(I18nElement* e) {
  if (!e) return;
  std::erase_if(_elements, [](const engine::Ref<I18nElement>& r) { return !r; });
  // Adding an element again keeps its first place and a single entry, so it is repainted once per
  // change.
  if (std::none_of(_elements.begin(), _elements.end(), [e](const auto& r) { return r.Get() == e; }))
    _elements.emplace_back(e);
}

void I18nManager::DelElement(I18nElement* e) {
  // Also drops dead handles, so the entry goes whether or not the handle to `e` still resolves
  // during its destruction.
  std::erase_if(_elements, [e](const engine::Ref<I18nElement>& r) { return !r || r.Get() == e; });
}

/*
 * Turns the language files under one resource folder into tables in i18ns and answers text, sprite
 * and flag queries. GetStrings, GetString and Languages pass through LoadTables, so a query before
 * Awake still sees filled tables. Each file goes through IsLanguageCode, then ReadTable, then a
 * merge with its base file. GetSprite and GetFlag skip the tables and depend only on the code's
 * form, so they also answer for a language without a table.
 */
#include "services/i18n_resources_manager.h"

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/text_asset.h"
#include "services/json_text.h"

using json = nlohmann::json;

bool I18nResourcesManager::ReadTable(const std::string& text, const std::string& source, Strings& out) {
  std::string error;
  const std::optional<json> parsed = ParseJsonText(text, source, error);
  if (!parsed) {
    engine::log::Error("[I18n] " + error + "; the file is left out");
    return false;
  }
  if (!parsed->is_object()) {
    engine::log::Error("[I18n] " + source + ": expected a JSON object of text keys and texts, got " +
                       std::string(parsed->type_name()) + "; the file is left out");
    return false;
  }
  for (const auto& [key, value] : parsed->items()) {
    if (!value.is_string()) {
      // Building the path through json_pointer escapes the key: a key "a/b" is reported as /a~1b
      // and does not look like nesting.
      engine::log::Error("[I18n] " + source + ": " + (json::json_pointer() / key).to_string() +
                         ": expected a string, got " + std::string(value.type_name()) + "; the key is left out");
      continue;
    }
    out[key] = value.get<std::string>();
  }
  return true;
}

bool I18nResourcesManager::IsLanguageCode(std::string_view code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void I18nResourcesManager::Awake() {
  AResourcesManager::Awake();
  LoadTables();
}

void I18nResourcesManager::LoadTables() {
  if (_loaded) return;
  // Set before the work, so a load that finds nothing is not repeated, nor its errors logged
  // again, on each later query.
  _loaded = true;
  auto& res = GetWorld().GetSystem<engine::Resources>();
  for (const auto& [code, asset] : LoadDictionary<engine::TextAsset>(I18N_PATH)) {
    const std::string source = std::string(I18N_PATH) + "/" + code;
    if (!IsLanguageCode(code)) {
      engine::log::Error("[I18n] " + source + ": a language file is named by a code of two capital letters (\"FR\"); "
                         "the file is left out");
      continue;
    }
    Strings table;
    // A refused file adds no entry, so Languages() omits its code, while a valid but empty object
    // still becomes a table.
    if (!ReadTable(asset->text, source, table)) continue;
    const std::string basePath = I18N_BASE_PATH + code;
    if (std::optional<std::string> base = res.LoadText(basePath)) {
      Strings baseTable;
      // merge moves over only the keys that table lacks: {A:1} with base {A:2, B:3} gives {A:1,
      // B:3}.
      if (ReadTable(*base, basePath, baseTable)) table.merge(baseTable);  // keeps the game's own texts
    }
    i18ns[code] = std::move(table);
  }
  if (i18ns.empty()) engine::log::Error("[I18n] no language table under \"" + std::string(I18N_PATH) + "\"; texts show their keys");
}

const I18nResourcesManager::Strings* I18nResourcesManager::GetStrings(const std::string& lang) {
  LoadTables();
  const auto it = i18ns.find(lang);
  return it == i18ns.end() ? nullptr : &it->second;
}

std::string I18nResourcesManager::GetString(const std::string& key, const std::string& lang) {
  const Strings* table = GetStrings(lang);
  if (!table) return key;
  const auto it = table->find(key);
  return it == table->end() ? key : it->second;
}

std::string I18nResourcesManager::GetSprite(const std::string& lang) {
  return IsLanguageCode(lang) ? SPRITE_PATH + lang : std::string();
}

engine::AssetRef<I18nFlag> I18nResourcesManager::GetFlag(const std::string& lang) {
  const std::string sprite = GetSprite(lang);
  if (sprite.empty()) return {};
  engine::AssetRef<I18nFlag> flag = Load<I18nFlag>(sprite);
  // Only the warning is limited to once per code; Load is still asked on each call.
  if (!flag && std::find(_flagsReported.begin(), _flagsReported.end(), lang) == _flagsReported.end()) {
    _flagsReported.push_back(lang);
    engine::log::Warning("[I18n] no flag for language " + lang + " (\"" + sprite + "\"); its sprite draws as a plain rectangle");
  }
  return flag;
}

std::vector<std::string> I18nResourcesManager::Languages() {
  LoadTables();
  std::vector<std::string> codes;
  for (const auto& [code, table] : i18ns) codes.push_back(code);
  return codes;
}

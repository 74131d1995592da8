#pragma once
// I18nResourcesManager: the language tables and flags.
//
// Tables are loaded once (the creation step, or the first query if that comes
// earlier): every text file of the resource folder "I18n" is one language,
// named by its file stem, a language code of two capital letters ("FR").
// Each is a JSON object of string keys and string values; then the base file
// "I18nBase/" + code, when present, adds each key the language's own file does
// not have, so the game's texts win over the base texts (the services layer's
// shared ones). Languages are kept in code order.
//
// Bad data is reported, never fatal, and named by file and JSON path: a file
// whose stem is not a language code, or whose text is not a JSON object, is
// left out; a member whose value is not a string is left out of its table. A
// code never becomes part of a path unless it is two capital letters, so no
// file or stored preference can make the loader read outside its folders.
//
// Flags: the sprite of a language is named "Sprites/I18n/" + code and is also
// the resource path of its I18nFlag file (see i18n_flag.h).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/a_resources_manager.h"
#include "services/i18n_flag.h"

class I18nResourcesManager : public AResourcesManager {
 public:
  static constexpr const char* I18N_PATH = "I18n";
  static constexpr const char* I18N_BASE_PATH = "I18nBase/";
  static constexpr const char* SPRITE_PATH = "Sprites/I18n/";

  // Text key -> text.
  using Strings = std::map<std::string, std::string>;

  // Language code -> its table, in code order. Filled once; read-only afterwards.
  std::map<std::string, Strings> i18ns;

  // Exactly two capital letters A-Z.
  static bool IsLanguageCode(std::string_view code);
  // Reads one table file's text into `out`; false (and nothing added) when it
  // is not a JSON object. Members that are not strings are reported and skipped.
  static bool ReadTable(const std::string& text, const std::string& source, Strings& out);

  // The table of `lang`, or null when there is none.
  const Strings* GetStrings(const std::string& lang);
  // The text of `key` in `lang`, or `key` itself when the table or the key is missing.
  std::string GetString(const std::string& key, const std::string& lang);
  // "Sprites/I18n/" + lang; empty (a plain rectangle) when `lang` is not a language code.
  std::string GetSprite(const std::string& lang);
  // The flag drawn for `lang`'s sprite; empty (with a warning, once per code) when
  // it has no valid flag file.
  engine::AssetRef<I18nFlag> GetFlag(const std::string& lang);
  // Loaded language codes, in table order.
  std::vector<std::string> Languages();

  // Loads the tables unless they are loaded already.
  void LoadTables();

 protected:
  // Creation step: the QVBehaviour step, then LoadTables().
  void Awake() override;

 private:
  bool _loaded = false;
  std::vector<std::string> _flagsReported;
};

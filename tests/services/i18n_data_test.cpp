// The game's language data: every key a template translates exists in every
// language, every language has the same keys, placeholders and a flag, and
// every character can be drawn by the game's font.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "i18n_fixture.h"
#include "services/i18n_manager.h"
#include "services/i18n_resources_manager.h"

using namespace services_test;
using json = nlohmann::json;

namespace {

// Text keys of the objects that carry an I18nElement beside a Text or RichText.
void CollectKeys(const json& node, const std::string& where, std::vector<std::pair<std::string, std::string>>& out) {
  if (node.is_object()) {
    if (node.contains("components") && node["components"].is_array()) {
      // Both facts are gathered over the whole component list before deciding, so the I18nElement
      // may stand before or after the text. With several texts on one object the last one gives
      // the key.
      bool translated = false;
      std::string key;
      bool hasText = false;
      for (const json& c : node["components"]) {
        // The contains() check must come first: operator[] on a const json has no defined result
        // for a missing key.
        if (!c.is_object() || !c.contains("type")) continue;
        if (c["type"] == "I18nElement") translated = true;
        if ((c["type"] == "Text" || c["type"] == "RichText") && c.contains("text")) {
          key = c["text"].get<std::string>();
          hasText = true;
        }
      }
      // The second part is used only in failure messages: the file, then the object's name, or "?"
      // if it has none.
      if (translated && hasText) out.emplace_back(key, where + " " + node.value("name", std::string("?")));
    }
    // Goes into every member, whatever its name, so objects nested at any depth are found.
    for (const auto& [k, v] : node.items()) CollectKeys(v, where, out);
  } else if (node.is_array()) {
    for (const json& v : node) CollectKeys(v, where, out);
  }
}

// Code points of a UTF-8 text; an invalid sequence yields 0xFFFD.
std::vector<uint32_t> CodePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two bytes.
    // A continuation byte in first place matches nothing and gives 0.
    const int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // The second test stops a sequence cut off at the end of the text from being read past it.
    // Moving on by one byte lets decoding resume at the next valid start. 0xFFFD is not Drawable,
    // so bad bytes fail the font check.
    if (n == 0 || i + n > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask removes the length bits. For "é", bytes C3 A9: 0xC3 & 0x1F is 3, then (3 << 6) |
    // 0x29 gives 0xE9.
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// The glyph ranges the desktop game rasterises (Latin-1, Latin Extended-A, "∞").
bool Drawable(uint32_t cp) { return (cp >= 0x20 && cp <= 0x17F) || cp == 0x221E; }

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  // Continues behind the match found, so overlapping matches are not counted. `part` must not be
  // empty, or the search would stay at the same place for ever.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST(I18nData, EveryLanguageTranslatesEveryKeyTheGameUses) {
  engine::LogCapture log;
  LocaleLaunch run("en_US.UTF-8", LaunchOptions{.files = CopyGameLanguages});
  I18nResourcesManager& res = *run.launch.qv->i18nManager()->i18NResourcesManager;
  for (const engine::LogLine& line : log.Lines())
    if (line.level >= engine::LogLevel::Warning && line.text.find("[I18n]") != std::string::npos)
      ADD_FAILURE() << "loading reported: " << line.text;

  const std::vector<std::string> languages = res.Languages();
  // These three must be present; further languages may be added and then go through the same
  // checks below.
  for (const char* required : {"EN", "FR", "DE"})
    EXPECT_NE(std::find(languages.begin(), languages.end(), required), languages.end()) << required;
  const I18nResourcesManager::Strings* en = res.GetStrings("EN");
  ASSERT_TRUE(en);

  // Keys the templates translate.
  std::vector<std::pair<std::string, std::string>> used;
  const fs::path data(DINOHERD_SOURCE_DATA_DIR);
  for (const auto& entry : fs::recursive_directory_iterator(data)) {
    if (entry.path().extension() != ".json") continue;
    const std::string rel = fs::relative(entry.path(), data).string();
    // The prefix "I18n" also covers "I18nBase". These folders hold tables and images rather than
    // templates with objects to translate.
    if (rel.starts_with("I18n") || rel.starts_with("Sprites")) continue;
    std::ifstream in(entry.path());
    // With exceptions turned off a broken file gives a discarded value, so the assertion can name
    // the file instead of the test ending in a parse error.
    const json j = json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << rel;
    CollectKeys(j, rel, used);
  }
  // Guards against a scan that finds nothing, after which the loops below would pass without
  // checking anything.
  EXPECT_GE(used.size(), 10u) << "the consent dialog alone translates more";
  for (const std::string& lang : languages) {
    const I18nResourcesManager::Strings* table = res.GetStrings(lang);
    ASSERT_TRUE(table) << lang;
    for (const auto& [key, where] : used) {
      // An empty text counts as missing.
      const auto it = table->find(key);
      EXPECT_TRUE(it != table->end() && !it->second.empty()) << lang << " has no text for '" << key << "' (" << where << ")";
    }
  }

  // Every language has exactly the English keys, keeps the placeholders, is a
  // translation (not a copy) and can be drawn.
  const std::set<std::pair<std::string, std::string>> sameAsEnglish = {
      {"FR", "Invincible"}, {"FR", "Vision"}, {"DE", "Magnet"}};
  for (const std::string& lang : languages) {
    SCOPED_TRACE(lang);
    const I18nResourcesManager::Strings& table = *res.GetStrings(lang);
    // This loop finds missing keys and the next one surplus keys; together they require the same
    // key set as English.
    for (const auto& [key, text] : *en)
      EXPECT_TRUE(table.contains(key)) << "missing '" << key << "'";
    for (const auto& [key, text] : table) {
      const auto english = en->find(key);
      if (english == en->end()) {
        ADD_FAILURE() << "'" << key << "' is not an English key (a typo?)";
        // Without this the lines below would read through the end iterator.
        continue;
      }
      EXPECT_EQ(Count(text, "[GAME]"), Count(english->second, "[GAME]")) << key;
      // A word that is rightly the same in both languages needs an entry in sameAsEnglish, or it
      // is taken for an untranslated copy.
      if (lang != "EN" && !sameAsEnglish.contains({lang, key})) {
        EXPECT_NE(text, english->second) << "'" << key << "' is not translated";
      }
      for (uint32_t cp : CodePoints(text)) EXPECT_TRUE(Drawable(cp)) << key << ": U+" << std::hex << cp << " in '" << text << "'";
    }
    EXPECT_TRUE(res.GetFlag(lang)) << "no flag";
  }
}

// Languages through their public behaviour: the services tree as the game
// builds it, its language tables from the game's data or written by the test,
// the process locale set per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "i18n_fixture.h"
#include "services/i18n_element.h"
#include "services/i18n_manager.h"
#include "services/i18n_resources_manager.h"
#include "services/qv_data_manager.h"

using namespace services_test;

namespace {

LaunchOptions GameLanguages() {
  LaunchOptions o;
  o.files = CopyGameLanguages;
  return o;
}

// The writer gets the launch's own data directory, so the languages present are just those a test
// writes.
LaunchOptions Tables(std::function<void(const TempDir&)> write) {
  LaunchOptions o;
  o.files = std::move(write);
  return o;
}

// A stored language from an earlier launch.
LaunchOptions WithStoredLanguage(LaunchOptions o, const std::string& code) {
  // The code is captured by value, since the function runs only when a launch is made from these
  // options. The seed must be in place before the services start, or the locale would decide.
  o.before = [code](engine::Preferences& p) { p.SetString("LANGUAGE1", code); };
  return o;
}

I18nManager& Languages(Launch& l) { return *l.qv->i18nManager(); }

}  // namespace

TEST(I18nManager, FirstStartStoresTheCodeOfTheProcessLocale) {
  struct Case {
    const char* locale;
    const char* stored;    // what the first start stores
    const char* language;  // GetLanguage(): a loaded table, else EN
  };
  // Encoding and modifier play no part: "de_DE" and "it_IT@euro" are read like "fr_FR.UTF-8".
  // Catalan is stored as ES and Ukrainian as RU, while an unknown language, "C" and "POSIX" give
  // EN.
  const Case cases[] = {
      {"fr_FR.UTF-8", "FR", "FR"}, {"de_DE", "DE", "DE"},       {"es_ES.UTF-8", "ES", "ES"},
      {"ca_ES.UTF-8", "ES", "ES"}, {"it_IT@euro", "IT", "IT"},  {"en_GB.UTF-8", "EN", "EN"},
      {"C", "EN", "EN"},           {"POSIX", "EN", "EN"},       {"xx_YY.UTF-8", "EN", "EN"},
      // Stored although the game has no Russian table; texts and flag are English.
      {"uk_UA.UTF-8", "RU", "EN"}, {"zh_TW.UTF-8", "ZH", "EN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // LocaleLaunch declares its environment variable before the launch, so LC_ALL is already set
    // when the services start.
    LocaleLaunch run(c.locale, GameLanguages());
    Launch& l = run.launch;
    // Two different values are compared: the data manager returns the code as stored, the language
    // manager the one whose table is in use. For uk_UA these are RU and EN.
    EXPECT_EQ(l.qv->dataManager()->GetLanguage(), c.stored);
    EXPECT_TRUE(l.qv->dataManager()->HasLanguage());
    EXPECT_EQ(Languages(l).GetLanguage(), c.language);
    EXPECT_EQ(Languages(l).GetCurrentStrite(), std::string("Sprites/I18n/") + c.language);
  }
}

TEST(I18nManager, AStoredLanguageIsKeptWhateverTheLocale) {
  LocaleLaunch run("fr_FR.UTF-8", WithStoredLanguage(GameLanguages(), "DE"));
  EXPECT_EQ(run.launch.qv->dataManager()->GetLanguage(), "DE");
  EXPECT_EQ(Languages(run.launch).GetString("PLAY"), "SPIELEN");
}

TEST(I18nManager, NextLanguagesRepaintsEveryElementThenRaisesOnChange) {
  // The keys equal the English texts, and the four objects cover a plain text, a rich text, an
  // inactive object and one destroyed before the first switch.
  LocaleLaunch run("de_DE.UTF-8", Tables([](const TempDir& d) {
                     WriteTable(d, "I18n", "EN", {{"PLAY", "PLAY"}, {"<b>WIN</b>", "<b>WIN</b>"}});
                     WriteTable(d, "I18n", "DE", {{"PLAY", "SPIELEN"}, {"<b>WIN</b>", "<b>SIEG</b>"}});
                     WriteTable(d, "I18n", "FR", {{"PLAY", "JOUER"}, {"<b>WIN</b>", "<b>VICTOIRE</b>"}});
                     d.Write("Test/Menu.json", R"({"name": "Menu", "children": [
                       {"name": "Plain", "components": [{"type": "Text", "text": "PLAY"}, {"type": "I18nElement"}]},
                       {"name": "Rich", "components": [{"type": "RichText", "text": "<b>WIN</b>"}, {"type": "I18nElement"}]},
                       {"name": "Hidden", "active": false, "components": [{"type": "Text", "text": "PLAY"}, {"type": "I18nElement"}]},
                       {"name": "Gone", "components": [{"type": "Text", "text": "PLAY"}, {"type": "I18nElement"}]}]})");
                   }));
  Launch& l = run.launch;
  I18nManager& i18n = Languages(l);
  engine::SceneObject* menu = engine::LoadScene(l.world, "Test/Menu");
  ASSERT_TRUE(menu);
  // Looks the object up by name at each call, so it must not be asked for one already destroyed.
  // It serves Rich as well, which requires a RichText to be found when a Text is asked for.
  auto text = [&](const char* name) { return menu->Find(name)->GetComponent<engine::Text>()->text; };
  EXPECT_EQ(text("Plain"), "SPIELEN") << "the creation step translates";
  EXPECT_EQ(text("Rich"), "<b>SIEG</b>");
  EXPECT_TRUE(menu->Find("Rich")->GetComponent<I18nElement>()->usingRichText);
  // Its element was already translated once, so the switches below must cope with an element that
  // has gone.
  l.world.DestroyImmediate(menu->Find("Gone"));

  std::vector<std::string> seenOnChange;
  const engine::SubscriptionId watch =
      i18n.onChange.Subscribe([&] { seenOnChange.push_back(text("Plain") + "/" + text("Rich")); });
  // Tables in code order DE, EN, FR; from DE: EN, FR, then back to DE.
  const char* expected[][3] = {{"EN", "PLAY", "<b>WIN</b>"}, {"FR", "JOUER", "<b>VICTOIRE</b>"},
                               {"DE", "SPIELEN", "<b>SIEG</b>"}};
  // Three steps over three tables end at the starting language, so the wrap from the last code to
  // the first is included.
  for (const auto& e : expected) {
    i18n.NextLanguages();
    EXPECT_EQ(i18n.GetLanguage(), e[0]);
    EXPECT_EQ(l.qv->dataManager()->GetLanguage(), e[0]) << "stored";
    EXPECT_EQ(text("Plain"), e[1]);
    EXPECT_EQ(text("Rich"), e[2]);
    ASSERT_FALSE(seenOnChange.empty());
    EXPECT_EQ(seenOnChange.back(), std::string(e[1]) + "/" + e[2]) << "onChange comes after the repaint";
  }
  // One notice per switch, not one per repainted element.
  EXPECT_EQ(seenOnChange.size(), 3u);
  // Must come before Plain is destroyed below, because the callback reads Plain's text and the
  // next switch would call it again.
  i18n.onChange.Unsubscribe(watch);

  // An element shown for the first time translates into the current language.
  l.world.DestroyImmediate(menu->Find("Plain"));
  i18n.NextLanguages();  // EN
  // Hidden was inactive through all the switches so far. In English its text equals the key, so it
  // is the following step to FR that shows it takes part in repaints and still knows its key.
  menu->Find("Hidden")->SetActive(true);
  EXPECT_EQ(text("Hidden"), "PLAY");
  i18n.NextLanguages();  // FR
  EXPECT_EQ(text("Hidden"), "JOUER");
}

TEST(I18nManager, TextsComeFromTheLanguageThenItsBaseThenEnglishThenTheKey) {
  LocaleLaunch run("fr_FR", Tables([](const TempDir& d) {
                     // HELLO is in all three tables, while the other keys each need a different
                     // step of the search; the French EMPTY is there but has no text.
                     WriteTable(d, "I18n", "EN", {{"HELLO", "Hello"}, {"ONLY_EN", "English only"}, {"EMPTY", "Empty"}});
                     WriteTable(d, "I18n", "FR", {{"HELLO", "Bonjour"}, {"EMPTY", ""}});
                     WriteTable(d, "I18nBase", "FR", {{"HELLO", "Salut"}, {"BASE_ONLY", "De la base"}});
                   }));
  I18nManager& i18n = Languages(run.launch);
  // Created after the launch, so lines written while loading the tables are not counted.
  engine::LogCapture log;
  struct Case {
    const char* key;
    const char* text;
    const char* logged;  // fragment of the one line it writes, or null
  };
  // An empty text is treated like a missing one, so EMPTY falls through to English. A text found
  // in the base is a normal result and writes nothing; falling back to English, or to the key
  // itself, is reported.
  const Case cases[] = {
      {"HELLO", "Bonjour", nullptr},  // the game's text wins over the base
      {"BASE_ONLY", "De la base", nullptr},
      {"ONLY_EN", "English only", "FR: no text for key 'ONLY_EN'; showing the EN text"},
      {"EMPTY", "Empty", "FR: no text for key 'EMPTY'"},
      {"NOWHERE", "NOWHERE", "no text for key 'NOWHERE' in FR nor EN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    log.Clear();
    EXPECT_EQ(i18n.GetString(c.key), c.text);
    // The second, identical request gives the same text but must not add a second line to the log.
    EXPECT_EQ(i18n.GetString(c.key), c.text);
    if (c.logged) {
      EXPECT_EQ(log.Count(c.logged), 1) << "reported once, not at every repaint";
      EXPECT_EQ(log.Lines().size(), 1u);
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
  }
}

TEST(I18nManager, ALanguageWithoutTableShowsEnglishAndTheEnglishFlag) {
  LocaleLaunch run("uk_UA.UTF-8", GameLanguages());
  I18nManager& i18n = Languages(run.launch);
  engine::LogCapture log;
  EXPECT_EQ(run.launch.qv->dataManager()->GetLanguage(), "RU");
  EXPECT_EQ(i18n.GetString("PLAY"), "PLAY");
  EXPECT_EQ(i18n.GetString("RETRY"), "RETRY");
  // Two texts were asked for, yet the missing table is reported once, for the language rather than
  // for each key.
  EXPECT_EQ(log.Count("no language table for the stored language 'RU'"), 1);
  ASSERT_TRUE(i18n.GetCurrentFlag());
  // Compared with the English flag of the same launch, so the test does not depend on the name of
  // the asset.
  EXPECT_EQ(i18n.GetCurrentFlag().asset, run.launch.qv->i18nManager()->i18NResourcesManager->GetFlag("EN").asset);
  // The player reads English, so the next language is the one after English.
  const std::vector<std::string> codes = i18n.GetLanguages();
  const auto english = std::find(codes.begin(), codes.end(), "EN");
  // Has to hold before the lines below step on from this position.
  ASSERT_NE(english, codes.end());
  i18n.NextLanguages();
  // The expected code is worked out from the loaded list, starting again at the front if English
  // is last, so adding a language does not break the test.
  EXPECT_EQ(i18n.GetLanguage(), english + 1 == codes.end() ? codes.front() : *(english + 1));
}

TEST(I18nManager, CodesNeverBecomePathsOutsideTheLanguageFolders) {
  // A well-formed locale does not help here: a stored value is kept even if it is no code, and has
  // to be harmless when it is used.
  LocaleLaunch run("C", WithStoredLanguage(GameLanguages(), "../../QVConfigData"));
  I18nManager& i18n = Languages(run.launch);
  EXPECT_EQ(i18n.GetLanguage(), "EN") << "a stored value that is no code is no table";
  EXPECT_EQ(i18n.GetCurrentStrite(), "Sprites/I18n/EN");
  EXPECT_EQ(i18n.GetString("PLAY"), "PLAY");

  engine::LogCapture log;
  // A path, lower case, three letters, an empty text and a slash in second place: only two capital
  // letters have the form of a code.
  for (const char* bad : {"../EN", "fr", "FRA", "", "F/"}) {
    i18n.SetLanguage(bad);
    // A refused code leaves the stored value as it was, even though that value is itself no code.
    EXPECT_EQ(run.launch.qv->dataManager()->GetLanguage(), "../../QVConfigData") << bad << ": nothing stored";
  }
  EXPECT_EQ(log.Count("is not a language code"), 5);
  // An empty name is returned, so no path is ever built from such a code.
  EXPECT_EQ(i18n.i18NResourcesManager->GetSprite("../EN"), "");
}

TEST(I18nResourcesManager, BadLanguageFilesAreReportedWithTheirPathAndLeftOut) {
  // The tables are read during the launch, so the capture has to start before it.
  engine::LogCapture log;
  // Two files have names that are no code, DE lacks a colon on its third line, IT is an array
  // where an object is expected, ES has one value that is no string, and the English base file is
  // no JSON.
  LocaleLaunch run("en_US", Tables([](const TempDir& d) {
                     WriteTable(d, "I18n", "EN", {{"PLAY", "PLAY"}});
                     d.Write("I18n/fr.json", R"({"PLAY": "JOUER"})");
                     d.Write("I18n/Flags.json", R"({"PLAY": "JOUER"})");
                     d.Write("I18n/DE.json", "{\n  \"PLAY\": \"SPIELEN\",\n  \"RETRY\" \"NOCHMAL\"\n}");
                     d.Write("I18n/IT.json", R"(["GIOCA"])");
                     d.Write("I18n/ES.json", R"({"PLAY": "JUGAR", "RETRY": 3})");
                     d.Write("I18nBase/EN.json", "{ not json");
                   }));
  I18nResourcesManager& res = *Languages(run.launch).i18NResourcesManager;
  // A file that cannot be read as a table costs the whole language, as with DE and IT; a single
  // bad value costs only its own entry, so ES stays.
  EXPECT_EQ(res.Languages(), (std::vector<std::string>{"EN", "ES"}));
  ASSERT_TRUE(res.GetStrings("ES"));
  EXPECT_EQ(*res.GetStrings("ES"), (I18nResourcesManager::Strings{{"PLAY", "JUGAR"}}));
  EXPECT_EQ(*res.GetStrings("EN"), (I18nResourcesManager::Strings{{"PLAY", "PLAY"}})) << "a bad base file adds nothing";
  for (const char* line : {"I18n/fr: a language file is named by a code", "I18n/Flags: a language file is named",
                           "I18n/DE: line 3, column", "I18n/IT: expected a JSON object", "I18n/ES: /RETRY: expected a string",
                           "I18nBase/EN: line 1, column"})
    EXPECT_EQ(log.Count(line), 1) << line;
}

TEST(I18nElement, AnObjectWithoutTextIsReported) {
  LocaleLaunch run("en_US", Tables([](const TempDir& d) {
                     WriteTable(d, "I18n", "EN", {{"PLAY", "PLAY"}});
                     d.Write("Test/Bare.json", R"({"name": "Bare", "components": [{"type": "I18nElement"}]})");
                   }));
  engine::LogCapture log;
  // Loading still succeeds: the missing text is reported, and the object is created all the same.
  ASSERT_TRUE(engine::LoadScene(run.launch.world, "Test/Bare"));
  EXPECT_EQ(log.Count("Text component not found for translation: Bare"), 1);
  Languages(run.launch).NextLanguages();  // nothing registered, nothing breaks
}

TEST(I18nFlag, BandsAndCrossesFillTheFlag) {
  std::string error;
  // Three bands without weights share the width equally, so the borders lie at 1/3 and 2/3.
  auto fr = I18nFlag::FromJson(R"({"orientation": "vertical",
      "bands": [{"color": "#002395"}, {"color": "#ffffff"}, {"color": "#ed2939"}]})", "FR", error);
  ASSERT_TRUE(fr) << error;
  const auto frPieces = fr->Rectangles();
  ASSERT_EQ(frPieces.size(), 3u);
  EXPECT_FLOAT_EQ(frPieces[0].rect.max.x, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(frPieces[2].rect.min.x, 2.0f / 3.0f);
  // #002395 read in pairs: 00 is 0, 0x23 is 35 and 0x95 is 149, each divided by 255; a colour
  // given without alpha is opaque.
  EXPECT_EQ(frPieces[0].color, (engine::Color{0.0f, 35 / 255.0f, 149 / 255.0f, 1.0f}));

  auto es = I18nFlag::FromJson(R"({"bands": [{"color": "#aa151b"}, {"color": "#f1bf00", "weight": 2},
      {"color": "#aa151b"}], "crosses": [{"color": "#ffffff", "width": 0.2, "centre": [0.25, 0.5]}]})", "ES", error);
  ASSERT_TRUE(es) << error;
  // The argument is the ratio of width to height. Three bands and one cross give five pieces, as a
  // cross is made of a horizontal and a vertical bar that come after the bands.
  const auto esPieces = es->Rectangles(2.0f);
  ASSERT_EQ(esPieces.size(), 5u);
  EXPECT_EQ(esPieces[0].rect, (engine::Rect{{0.0f, 0.75f}, {1.0f, 1.0f}})) << "the first band is the top one";
  // The weights add up to 1 + 2 + 1 = 4, so the bands take 1/4, 2/4 and 1/4 of the height; y grows
  // upwards, which puts the first band at 0.75 to 1.
  EXPECT_EQ(esPieces[1].rect, (engine::Rect{{0.0f, 0.25f}, {1.0f, 0.75f}})) << "weight 2 is half the flag";
  EXPECT_EQ(esPieces[3].rect, (engine::Rect{{0.0f, 0.4f}, {1.0f, 0.6f}}));
  // The cross width is a share of the height. The horizontal bar is 0.5 ± 0.1 in y; across a flag
  // twice as wide the same thickness is 0.1 of the width, so the vertical bar is 0.25 ± 0.05 in x.
  EXPECT_EQ(esPieces[4].rect, (engine::Rect{{0.2f, 0.0f}, {0.3f, 1.0f}})) << "the same thickness across a 2:1 flag";

  // Errors in the content are located by their path inside the JSON, while a syntax error is
  // located by the flag's code, line and column. An unknown member is an error too, so a misspelt
  // name does not pass unnoticed.
  const char* bad[][2] = {
      {R"({"bands": []})", "/bands: expected a non-empty array"},
      {R"({"bands": [{"color": "red"}]})", "/bands/0/color"},
      {R"({"bands": [{"color": "#ffffff", "weight": 0}]})", "/bands/0/weight"},
      {R"({"bands": [{"color": "#ffffff"}], "crosses": [{"color": "#000000", "width": 2}]})", "/crosses/0/width"},
      {R"({"bands": [{"color": "#ffffff"}], "stripes": 3})", "/stripes: unknown member"},
      {R"({"orientation": "diagonal", "bands": [{"color": "#ffffff"}]})", "/orientation"},
      {"{\"bands\": [", "XX: line 1, column"},
  };
  for (const auto& [text, fragment] : bad) {
    SCOPED_TRACE(text);
    // The same string serves all the cases, so a message left from the previous one could
    // otherwise satisfy the check.
    error.clear();
    EXPECT_FALSE(I18nFlag::FromJson(text, "XX", error));
    EXPECT_NE(error.find(fragment), std::string::npos) << error;
  }
}

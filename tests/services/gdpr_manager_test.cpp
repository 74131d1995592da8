// The consent dialog through its buttons: the services tree as the game builds
// it (data/Services/GdprDialog.json), the stored answers in the preferences,
// the attribution and analytics stand-ins that receive them, and a recording
// browser for the partner links.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/outside/browser.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "i18n_fixture.h"
#include "services/gdpr_manager.h"
#include "services/i18n_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_data_manager.h"

using namespace services_test;

namespace {

// The reference points into the launch's own tree, so it must not be used after the Launch is
// gone.
GdprManager& Dialog(Launch& l) { return *l.qv->gdprManager(); }

// The test shares ownership with the launch and can therefore read the opened links after the
// clicks. Call it before the first click whose link is to be recorded.
std::shared_ptr<engine::RecordingBrowser> RecordBrowser(Launch& l) {
  auto browser = std::make_shared<engine::RecordingBrowser>();
  l.outside().SetBrowser(browser);
  return browser;
}

// The page objects that are active, by name.
std::vector<std::string> ShownPages(GdprManager& g) {
  // ActiveInHierarchy also looks at the parents, so a page switched on inside a hidden dialog does
  // not count as shown. The result keeps page order, and comparing it with a one-name list also
  // proves that the other two pages are closed.
  std::vector<std::string> shown;
  for (const auto& page : {g.step1, g.step2, g.step3})
    if (page->ActiveInHierarchy()) shown.push_back(page->Name());
  return shown;
}

// Follows the order of the grid's children and skips those without a Button; whether a button can
// be clicked at that moment is not looked at.
std::vector<engine::Button*> LinkButtons(GdprManager& g) {
  std::vector<engine::Button*> out;
  for (engine::SceneObject* child : g.gridPrivacies->Children())
    if (auto* b = child->GetComponent<engine::Button>()) out.push_back(b);
  return out;
}

// Stored answers as the preferences hold them (GDPR_*1, 1 = yes), -1 when absent.
int Stored(Launch& l, const char* key) { return l.prefs().GetInt(std::string(key) + "1", -1); }

}  // namespace

TEST(GdprManager, ShowOpensPageOneWithTheStoredAnswersAndThePartnerLinks) {
  // Capturing starts before the launch, because the lines checked below would be written while the
  // tree is built.
  engine::LogCapture log;
  LaunchOptions o;
  // Only the analytics answer is stored, as a refusal, so the two switches tell a stored answer
  // from the default.
  o.before = [](engine::Preferences& p) { p.SetInt("GDPR_ANALYTICS1", 0); };
  Launch l(o);
  GdprManager& g = Dialog(l);
  for (const engine::LogLine& line : log.Lines())
    EXPECT_EQ(line.text.find("GdprManager"), std::string::npos) << "set-up reported: " << line.text;
  EXPECT_FALSE(g.IsShown()) << "hidden until asked";
  EXPECT_TRUE(ShownPages(g).empty());

  // The shipped table: 18 partners, 15 shown, in table order.
  EXPECT_EQ(g.privacies.size(), 18u);
  // The expected labels come from the loaded table filtered by display, so this comparison checks
  // the filter and the order, while the fixed numbers 18 and 15 pin the shipped data.
  std::vector<std::string> expected, labels;
  for (const auto& p : g.privacies)
    if (p.display) expected.push_back(p.label);
  for (engine::Button* b : LinkButtons(g)) labels.push_back(b->Label()->text);
  EXPECT_EQ(labels.size(), 15u);
  EXPECT_EQ(labels, expected);

  g.Show([] {});
  EXPECT_TRUE(g.IsShown());
  EXPECT_EQ(ShownPages(g), std::vector<std::string>{"Step1"});
  EXPECT_FALSE(g.togAnalytics->IsOn()) << "stored refusal";
  EXPECT_TRUE(g.togAds->IsOn()) << "never answered: yes by default";
  g.bS1No->Click();
  EXPECT_EQ(ShownPages(g), std::vector<std::string>{"Step2"});
  g.bS2Next->Click();
  EXPECT_EQ(ShownPages(g), std::vector<std::string>{"Step3"});
  g.bS3Back->Click();
  EXPECT_EQ(ShownPages(g), std::vector<std::string>{"Step2"});
}

TEST(GdprManager, EveryWayOutStoresPassesOnAndAnswersTheCallerOnce) {
  struct Case {
    const char* path;
    std::vector<std::string> clicks;  // buttons and switches, in order
    bool analytics, ads;
  };
  // With nothing stored both switches start on, so one click on a switch means a refusal.
  // Accepting on page 1 or 2 grants both. In the back-and-forth case ads are switched off, page 3
  // is left and entered again, and accepting still stores analytics 1 and ads 0.
  const Case cases[] = {
      {"accept on page 1", {"bS1Accept"}, true, true},
      {"accept on page 2", {"bS1No", "bS2Accept"}, true, true},
      {"analytics off, ads on", {"bS1No", "bS2Next", "togAnalytics", "bS3Accept"}, false, true},
      {"both off", {"bS1No", "bS2Next", "togAnalytics", "togAds", "bS3Accept"}, false, false},
      {"switch kept across back", {"bS1No", "bS2Next", "togAds", "bS3Back", "bS2Next", "bS3Accept"}, true, false},
      {"page 3 unchanged", {"bS1No", "bS2Next", "bS3Accept"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Launch l;
    // Attribution and analytics are started before the dialog opens, so the answers have to reach
    // services that are already running.
    l.qv->mmpManager()->Init();
    l.Frames(3);  // the analytics SDK's dependency check
    GdprManager& g = Dialog(l);
    int answered = 0, second = 0;
    g.Show([&] { ++answered; });
    // The second call must neither replace the first callback nor open another round: one answer
    // has to run both, once each.
    g.Show([&] { ++second; });  // a second caller before the answer
    for (const std::string& name : c.clicks) {
      // The casts on the first two branches give the whole expression the common base type, to
      // which the buttons then convert. A name not listed here ends at bS3Back, so a new control
      // used in a case needs its own branch.
      engine::Selectable* s = name == "togAnalytics" ? static_cast<engine::Selectable*>(g.togAnalytics.Get())
                              : name == "togAds"     ? static_cast<engine::Selectable*>(g.togAds.Get())
                              : name == "bS1Accept"  ? g.bS1Accept.Get()
                              : name == "bS1No"      ? g.bS1No.Get()
                              : name == "bS2Accept"  ? g.bS2Accept.Get()
                              : name == "bS2Next"    ? g.bS2Next.Get()
                              : name == "bS3Accept"  ? g.bS3Accept.Get()
                                                     : g.bS3Back.Get();
      // Click() returning true shows that the control could be used at that moment, so a case with
      // a wrong page order fails at the step concerned.
      EXPECT_TRUE(s->Click()) << name << " is on the page shown";
    }
    EXPECT_FALSE(g.IsShown());
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(second, 1);
    // An answer that was never written reads as -1 and fails for either expected value, so a
    // refusal is told apart from no answer.
    EXPECT_EQ(Stored(l, "GDPR_ANALYTICS"), c.analytics ? 1 : 0);
    EXPECT_EQ(Stored(l, "GDPR_ADS"), c.ads ? 1 : 0);
    EXPECT_EQ(l.qv->dataManager()->GetGdprAds(), c.ads);
    // Comparing with a one-element list also checks that attribution was told exactly once.
    EXPECT_EQ(l.campaign().Received().consent, std::vector<bool>{c.ads}) << "attribution follows the ads answer";
    EXPECT_EQ(l.analytics().IsCollectionEnabled(), c.analytics);
    // The closed dialog's buttons do nothing more.
    EXPECT_FALSE(g.bS1Accept->Click());
    EXPECT_EQ(answered, 1);
  }
}

TEST(GdprManager, StoredAnswersReachTheServicesAtTheNextLaunch) {
  // Declared outside the inner block so that the directory with the preferences file outlives both
  // launches.
  TempDir prefs;
  const std::string file = prefs.File("prefs.sqlite");
  {
    // The inner block ends the first launch before the second opens the same file, so the answers
    // can only pass through what was stored.
    LaunchOptions o;
    o.prefsFile = file;
    Launch first(o);
    EXPECT_TRUE(first.campaign().Received().consent.empty());
    GdprManager& g = Dialog(first);
    // A null callback is allowed: the dialog works the same with nobody waiting for the answer.
    g.Show(nullptr);
    g.bS1No->Click();
    g.bS2Next->Click();
    // Both switches start on in a fresh file, so one click each turns them off.
    g.togAnalytics->Click();
    g.togAds->Click();
    g.bS3Accept->Click();
  }
  LaunchOptions o;
  o.prefsFile = file;
  Launch next(o);
  next.qv->mmpManager()->Init();
  // The frames let the analytics SDK finish starting; only then does the check below show that the
  // start did not switch collection back on.
  next.Frames(3);
  EXPECT_EQ(next.campaign().Received().consent, std::vector<bool>{false}) << "the refusal goes to attribution at start";
  EXPECT_FALSE(next.analytics().IsCollectionEnabled()) << "analytics stay off after the SDK starts";
  Dialog(next).Show(nullptr);
  EXPECT_FALSE(Dialog(next).togAnalytics->IsOn());
  EXPECT_FALSE(Dialog(next).togAds->IsOn());
}

TEST(GdprManager, APlayerWhoNeverAnsweredPassesNothingOn) {
  Launch l;
  l.qv->mmpManager()->Init();
  l.Frames(3);
  // No stored answer means that no consent value is sent at all, not even the "yes" the switches
  // would show by default. Analytics collection is on in this state.
  EXPECT_TRUE(l.campaign().Received().consent.empty());
  EXPECT_TRUE(l.analytics().IsCollectionEnabled());
}

TEST(GdprManager, PartnerLinksOpenOnlyWebAddresses) {
  engine::LogCapture log;
  LaunchOptions o;
  o.files = [](const TempDir& d) {
    // The raw string needs its own delimiter: the )" inside "javascript:alert(1)" would end a
    // plain R"( string. The entries cover good links, refused schemes, a space in the address, an
    // empty label and a display that is no boolean. Theta has no display member and is shown, so a
    // missing one counts as true.
    d.Write("Services/GdprPartners.json", R"json({"partners": [
      {"label": "Alpha", "link": "https://alpha.example/privacy", "display": true},
      {"label": "Beta", "link": "javascript:alert(1)", "display": true},
      {"label": "Gamma", "link": "http://gamma.example/p?q=1", "display": true},
      {"label": "Delta", "link": "file:///etc/passwd", "display": true},
      {"label": "Epsilon", "link": "https://eps.example/a b", "display": true},
      {"label": "Zeta", "link": "https://zeta.example/", "display": false},
      {"label": "", "link": "https://nameless.example/"},
      {"label": "Eta", "link": "https://eta.example/", "display": "yes"},
      {"label": "Theta", "link": "https://theta.example/"}
    ]})json");
  };
  Launch l(o);
  auto browser = RecordBrowser(l);
  GdprManager& g = Dialog(l);
  std::vector<std::string> labels;
  for (const auto& p : g.privacies) labels.push_back(p.label);
  // Zeta stays in the table although its display is false: hiding a partner is not a reason to
  // drop it, whereas a bad link, label or display is.
  EXPECT_EQ(labels, (std::vector<std::string>{"Alpha", "Gamma", "Zeta", "Theta"})) << "only sound entries are kept";
  // The numbers in the paths are positions in the file, counted from 0 with the dropped entries
  // included: Beta is 1, Delta 3, Epsilon 4, the nameless one 6 and Eta 7.
  for (const char* fragment : {"/partners/1/link: 'javascript:alert(1)' is not a web address",
                               "/partners/3/link: 'file:///etc/passwd' is not a web address",
                               "/partners/4/link", "/partners/6: expected", "/partners/7/display: expected a boolean"})
    EXPECT_EQ(log.Count(fragment), 1) << fragment;

  g.Show(nullptr);
  // The links are clicked from page 2, which this button opens.
  g.bS1No->Click();
  std::vector<std::string> shown;
  for (engine::Button* b : LinkButtons(g)) {
    shown.push_back(b->Label()->text);
    EXPECT_TRUE(b->Click());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "Gamma", "Theta"})) << "displayed partners, table order";
  EXPECT_EQ(browser->Opened(), (std::vector<std::string>{"https://alpha.example/privacy", "http://gamma.example/p?q=1",
                                                         "https://theta.example/"}));
  // The bad links were dropped while loading, so none of them got as far as being refused by the
  // browser.
  EXPECT_TRUE(browser->Refused().empty());
  EXPECT_TRUE(g.IsShown()) << "a link leaves the dialog open";
}

TEST(GdprManager, TheGameNameReplacesThePlaceholderOnEveryPageAndLanguage) {
  LaunchOptions o;
  o.config["Name"] = "Dino Herd";
  o.files = CopyGameLanguages;
  LocaleLaunch run("fr_FR.UTF-8", o);
  Launch& l = run.launch;
  GdprManager& g = Dialog(l);
  // Reads the text as it stands on the page's Body object, after both translation and the
  // replacement of the placeholder.
  auto body = [&](const engine::Ref<engine::SceneObject>& page) {
    return page->Find("Body")->GetComponent<engine::Text>()->text;
  };
  g.Show(nullptr);
  EXPECT_TRUE(body(g.step1).starts_with("Dino Herd et ses partenaires")) << body(g.step1);
  g.ShowStep2();
  EXPECT_TRUE(body(g.step2).starts_with("Dino Herd travaille avec ces partenaires")) << body(g.step2);
  g.ShowStep3();
  EXPECT_EQ(body(g.step3), "Choisis ce que Dino Herd peut faire de tes données.");
  EXPECT_EQ(g.bS3Accept->Label()->text, "ENREGISTRER MES CHOIX");

  // Setting English first fixes the starting point, so the step to the next language does not
  // depend on the French locale of the launch.
  l.qv->i18nManager()->SetLanguage("EN");
  l.qv->i18nManager()->NextLanguages();  // EN -> ES
  // Page 3 was open during the switch and is read without being opened again: the change of
  // language must repaint it and put the game's name back in.
  EXPECT_EQ(body(g.step3), "Elige qué puede hacer Dino Herd con tus datos.");
  g.ShowStep2();
  // Page 2 was hidden during the switch, so this checks that the placeholder is also replaced on a
  // page shown afterwards.
  EXPECT_EQ(body(g.step2).find("[GAME]"), std::string::npos);
}

TEST(GdprManager, ADialogThatCannotBeShownAnswersTheCallerAtOnce) {
  engine::LogCapture log;
  LaunchOptions o;
  o.files = [](const TempDir& d) {
    // The dialog is reduced to its component, without canvas, pages or buttons, so nobody could
    // ever click an answer.
    d.Write("Services/GdprDialog.json", R"({"name": "GdprManager", "components": [{"type": "GdprManager"}]})");
  };
  Launch l(o);
  // The missing fields are gathered into one line rather than reported one by one.
  EXPECT_EQ(log.Count("fields not set: canvas, step1, step2, step3"), 1);
  int answered = 0;
  Dialog(l).Show([&] { ++answered; });
  // The callback has to run inside Show() itself, as no frame is run in between.
  EXPECT_EQ(answered, 1) << "the caller is not left waiting";
  EXPECT_EQ(log.Count("Show: the dialog is not set up"), 1);
  EXPECT_EQ(Stored(l, "GDPR_ADS"), -1) << "no answer was given, none is stored";
}

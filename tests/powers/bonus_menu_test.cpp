// The home screen's bonus offer over the real menu data: when it shows, what it
// offers, taking a bonus for a rewarded advert, and dismissing it.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../services/ads_fixture.h"
#include "../ui/ui_fixture.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/services_calls.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "powers/bonus_menu.h"
#include "powers/bonus_module.h"
#include "ui/menus.h"

using ui_test::GameRoot;

namespace {

// The game root with the real menus, the progress store, the player and the
// bonus module over `bonuses` (a JSON list of template references).
std::string RootText(const std::string& bonuses) {
  return R"({
  "name": "Game",
  "components": [
    {"type": "Game", "menuHome": {"object": "UI/MenuHome"}, "menuGame": {"object": "UI/MenuGame"},
     "menuLose": {"object": "UI/MenuLose"}, "menuWin": {"object": "UI/MenuWin"}, "trash": {"object": "Trash"}}
  ],
  "children": [
    {"template": "UI/Menus", "name": "UI"}, {"name": "Trash"},
    {"name": "DataManager", "components": [{"type": "DataManager"}]},
    {"name": "Player", "components": [{"type": "Player"}]},
    {"name": "Bonuses", "components": [{"type": "BonusModule", "bonuses": )" +
         bonuses + R"(}]}
  ]
})";
}
const std::string kBoth = R"([{"template": "Bonuses/Giant"}, {"template": "Bonuses/Invincible"}])";

struct Offer {
  explicit Offer(GameRoot& s) : scene(s) {}
  GameRoot& scene;
  MenuHome* Home() const { return scene.Menu<MenuHome>("MenuHome"); }
  BMReward* Menu() const { return dynamic_cast<BMReward*>(Home()->bonusMenu.Get()); }
  bool Shown() const { return Menu() && Menu()->Owner().ActiveInHierarchy(); }
  bool PlayShown() const { return Home()->bPlay->Owner().ActiveInHierarchy(); }
  std::vector<BonusButton*> Buttons() const {
    std::vector<BonusButton*> out;
    for (const auto& b : Menu()->bonusBtn)
      if (b) out.push_back(b.Get());
    return out;
  }
  // The next home screen, at the stored level `level`.
  void HomeAt(int level) {
    while (QVBehaviour::dataManager()->GetLevel() < level) QVBehaviour::dataManager()->NextLevel();
    scene.game->state(States::Playing);
    scene.game->state(States::Home);
    scene.Frames(2);
  }
};

}  // namespace

TEST(BonusOffer, ShowsFromLevelTwoWhenNoBonusIsActiveWithUpToTwoDifferentBonuses) {
  struct Case {
    const char* name;
    std::string bonuses;
    int level;
    const char* granted;  // a bonus granted two charges before the home screen
    bool shown;
    size_t buttons;
  };
  const Case cases[] = {
      {"level 1", kBoth, 1, nullptr, false, 0},
      {"level 2, nothing active", kBoth, 2, nullptr, true, 2},
      {"level 2, a bonus still active", kBoth, 2, "Giant", false, 0},
      {"one bonus to offer", R"([{"template": "Bonuses/Invincible"}])", 3, nullptr, true, 1},
      {"nothing to offer", "[]", 3, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto world = ui_test::Standalone::MakeWorld();
    const std::string text = RootText(c.bonuses);
    GameRoot scene(*world, text.c_str());
    Offer offer(scene);
    ASSERT_TRUE(offer.Menu());
    if (c.granted) BonusModule::UnlockBonus(c.granted, 2);
    offer.HomeAt(c.level);
    EXPECT_EQ(offer.Shown(), c.shown);
    EXPECT_EQ(offer.PlayShown(), !c.shown) << "the play button waits for the offer to be taken or dismissed";
    const auto buttons = offer.Buttons();
    EXPECT_EQ(buttons.size(), c.buttons);
    std::set<std::string> keys;
    for (BonusButton* b : buttons) {
      ASSERT_TRUE(b->data);
      keys.insert(b->data->key);
      EXPECT_EQ(b->tName->text, b->data->key) << "English shows the key";
      EXPECT_EQ(b->iIcon->sprite, b->data->sprite);
      EXPECT_TRUE(b->bActivate->IsInteractable());
    }
    EXPECT_EQ(keys.size(), buttons.size()) << "never the same bonus twice";
  }
}

namespace {
// The same root inside a launch of the services layer with rewarded adverts of
// 3 s and interstitials of 2 s (closable after 1 s), no pacing between them.
struct NoPacing {
  NoPacing() { launch.ads().delayInterstitialOverride = 0; }  // before the first frame reads it
  ads_test::AdsLaunch launch;
};
struct WithAds : NoPacing {
  WithAds() : scene(launch.world, text.c_str()), offer(scene) {
    EXPECT_TRUE(launch.UntilReady());
    launch.ads().ShowInterstitial();  // spends the run's first-request refusal
    offer.HomeAt(2);
  }
  std::string text = RootText(kBoth);
  GameRoot scene;
  Offer offer;
};
}  // namespace

TEST(BonusOffer, ARewardedAdvertWatchedToTheEndGrantsTwoChargesAndBringsThePlayButtonBack) {
  WithAds f;
  ASSERT_TRUE(f.offer.Shown());
  BonusButton* taken = f.offer.Buttons().at(0);
  const std::string key = taken->data->key;
  taken->bActivate->Click();
  ASSERT_TRUE(f.launch.Until([&] { return BonusModule::IsBonusActive(key); }, 6.0)) << "the advert plays to its end";
  EXPECT_EQ(taken->data->persistence, 2);
  EXPECT_FALSE(taken->bActivate->interactable);
  const engine::Color green = taken->bActivate->Owner().GetComponent<engine::Image>()->color;
  EXPECT_EQ(green, (engine::Color{0, 1, 0, 1}));
  // The dismiss button fades out over half a second, then the offer makes way.
  engine::Button* no = f.offer.Menu()->bNoThanks.Get();
  f.scene.Seconds(0.25);
  const float alpha = no->Owner().GetComponent<engine::Image>()->color.a;
  EXPECT_GT(alpha, 0.2f);
  EXPECT_LT(alpha, 0.8f);
  f.scene.Seconds(0.4);
  EXPECT_FALSE(no->Owner().ActiveSelf());
  EXPECT_FALSE(f.offer.Shown());
  EXPECT_TRUE(f.offer.PlayShown());

  // Two level starts later the bonus is spent and the next home offers again,
  // with a dismiss button that can be seen.
  for (int i = 0; i < 2; ++i) {
    f.scene.game->state(States::Playing);
    f.scene.game->state(States::Win);
  }
  f.scene.game->state(States::Home);
  f.scene.Frames(2);
  EXPECT_TRUE(f.offer.Shown());
  EXPECT_FLOAT_EQ(no->Owner().GetComponent<engine::Image>()->color.a, 1.0f);
}

TEST(BonusOffer, AnAdvertClosedEarlyChangesNothingAndDismissingWaitsForTheInterstitial) {
  WithAds f;
  BonusButton* tried = f.offer.Buttons().at(0);
  tried->bActivate->Click();
  engine::AdOverlay* ad = f.launch.mediation().Overlay();
  ASSERT_TRUE(f.launch.Until([&] { return ad->Visible(); }));
  f.scene.Seconds(1);
  ASSERT_TRUE(ad->Close());
  f.launch.Until([&] { return !ad->Visible() && !game_services::IsInterstitialOrRewardedVisible(); });
  f.scene.Frames(5);
  EXPECT_TRUE(BonusModule::GetActiveBonuses().empty());
  EXPECT_TRUE(tried->bActivate->IsInteractable());
  EXPECT_TRUE(f.offer.Shown()) << "the offer stays up";

  f.offer.Menu()->bNoThanks->Click();
  f.scene.Frames(3);
  EXPECT_TRUE(ad->Visible()) << "an interstitial first";
  EXPECT_TRUE(f.offer.Shown());
  f.launch.Until([&] { return !ad->Visible(); }, 4.0);
  f.scene.Frames(3);
  EXPECT_FALSE(f.offer.Shown());
  EXPECT_TRUE(f.offer.PlayShown());
  EXPECT_TRUE(f.offer.Menu()->bonusBtn.empty());
  EXPECT_TRUE(BonusModule::GetActiveBonuses().empty());
}

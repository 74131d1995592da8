/*
 * Builds the banner, ad, reward notice, rating question and mediation debugger once, then mirrors
 * the state of the outside services into them. Awake() creates the widgets and subscribes to
 * events; LateUpdate() polls the services, shows or hides the screens' roots and refreshes their
 * contents. Clicks travel the other way: a button tells its service, and the screen follows when a
 * later pass sees the new state. The reward notice instead depends on _rewardEarned and
 * _resultUntil, which the rewarded ad's events set.
 */
#include "desktop/services_screens.h"

#include <cmath>
#include <string>

#include "engine/outside/ad_mediation.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/rating_prompt.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"
#include "foundation/qv_behaviour.h"
#include "services/i18n_manager.h"
#include "services/qv_manager.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

constexpr float kReferenceHeight = 2688.0f;  // canvas units the screen height spans

// Colours of the screens.
constexpr Color kAdBack{0.05f, 0.06f, 0.09f, 1.0f};
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.72f};
constexpr Color kPanel{0.17f, 0.24f, 0.36f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kSoft{0.85f, 0.89f, 0.95f, 1.0f};
constexpr Color kGreen{0.25f, 0.70f, 0.42f, 1.0f};
constexpr Color kBlue{0.23f, 0.31f, 0.47f, 1.0f};
constexpr Color kGrey{0.40f, 0.44f, 0.50f, 1.0f};
constexpr Color kGold{1.0f, 0.80f, 0.25f, 1.0f};

// Where a widget sits in its parent: anchors, pivot, offset and size in canvas units.
struct Place {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vec2 position{0.0f}, size{100.0f, 100.0f};
};
// Anchors on opposite corners with no extra size make the child cover its parent, whatever the
// parent's size.
constexpr Place Fill() { return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
constexpr Place Centre(Vec2 position, Vec2 size) { return {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size}; }
// Anchor and pivot are the same point, so the offset is the gap between matching corners: anchor
// {1, 1} with {-60, -50} leaves 60 units at the right and 50 at the top.
constexpr Place At(Vec2 anchor, Vec2 position, Vec2 size) { return {anchor, anchor, anchor, position, size}; }

SceneObject* Node(SceneObject& parent, const char* name, const Place& p) {
  SceneObject* o = parent.GetWorld().CreateObject(name, &parent);
  auto* w = o->AddComponent<engine::Widget>();
  w->anchorMin = p.anchorMin;
  w->anchorMax = p.anchorMax;
  w->pivot = p.pivot;
  w->anchoredPosition = p.position;
  w->size = p.size;
  return o;
}

// Decorations pass false for `blocksClicks`, so that they do not take clicks meant for what lies
// beneath them.
engine::Image* Paint(SceneObject& o, Color color, const char* sprite = "", bool blocksClicks = true) {
  auto* image = o.AddComponent<engine::Image>();
  image->color = color;
  image->sprite = sprite;
  image->raycastTarget = blocksClicks;
  return image;
}

engine::Text* Write(SceneObject& o, float fontSize, Color color,
                    engine::Alignment alignment = engine::Alignment::MiddleCenter) {
  auto* text = o.AddComponent<engine::Text>();
  text->fontSize = fontSize;
  text->color = color;
  text->alignment = alignment;
  return text;
}

// A button: a coloured rectangle with a centred label.
engine::Button* MakeButton(SceneObject& parent, const char* name, const Place& p, Color color, float fontSize,
                           engine::Ref<engine::Text>* label = nullptr) {
  SceneObject* o = Node(parent, name, p);
  Paint(*o, color);
  auto* button = o->AddComponent<engine::Button>();
  engine::Text* text = Write(*Node(*o, "Label", Fill()), fontSize, kWhite);
  if (label) *label = text;
  return button;
}

// A dialog: a dimmed full screen that takes the clicks below it, and a centred
// panel of `size`, which it returns; `root` is the whole screen.
SceneObject* Dialog(SceneObject& canvas, const char* name, Vec2 size, Color panelColor, engine::Ref<SceneObject>& root) {
  SceneObject* screen = Node(canvas, name, Fill());
  // The caller keeps the whole screen, not the panel, so that hiding it takes the dimming away as
  // well.
  root = screen;
  Paint(*screen, kDim);
  SceneObject* panel = Node(*screen, "Panel", Centre({0, 0}, size));
  Paint(*panel, panelColor);
  return panel;
}

// Meant to be called each frame: an empty reference is ignored, and SetActive() runs only when the
// state really changes.
void Show(const engine::Ref<SceneObject>& o, bool shown) {
  if (o && o->ActiveSelf() != shown) o->SetActive(shown);
}

// The player's language, or the key itself before the services exist.
std::string Tr(const char* key) {
  QVManager* qv = QVBehaviour::qvManager();
  I18nManager* i18n = qv ? qv->i18nManager() : nullptr;
  return i18n ? i18n->GetString(key) : key;
}

// Null when the rating prompt is of another type; the rating screen then stays hidden and its
// buttons do nothing.
engine::LocalRatingPrompt* LocalPrompt(engine::World& world) {
  return dynamic_cast<engine::LocalRatingPrompt*>(&world.GetSystem<engine::OutsideServices>().GetRatingPrompt());
}

// Null when the mediation is of another type, so callers must test it before use.
engine::LocalAdMediation* LocalMediation(engine::World& world) {
  return dynamic_cast<engine::LocalAdMediation*>(&world.GetSystem<engine::OutsideServices>().AdMediation());
}

// Goes through the general mediation interface rather than the local type, so the ad screen needs
// just an overlay, which may be null.
engine::AdOverlay* Overlay(engine::World& world) {
  return world.GetSystem<engine::OutsideServices>().AdMediation().Overlay();
}

}  // namespace

ServicesScreens* ServicesScreens::Add(engine::World& world) {
  return world.CreateObject("ServicesScreens")->AddComponent<ServicesScreens>();
}

// ---- building ----

void ServicesScreens::Awake() {
  auto* canvas = Owner().AddComponent<engine::Canvas>();
  canvas->sortOrder = SORT_ORDER;
  canvas->referenceHeight = kReferenceHeight;
  BuildBanner(Owner());
  BuildAd(Owner());
  BuildResult(Owner());
  BuildRating(Owner());
  BuildDebugger(Owner());

  // The outcome of a rewarded ad is known only from the service's events.
  engine::AdMediationSdk& mediation = GetWorld().GetSystem<engine::OutsideServices>().AdMediation();
  // A rewarded ad starts with no reward earned; without this reset, one closed early would inherit
  // the success of the ad before it.
  mediation.Rewarded.OnAdDisplayedEvent.Subscribe(this, [this](const std::string&, const engine::AdInfo&) {
    _rewardEarned = false;
  });
  mediation.Rewarded.OnAdReceivedRewardEvent.Subscribe(
      this, [this](const std::string&, const engine::AdReward&, const engine::AdInfo&) { _rewardEarned = true; });
  mediation.Rewarded.OnAdHiddenEvent.Subscribe(this, [this](const std::string&, const engine::AdInfo&) {
    // SyncAd() keeps the notice up until this moment. The wording is settled here, from whether
    // the reward event came before the ad was hidden.
    _resultUntil = GetWorld().GetTime().RealTime() + RESULT_SECONDS;
    if (engine::Text* t = _result.text.Get())
      t->text = Tr(_rewardEarned ? "Reward granted!" : "No reward: the video was closed early");
  });
  // Brings the new screens in line with the services at once, so that idle ones are hidden without
  // waiting for the next regular pass.
  LateUpdate();
}

void ServicesScreens::BuildAd(SceneObject& canvas) {
  SceneObject* root = Node(canvas, "Ad", Fill());
  _ad.root = root;
  Paint(*root, kAdBack);
  // Spans 8 to 92 percent of the width and 16 to 84 percent of the height, keeping strips free for
  // the title above and the reward line below.
  SceneObject* creative = Node(*root, "Creative", {{0.08f, 0.16f}, {0.92f, 0.84f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  _ad.creative = Paint(*creative, kWhite);
  _ad.click = creative->AddComponent<engine::Button>();
  // The overlay is fetched at the moment of the click, not captured here, so a missing one is
  // simply ignored.
  _ad.click->onClick.Subscribe(this, [this] {
    if (engine::AdOverlay* o = Overlay(GetWorld())) o->Click();
  });
  _ad.title = Write(*Node(*root, "Title", At({0, 1}, {60, -50}, {1800, 140})), 100, kWhite, engine::Alignment::MiddleLeft);
  _ad.network = Write(*Node(*root, "Network", At({0, 1}, {60, -190}, {1800, 100})), 64, kSoft,
                      engine::Alignment::MiddleLeft);
  // Clears the close button, which covers 60 to 250 units from the right edge; this disc starts at
  // 330, leaving a gap of 80.
  SceneObject* count = Node(*root, "Countdown", At({1, 1}, {-330, -50}, {190, 190}));
  Paint(*count, kGold, "Shapes/Disc", false);
  _ad.countdown = Write(*count, 100, kAdBack);
  _ad.close = MakeButton(*root, "Close", At({1, 1}, {-60, -50}, {190, 190}), kGrey, 110, &_ad.closeLabel);
  _ad.close->Owner().GetComponent<engine::Image>()->sprite = "Shapes/Disc";
  _ad.close->onClick.Subscribe(this, [this] {
    if (engine::AdOverlay* o = Overlay(GetWorld())) o->Close();
  });
  _ad.reward = Write(*Node(*root, "Reward", At({0.5f, 0}, {0, 90}, {2400, 140})), 80, kGold);
}

void ServicesScreens::BuildResult(SceneObject& canvas) {
  SceneObject* root = Node(canvas, "RewardResult", Centre({0, -700}, {2000, 220}));
  _result.root = root;
  // The panel takes no clicks, as the notice comes up on its own and goes by time, with no button
  // to dismiss it.
  Paint(*root, kPanel, "", false);
  _result.text = Write(*root, 84, kWhite);
}

void ServicesScreens::BuildBanner(SceneObject& canvas) {
  // A starting place at the bottom; SyncBanner() sets anchors, pivot and offset again whenever the
  // banner shows.
  SceneObject* root = Node(canvas, "Banner", At({0.5f, 0}, {0, 10}, {1400, 150}));
  _banner.root = root;
  Paint(*root, kSoft);
  _banner.click = root->AddComponent<engine::Button>();
  _banner.click->onClick.Subscribe(this, [this] {
    if (engine::LocalAdMediation* m = LocalMediation(GetWorld())) m->ClickBanner();
  });
  // SyncBanner() finds this node by its name to fill in the text, so the name must match there.
  SceneObject* tag = Node(*root, "Tag", At({0, 0.5f}, {20, 0}, {200, 100}));
  Paint(*tag, kGold, "", false);
  Write(*tag, 56, kAdBack);
  // Stretched across the banner, 260 units narrower and shifted right by 120: of 1400 units it
  // covers 250 to 1390, clear of the tag, which ends at 220.
  _banner.text = Write(*Node(*root, "Text", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {120, 0}, {-260, 0}}), 60, kAdBack);
}

void ServicesScreens::BuildRating(SceneObject& canvas) {
  SceneObject* panel = Dialog(canvas, "Rating", {1500, 1250}, kPanel, _rating.root);
  _rating.title = Write(*Node(*panel, "Title", At({0.5f, 1}, {0, -70}, {1400, 150})), 96, kWhite);
  // Five stars' worth of discs: the store's own prompt shows stars.
  for (int i = 0; i < 5; ++i)
    Paint(*Node(*panel, "Star", At({0.5f, 1}, {(i - 2) * 170.0f, -310}, {130, 130})), kGold, "Shapes/Disc", false);
  _rating.body = Write(*Node(*panel, "Body", At({0.5f, 1}, {0, -500}, {1300, 200})), 60, kSoft);
  _rating.rate = MakeButton(*panel, "Rate", At({0.5f, 0}, {0, 370}, {1000, 170}), kGreen, 72);
  // Later and Never span -500 to -20 and 20 to 500 units from the middle, so the pair lines up
  // with the 1000 units of the Rate button above.
  _rating.later = MakeButton(*panel, "Later", At({0.5f, 0}, {-260, 140}, {480, 150}), kBlue, 60);
  _rating.never = MakeButton(*panel, "Never", At({0.5f, 0}, {260, 140}, {480, 150}), kGrey, 60);
  // The button handlers copy this lambda, and it holds nothing but `this`, so they remain valid
  // after BuildRating() returns.
  auto answer = [this](engine::RatingAnswer a) {
    if (engine::LocalRatingPrompt* p = LocalPrompt(GetWorld())) p->Answer(a);
  };
  _rating.rate->onClick.Subscribe(this, [answer] { answer(engine::RatingAnswer::Rate); });
  _rating.later->onClick.Subscribe(this, [answer] { answer(engine::RatingAnswer::Later); });
  _rating.never->onClick.Subscribe(this, [answer] { answer(engine::RatingAnswer::Never); });
}

void ServicesScreens::BuildDebugger(SceneObject& canvas) {
  SceneObject* panel = Dialog(canvas, "Debugger", {1700, 1500}, kWhite, _debugger.root);
  // The debugger's texts are fixed English and do not pass through Tr().
  Write(*Node(*panel, "Title", At({0.5f, 1}, {0, -60}, {1600, 130})), 84, kAdBack)->text = "Mediation debugger";
  _debugger.lines = Write(*Node(*panel, "Lines", At({0.5f, 1}, {0, -240}, {1500, 900})), 60, kAdBack,
                          engine::Alignment::UpperLeft);
  _debugger.close = MakeButton(*panel, "Close", At({0.5f, 0}, {0, 80}, {700, 160}), kBlue, 64);
  _debugger.close->Label()->text = "CLOSE";
  _debugger.close->onClick.Subscribe(this, [this] {
    if (engine::LocalAdMediation* m = LocalMediation(GetWorld())) m->CloseMediationDebugger();
  });
}

// ---- every frame ----

void ServicesScreens::LateUpdate() {
  SyncBanner();
  SyncAd();
  SyncRating();
  SyncDebugger();
}

void ServicesScreens::SyncAd() {
  engine::AdOverlay* o = Overlay(GetWorld());
  const bool shown = o && o->Visible();
  Show(_ad.root, shown);
  // A new ad takes precedence: the notice stays hidden while an ad is visible, even if its time
  // has not run out.
  Show(_result.root, !shown && GetWorld().GetTime().RealTime() < _resultUntil);
  // Past this point `o` is known not to be null.
  if (!shown) return;
  const bool rewarded = o->Format() == engine::AdFormat::Rewarded;
  const float left = o->SecondsLeft();
  _ad.title->text = Tr(rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT");
  _ad.network->text = o->NetworkName();
  // Rounded up, so 4.2 seconds reads 5 and 0 appears only when no time is left.
  _ad.countdown->text = std::to_string(static_cast<int>(std::ceil(left)));
  // The creative plays as a video does; its frames count from the countdown.
  const long frame = static_cast<long>(std::max(0.0f, 600.0f - left * 30.0f));
  // At 30 frames a second counted up to 600 at the end, 15 seconds left is frame 150, and anything
  // above 20 seconds holds at frame 0. The sprite name carries the frame, so the picture advances
  // by a change of name.
  _ad.creative->sprite = "ad://" + o->AdUnitId() + "#" + std::to_string(frame);
  const bool closable = o->CloseAllowed();
  // Set each frame from the service, so the button starts to respond, and turns from grey to
  // white, as soon as closing is allowed.
  _ad.close->interactable = closable;
  _ad.close->Owner().GetComponent<engine::Image>()->color = closable ? kWhite : kGrey;
  _ad.closeLabel->text = "X";
  _ad.closeLabel->color = closable ? kAdBack : kSoft;
  Show(engine::Ref<SceneObject>(&_ad.reward->Owner()), rewarded);
  // Goes by the countdown, not by _rewardEarned, which decides the wording of the notice after the
  // ad.
  if (rewarded) _ad.reward->text = left > 0.0f ? Tr("Watch to the end to earn your reward") : Tr("Reward granted!");
}

void ServicesScreens::SyncBanner() {
  engine::AdOverlay* o = Overlay(GetWorld());
  // A full-screen ad hides the banner, which returns once that ad has gone if the service still
  // wants it.
  const bool shown = o && o->BannerVisible() && !o->Visible();
  Show(_banner.root, shown);
  if (!shown) return;
  auto* w = _banner.root->GetComponent<engine::Widget>();
  const bool top = o->BannerAt() == engine::BannerPosition::TopCenter;
  // Anchor and pivot move together, so the offset below is a gap of 10 units inward from the
  // chosen edge: down from the top or up from the bottom.
  w->anchorMin = w->anchorMax = w->pivot = {0.5f, top ? 1.0f : 0.0f};
  w->anchoredPosition = {0.0f, top ? -10.0f : 10.0f};
  _banner.root->Find("Tag")->GetComponent<engine::Text>()->text = Tr("AD");
  engine::LocalAdMediation* m = LocalMediation(GetWorld());
  // The overlay may exist without the local mediation, in which case the banner shows with no
  // network name.
  _banner.text->text = m ? m->Settings(engine::AdFormat::Banner).networkName : "";
}

void ServicesScreens::SyncRating() {
  engine::LocalRatingPrompt* p = LocalPrompt(GetWorld());
  const bool shown = p && p->HasPrompt();
  Show(_rating.root, shown);
  if (!shown) return;
  // Translated anew on each pass while the prompt is shown, so the texts follow the language in
  // use.
  _rating.title->text = Tr("ENJOYING THE GAME?");
  _rating.body->text = Tr("Rate it on the store and help other players find it.");
  _rating.rate->Label()->text = Tr("RATE NOW");
  _rating.later->Label()->text = Tr("LATER");
  _rating.never->Label()->text = Tr("NO, THANKS");
}

void ServicesScreens::SyncDebugger() {
  engine::LocalAdMediation* m = LocalMediation(GetWorld());
  const bool shown = m && m->DebuggerVisible();
  Show(_debugger.root, shown);
  if (!shown) return;
  const engine::MediationConfiguration c = m->Configuration();
  // Any state other than the two named here reads as unknown.
  const char* consent = c.consentDialogState == engine::ConsentDialogState::Applies         ? "applies"
                        : c.consentDialogState == engine::ConsentDialogState::DoesNotApply ? "does not apply"
                                                                                            : "unknown";
  const engine::LocalAdMediation::Journal& j = m->Received();
  // The choices need their parentheses, since + binds tighter than ?: and would otherwise pull the
  // text before it into the condition.
  _debugger.lines->text = "Platform: " + m->PlatformName() + "\nStarted: " + (m->IsInitialized() ? "yes" : "no") +
                          "\nCountry: " + (c.countryCode.empty() ? "-" : c.countryCode) +
                          "\nConsent rules: " + consent + "\nLoads asked: " + std::to_string(j.loads.size()) +
                          "\nAds shown: " + std::to_string(j.shows.size()) +
                          "\nBanner: " + (m->BannerVisible() ? "shown" : "hidden");
}

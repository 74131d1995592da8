// Every services screen drawn in a real window (Xvfb under CTest): the game as
// the desktop runs it, in French, with an ad key and a local services server.
// Each case opens a screen through its model or a click, draws a frame and
// checks that the screen's region differs from the frame without it, that its
// texts were handed to the drawer, and that its buttons answer real pointer
// presses. One window serves every case, in order.
//
// DINOHERD_WINDOW_SHOTS=DIR writes a PNG of each screen into DIR.
#include <gtest/gtest.h>

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/gl_renderer.h"
#include "desktop/screenshot.h"
#include "desktop/services_screens.h"
#include "desktop/ui_drawer.h"
#include "desktop/ui_shapes.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/screen.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/browser.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/rating_prompt.h"
#include "engine/outside/video_player.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/widget.h"
#include "foundation/qv_behaviour.h"
#include "game/game.h"
#include "game_app.h"
#include "services/ads.h"
#include "services/ads_manager.h"
#include "services/gdpr_manager.h"
#include "services/no_internet_manager.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/setting_manager.h"
#include "support/local_http_server.h"

namespace fs = std::filesystem;
using engine::Rect;
using engine::Vec2;

namespace {

// Runs the game in a real SDL window and tests the services screens by pixels, drawn texts and
// pointer presses. SetUpTestSuite builds server, environment, window, renderer and game once, and
// the cases share them, so a state one case leaves behind, such as an open panel or a stopped
// clock, is seen by the next. A case usually takes a Frame, opens a screen, takes another Frame
// and compares the two with ChangedShare, PixelsNear and Drew. Press and Until move the game on
// without drawing, so a Frame has to follow before pixels or texts are read.
constexpr int kWidth = 960, kHeight = 540;
constexpr float kFrame = 1.0f / 60.0f;
// A valid key for the local mediation service: 86 letters and digits.
const std::string kSdkKey(86, 'k');

// One drawn frame, rows from the bottom as the UI model counts them.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  // Four bytes to a pixel, rows without gaps: in a 960-wide picture the pixel (2, 1) starts at
  // byte (960 + 2) * 4 = 3848. The bounds are not checked, so callers clip x and y to the picture
  // first.
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Share of the pixels of `r` (screen pixels) that differ clearly between two frames.
float ChangedShare(const Picture& a, const Picture& b, Rect r) {
  // Clipping to picture a keeps At in range where a widget reaches past the screen edge; b is
  // expected to have the same size.
  const int x0 = std::max(0, static_cast<int>(r.min.x)), y0 = std::max(0, static_cast<int>(r.min.y));
  const int x1 = std::min(a.w, static_cast<int>(r.max.x)), y1 = std::min(a.h, static_cast<int>(r.max.y));
  long changed = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) {
      const uint8_t *p = a.At(x, y), *q = b.At(x, y);
      // The largest of the three colour differences decides, and alpha is ignored. The bytes are
      // promoted to int before the subtraction, so 10 - 200 gives -190 and not a wrapped value.
      if (std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])}) > 24) ++changed;
    }
  // A rectangle with no pixels on the screen counts as unchanged instead of dividing by zero.
  return all ? static_cast<float>(changed) / static_cast<float>(all) : 0.0f;
}

// Pixels of `r` within a small distance of `c` (text and shape colours).
int PixelsNear(const Picture& p, Rect r, engine::Color c, int tolerance = 40) {
  // Colours run from 0 to 1 and are cut to whole steps of 255: the flag blue {0, 0.14, 0.58}
  // becomes 0, 35, 147, and with the default tolerance a green value up to 75 still matches.
  const int want[3] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
  int n = 0;
  for (int y = std::max(0, static_cast<int>(r.min.y)); y < std::min(p.h, static_cast<int>(r.max.y)); ++y)
    for (int x = std::max(0, static_cast<int>(r.min.x)); x < std::min(p.w, static_cast<int>(r.max.x)); ++x) {
      const uint8_t* px = p.At(x, y);
      if (std::abs(px[0] - want[0]) <= tolerance && std::abs(px[1] - want[1]) <= tolerance &&
          std::abs(px[2] - want[2]) <= tolerance)
        ++n;
    }
  return n;
}

Rect RectOf(const engine::SceneObject& o) { return o.GetComponent<engine::Widget>()->ScreenRect(); }
Vec2 CentreOf(const engine::SceneObject& o) {
  const Rect r = RectOf(o);
  return (r.min + r.max) * 0.5f;
}

std::string TextOf(const engine::SceneObject& o, const std::string& path) {
  engine::SceneObject* child = path.empty() ? const_cast<engine::SceneObject*>(&o) : o.Find(path);
  engine::Text* t = child ? child->GetComponent<engine::Text>() : nullptr;
  // A missing child or text gives this message instead of a crash, so a failed comparison shows
  // the path that was looked up.
  return t ? t->text : "<no text at '" + path + "'>";
}

class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : _name(name) { setenv(name, value.c_str(), 1); }
  // The variable is removed, not put back to a value it had before the suite.
  ~EnvVar() { unsetenv(_name.c_str()); }

 private:
  std::string _name;
};

// A promotion and its video, as the services server answers them.
void ServePromotion(testing_support::LocalHttpServer& server) {
  // The responder is kept by the server after this function has returned, so it holds its own copy
  // of the origin. The promotion's video address points back at this same server.
  const std::string origin = server.Origin();
  server.SetResponder([origin](const testing_support::RecordedRequest& r) {
    if (r.path == "/v6/ads/request")
      return testing_support::HttpReply{
          .body = R"({"data": {"game_key": "rally", "game_id": 7, "video_id": 9, "device_id": 42,
                     "link": "https://store.example/dino-rally?id=7", "video": ")" +
                  origin + R"(/videos/promo.mp4", "name": "Dino Rally"}})"};
    if (r.path == "/videos/promo.mp4") return testing_support::HttpReply{.body = "FAKE-MP4", .contentType = "video/mp4"};
    return testing_support::HttpReply{};
  });
}

}  // namespace

class ServicesScreensWindow : public ::testing::Test {
 protected:
  // An early return leaves _ready false, which makes SetUp skip the case, and TearDownTestSuite
  // copes with whatever was built up to then.
  static void SetUpTestSuite() {
    // The server comes first because DINOHERD_URL_PROD holds its address, and the variables are
    // set before the game is built.
    _server = std::make_unique<testing_support::LocalHttpServer>(600.0);
    ServePromotion(*_server);
    _env.push_back(std::make_unique<EnvVar>("DINOHERD_SDK_KEY", kSdkKey));
    _env.push_back(std::make_unique<EnvVar>("DINOHERD_URL_PROD", _server->Origin() + "/v"));
    // OpenAL Soft reads this variable; its null driver needs no sound device.
    _env.push_back(std::make_unique<EnvVar>("ALSOFT_DRIVERS", "null"));

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return;  // no display: every case skips
    // SDL applies these attributes to contexts created later, so they come before the window.
    // Version 3.3 core matches the shader version given to ImGui below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    _window = SDL_CreateWindow("dinoherd window test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!_window) return;
    _gl = SDL_GL_CreateContext(_window);
    if (!_gl) return;
    ImGui::CreateContext();
    // Stops ImGui from reading and writing an imgui.ini in the working directory.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(_window, _gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    _renderer = std::make_unique<GlRenderer>();
    if (!_renderer->Init()) return;
    _drawer = std::make_unique<UiDrawer>();
    _drawer->LoadFont();

    // An earlier launch chose French.
    const fs::path prefs = fs::temp_directory_path() / ("dinoherd-window-" + std::to_string(getpid()) + ".sqlite");
    // The process id in the name keeps test processes running side by side off each other's file.
    // TearDownTestSuite needs the path again to delete it.
    _prefsFile = prefs.string();
    {
      // The language is saved before GameApp is built on the same file, so the game finds it at
      // boot and the cases can expect French texts.
      auto p = engine::OpenPreferencesFile(_prefsFile);
      p->SetString("LANGUAGE1", "FR");
      p->Save();
    }
    Options options;
    options.prefsPath = _prefsFile;
    options.seed = 3;
    _app = std::make_unique<GameApp>(options);
    if (!_app->Boot()) return;
    engine::OutsideServices& outside = _app->GetWorld().GetSystem<engine::OutsideServices>();
    // This browser records the addresses it is asked to open, which the cases read back with
    // Opened().
    _browser = std::make_shared<engine::RecordingBrowser>();
    outside.SetBrowser(_browser);
    // Set by hand, so that the result does not hang on the network of the machine; the no-internet
    // case changes it for a while.
    Device().SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    _screens = ServicesScreens::Add(_app->GetWorld());
    _ready = true;
  }

  static void TearDownTestSuite() {
    // Taken down in reverse: the game goes before the drawer and the renderer, and the renderer's
    // Shutdown and ImGui's OpenGL backend run while the GL context still exists. The null checks
    // are needed because the set-up may have stopped part way.
    _screens = nullptr;
    if (_app) _app->Quit();
    _app.reset();
    _drawer.reset();
    if (_renderer) _renderer->Shutdown();
    _renderer.reset();
    if (ImGui::GetCurrentContext()) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    if (_gl) SDL_GL_DeleteContext(_gl);
    if (_window) SDL_DestroyWindow(_window);
    SDL_Quit();
    _env.clear();
    _server.reset();
    std::error_code ec;
    // The error-code form of remove does not throw, so files that were never made do no harm here.
    for (const char* suffix : {"", "-wal", "-shm", ".outbox.json"}) fs::remove(_prefsFile + suffix, ec);
  }

  void SetUp() override {
    if (!_ready) GTEST_SKIP() << "no display for a window (run under xvfb-run)";
  }

  static engine::World& World() { return _app->GetWorld(); }
  static QVManager& Qv() { return *QVBehaviour::qvManager(); }
  static engine::LinuxDeviceFacts& Device() {
    return dynamic_cast<engine::LinuxDeviceFacts&>(World().GetSystem<engine::OutsideServices>().Device());
  }
  static engine::LocalAdMediation& Mediation() {
    return dynamic_cast<engine::LocalAdMediation&>(World().GetSystem<engine::OutsideServices>().AdMediation());
  }

  // Steps the world one frame and draws it as the desktop game does.
  static Picture Frame() {
    SDL_Event e;
    // Real window events are taken off the queue and dropped, so a stray mouse cannot disturb a
    // case; input comes from Press and the gesture queue.
    while (SDL_PollEvent(&e)) {
    }
    int w = 0, h = 0;
    // The drawable size is in pixels and can be larger than the window's on a dense display;
    // model, renderer and picture use the same one.
    SDL_GL_GetDrawableSize(_window, &w, &h);
    World().GetSystem<engine::Screen>().SetSize(w, h);
    _app->Step(kFrame);
    _renderer->Render(World(), w, h);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    _drawer->Draw(World(), w, h);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    Picture p{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    // No padding at the row ends, which is what Picture::At counts on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read before the swap, since the back buffer's content is undefined afterwards. OpenGL gives
    // the bottom row first, the same way up as the UI model.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    if (const char* dir = getenv("DINOHERD_WINDOW_SHOTS"); dir && !_shotName.empty()) {
      WriteScreenshot((fs::path(dir) / (_shotName + ".png")).string(), w, h);
      // A name serves for one frame; otherwise later frames would overwrite the picture.
      _shotName.clear();
    }
    SDL_GL_SwapWindow(_window);
    return p;
  }

  // Steps without drawing (and lets the network and real time move) until `done`.
  // The limit is wall time, generous for a loaded machine; a case that passes returns early.
  static bool Until(const std::function<bool()>& done, double seconds = 30.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the first step, so one that already holds costs no game time.
    // Each round steps 1/60 s of game time for a sleep of about 1 ms, so game time can run well
    // ahead of the clock.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      _app->Step(kFrame);
    }
    return true;
  }

  // A press and release at `at` (screen pixels), through the gesture dispatcher.
  static void Press(Vec2 at) {
    auto& gestures = World().GetSystem<engine::GestureDispatcher>();
    // Down and up go through separate steps, so the game sees a held touch before its release.
    gestures.Queue({0, engine::PointerPhase::Down, at, 0.0});
    _app->Step(kFrame);
    gestures.Queue({0, engine::PointerPhase::Up, at, 0.0});
    _app->Step(kFrame);
  }
  static void Press(const engine::SceneObject& o) { Press(CentreOf(o)); }

  static bool Drew(const std::string& text) {
    const auto& texts = _drawer->DrawnTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  static void Shot(const std::string& name) { _shotName = name; }

  static inline std::unique_ptr<testing_support::LocalHttpServer> _server;
  static inline std::vector<std::unique_ptr<EnvVar>> _env;
  static inline SDL_Window* _window = nullptr;
  static inline SDL_GLContext _gl = nullptr;
  static inline std::unique_ptr<GlRenderer> _renderer;
  static inline std::unique_ptr<UiDrawer> _drawer;
  static inline std::unique_ptr<GameApp> _app;
  static inline std::shared_ptr<engine::RecordingBrowser> _browser;
  static inline ServicesScreens* _screens = nullptr;
  static inline std::string _prefsFile, _shotName;
  static inline bool _ready = false;
};

TEST_F(ServicesScreensWindow, TheSettingsPanelIsDrawnInFrenchWithClearSwitchesAFlagAndAWorkingPrivacyButton) {
  const Picture before = Frame();
  SettingManager& settings = *Qv().settingManager();
  settings.Show();
  Shot("settings-fr");
  const Picture shown = Frame();
  const engine::SceneObject& content = *settings.content;
  EXPECT_GT(ChangedShare(before, shown, RectOf(content)), 0.6f) << "the panel covers the home screen";

  EXPECT_EQ(TextOf(content, "Title"), "PARAMÈTRES");
  EXPECT_EQ(TextOf(settings.bSoundEffect->Owner(), "Label"), "SON");
  EXPECT_EQ(TextOf(settings.bSoundEffect->Owner(), "State"), "OUI");
  for (const char* text : {"PARAMÈTRES", "SON", "MUSIQUE", "VIBRER", "OUI", "CONFIDENTIALITÉ"})
    EXPECT_TRUE(Drew(text)) << text;
  EXPECT_GT(PixelsNear(shown, RectOf(*content.Find("Title")), {1, 1, 1, 1}), 100) << "the title's letters";

  // The language button shows the French flag's blue band.
  ASSERT_TRUE(settings.bLang->Owner().ActiveInHierarchy());
  EXPECT_EQ(settings.bLang->Owner().GetComponent<engine::Image>()->sprite, "Sprites/I18n/FR");
  EXPECT_GT(PixelsNear(shown, RectOf(settings.bLang->Owner()), {0.0f, 0.14f, 0.58f, 1.0f}), 50);

  // A press on the sound switch turns it off, and it says so.
  const engine::SceneObject& state = *settings.bSoundEffect->Owner().Find("State");
  EXPECT_GT(PixelsNear(shown, RectOf(state), SettingManager::STATE_ON_COLOR, 20), 200);
  Press(settings.bSoundEffect->Owner());
  const Picture off = Frame();
  EXPECT_EQ(TextOf(state, ""), "NON");
  EXPECT_TRUE(Drew("NON"));
  EXPECT_GT(PixelsNear(off, RectOf(state), SettingManager::STATE_OFF_COLOR, 20), 200);
  Press(settings.bSoundEffect->Owner());  // back on

  // No privacy page is configured: the button opens the consent dialog.
  Press(settings.bDataPrivacy->Owner());
  EXPECT_TRUE(Qv().gdprManager()->IsShown());
  Press(settings.bClose->Owner());  // the dialog lies above the panel: this press is the dialog's
  EXPECT_TRUE(settings.Owner().ActiveSelf());
}

TEST_F(ServicesScreensWindow, TheConsentDialogShowsItsPagesThePartnerListAndOpensAPartnersPrivacyLink) {
  GdprManager& gdpr = *Qv().gdprManager();
  // The settings case leaves its panel open and may leave the consent dialog up, and both would
  // spoil the frame taken before.
  Qv().settingManager()->Owner().SetActive(false);
  if (gdpr.IsShown()) gdpr.Accept();
  const Picture before = Frame();
  Qv().adsManager()->DisplayGDPR();
  Shot("consent");
  const Picture page1 = Frame();
  ASSERT_TRUE(gdpr.IsShown());
  EXPECT_GT(ChangedShare(before, page1, RectOf(*gdpr.step1)), 0.6f);
  EXPECT_TRUE(Drew("TA VIE PRIVÉE"));
  EXPECT_TRUE(Drew("TOUT ACCEPTER"));
  const std::string body = TextOf(*gdpr.step1, "Body");
  EXPECT_NE(body.find("Dino Herd"), std::string::npos) << body;
  EXPECT_TRUE(Drew(body));

  Press(gdpr.bS1No->Owner());
  Shot("consent-partners");
  const Picture page2 = Frame();
  ASSERT_TRUE(gdpr.step2->ActiveInHierarchy());
  std::vector<engine::Button*> partners;
  for (engine::SceneObject* child : gdpr.gridPrivacies->Children())
    if (child->ActiveSelf()) partners.push_back(child->GetComponent<engine::Button>());
  ASSERT_FALSE(partners.empty());
  for (engine::Button* partner : partners) EXPECT_TRUE(Drew(partner->Label()->text)) << partner->Label()->text;
  EXPECT_GT(ChangedShare(page1, page2, RectOf(partners.front()->Owner())), 0.3f);

  const size_t opened = _browser->Opened().size();
  Press(partners.front()->Owner());
  ASSERT_EQ(_browser->Opened().size(), opened + 1) << "a partner's privacy page";
  EXPECT_TRUE(engine::IsWebAddress(_browser->Opened().back()));

  // Page 3: the two switches, one turned off by a press, saved by the page's button.
  Press(gdpr.bS2Next->Owner());
  const Picture page3 = Frame();
  ASSERT_TRUE(gdpr.step3->ActiveInHierarchy());
  EXPECT_TRUE(Drew("Publicités personnalisées"));
  engine::SceneObject& ads = gdpr.togAds->Owner();
  ASSERT_TRUE(gdpr.togAds->IsOn());
  Press(ads);
  Shot("consent-choices");
  const Picture choices = Frame();
  EXPECT_FALSE(gdpr.togAds->IsOn());
  EXPECT_EQ(TextOf(ads, ""), "NON");
  EXPECT_EQ(TextOf(gdpr.togAnalytics->Owner(), ""), "OUI");
  EXPECT_TRUE(Drew("NON") && Drew("OUI"));
  EXPECT_GT(ChangedShare(page3, choices, RectOf(ads)), 0.3f) << "the switch shows its new state";
  Press(gdpr.bS3Accept->Owner());
  EXPECT_FALSE(gdpr.IsShown());
  // Only the advert choice was turned off; the analytics one must come through as yes, which shows
  // that the two are stored apart.
  EXPECT_FALSE(Qv().dataManager()->GetGdprAds());
  EXPECT_TRUE(Qv().dataManager()->GetGdprAnalytics());
}

TEST_F(ServicesScreensWindow, AdvertsShowACountdownACloseButtonAndWhetherTheRewardWasEarned) {
  AdsManager& ads = *Qv().adsManager();
  // Both are awaited: the rewarded video for the calls below, and the banner so that it is already
  // in the frame taken as before.
  ASSERT_TRUE(Until([&] { return ads.IsRewardBasedVideo() && Mediation().BannerVisible(); }))
      << "the ad key starts the local mediation service";

  // The banner creative, at the bottom.
  Frame();
  ASSERT_TRUE(_screens->banner().root->ActiveInHierarchy());
  EXPECT_TRUE(Drew("PUB"));

  const Picture before = Frame();
  int answers = 0;
  // Starts as true, so the false checked after the early close can only come from the callback;
  // answers counts the calls.
  bool rewarded = true;
  ASSERT_TRUE(ads.ShowRewarded([&](bool r) { ++answers, rewarded = r; }));
  ASSERT_TRUE(Until([&] { return Mediation().Visible(); }));
  Shot("advert-rewarded");
  const Picture ad = Frame();
  const ServicesScreens::Ad& screen = _screens->ad();
  ASSERT_TRUE(screen.root->ActiveInHierarchy());
  EXPECT_GT(ChangedShare(before, ad, RectOf(*screen.root)), 0.8f) << "the advert covers the game";
  EXPECT_TRUE(IsVideoFrameSprite(screen.creative->sprite));
  EXPECT_TRUE(Drew("VIDÉO RÉCOMPENSÉE"));
  EXPECT_TRUE(Drew("Regarde jusqu'au bout pour gagner ta récompense"));
  // The countdown is rounded up, so 4.2 seconds left reads 5. No step lies between the frame and
  // this line, so the model still has the value that was drawn.
  EXPECT_TRUE(Drew(std::to_string(static_cast<int>(std::ceil(Mediation().SecondsLeft())))));
  EXPECT_TRUE(Drew(Mediation().NetworkName()));

  // Closing early forfeits the reward, and the player is told.
  Press(screen.close->Owner());
  ASSERT_TRUE(Until([&] { return answers == 1; }));
  EXPECT_FALSE(rewarded);
  Frame();
  EXPECT_FALSE(screen.root->ActiveInHierarchy());
  EXPECT_TRUE(_screens->result().root->ActiveInHierarchy());
  EXPECT_TRUE(Drew("Pas de récompense : la vidéo a été fermée trop tôt"));

  // Watched to the end, it pays.
  ASSERT_TRUE(Until([&] { return ads.IsRewardBasedVideo(); }));
  ASSERT_TRUE(ads.ShowRewarded([&](bool r) { ++answers, rewarded = r; }));
  // Nothing is pressed this time, so the video runs out by itself; rewarded is still false from
  // the first showing, and the callback has to change it.
  ASSERT_TRUE(Until([&] { return answers == 2; }));
  EXPECT_TRUE(rewarded);
  Frame();
  EXPECT_TRUE(Drew("Récompense obtenue !"));

  // An interstitial's close button waits for its skip delay.
  ads.delayInterstitialOverride = 0;
  ads.ShowInterstitial();  // the first request of a run is refused
  // The request is repeated step by step until one is accepted; Until stops at the first true, so
  // only one advert is started.
  ASSERT_TRUE(Until([&] { return ads.ShowInterstitial(); }));
  ASSERT_TRUE(Until([&] { return Mediation().Visible(); }));
  Shot("advert-interstitial");
  Frame();
  EXPECT_TRUE(Drew("PUBLICITÉ"));
  EXPECT_FALSE(screen.close->interactable);
  Press(screen.close->Owner());
  EXPECT_TRUE(Mediation().Visible()) << "not closable yet";
  ASSERT_TRUE(Until([&] { return Mediation().CloseAllowed(); }));
  // Gives the screen a frame to turn the button on, now that the mediation allows closing.
  Frame();
  Press(screen.close->Owner());
  ASSERT_TRUE(Until([&] { return !ads.IsInterstitialOrRewardedVisible(); }));
  Frame();
  EXPECT_FALSE(screen.root->ActiveInHierarchy());
}

TEST_F(ServicesScreensWindow, TheRatingPromptAnswersThroughItsButtons) {
  auto& prompt = dynamic_cast<engine::LocalRatingPrompt&>(World().GetSystem<engine::OutsideServices>().GetRatingPrompt());
  const Picture before = Frame();
  ASSERT_TRUE(prompt.Show(true));
  Shot("rating");
  const Picture shown = Frame();
  const ServicesScreens::Rating& screen = _screens->rating();
  EXPECT_GT(ChangedShare(before, shown, RectOf(*screen.root->Find("Panel"))), 0.6f);
  for (const char* text : {"LE JEU TE PLAÎT ?", "NOTER", "PLUS TARD", "NON, MERCI"}) EXPECT_TRUE(Drew(text)) << text;
  Press(screen.later->Owner());
  ASSERT_TRUE(Until([&] { return !prompt.Answers().empty(); }));
  EXPECT_EQ(prompt.Answers().back(), engine::RatingAnswer::Later);
  Frame();
  EXPECT_FALSE(screen.root->ActiveInHierarchy());
}

TEST_F(ServicesScreensWindow, TwoTapsOnTheVersionLabelOpenTheMediationDebuggerWhichCloses) {
  SettingManager& settings = *Qv().settingManager();
  settings.Show();
  Frame();
  Press(settings.bVersion->Owner());
  Press(settings.bVersion->Owner());
  const Picture shown = Frame();
  const ServicesScreens::Debugger& screen = _screens->debugger();
  ASSERT_TRUE(Mediation().DebuggerVisible());
  ASSERT_TRUE(screen.root->ActiveInHierarchy());
  EXPECT_TRUE(Drew("Mediation debugger"));
  EXPECT_NE(screen.lines->text.find("Platform: LocalMediation"), std::string::npos) << screen.lines->text;
  EXPECT_TRUE(Drew(screen.lines->text));
  // The narrow tolerance of 8 admits only near-white, 247 and up in each channel, and 10000 pixels
  // are about a 100 x 100 square.
  EXPECT_GT(PixelsNear(shown, RectOf(*screen.root->Find("Panel")), {1, 1, 1, 1}, 8), 10000) << "its white panel";
  Press(screen.close->Owner());
  Frame();
  EXPECT_FALSE(Mediation().DebuggerVisible());
  EXPECT_FALSE(screen.root->ActiveInHierarchy());
  Press(settings.bClose->Owner());
  EXPECT_FALSE(settings.Owner().ActiveSelf());
}

TEST_F(ServicesScreensWindow, TheNoInternetScreenComesAndGoesWithTheConnection) {
  const Picture before = Frame();
  Device().SetReachabilityOverride(engine::NetworkReachability::NotReachable);
  // One frame for the game to notice the lost connection, and a second for the picture; the way
  // back below gets two as well.
  Frame();
  Shot("no-internet");
  const Picture offline = Frame();
  engine::SceneObject& canvas = *Qv().noInternetManager()->canvas;
  ASSERT_TRUE(canvas.ActiveInHierarchy());
  EXPECT_GT(ChangedShare(before, offline, RectOf(*canvas.Find("Backdrop"))), 0.8f);
  EXPECT_TRUE(Drew("Pas de connexion Internet"));
  Device().SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  Frame();
  Frame();
  EXPECT_FALSE(canvas.ActiveInHierarchy());
}

TEST_F(ServicesScreensWindow, TheCrossPromotionBoxPlaysItsVideoAndShowsAndOpensItsLink) {
  Ads* box = BaseManager::crossPromo();
  ASSERT_TRUE(box);
  ASSERT_TRUE(Until([&] { return box->ad() && box->videoPlayer->IsPrepared(); }));
  const Picture before = Frame();
  box->Show();
  ASSERT_TRUE(Until([&] { return box->IsShown(); }));
  Frame();
  Shot("cross-promotion");
  const Picture shown = Frame();
  const engine::SceneObject& panel = box->button->Owner();
  EXPECT_GT(ChangedShare(before, shown, RectOf(panel)), 0.6f);
  EXPECT_TRUE(IsVideoFrameSprite(box->view->sprite)) << box->view->sprite;
  EXPECT_TRUE(Drew("Dino Rally"));
  // Drew matches whole strings, so this also shows that a text holding just the host was drawn,
  // not only the full link.
  EXPECT_TRUE(Drew("store.example"));
  EXPECT_GT(ChangedShare(before, shown, RectOf(box->linkLabel->Owner())), 0.05f) << "the link shows, above the banner";
  Press(panel);
  ASSERT_FALSE(_browser->Opened().empty());
  // The list may also hold addresses from earlier cases, so its last entry is the one that counts.
  EXPECT_EQ(_browser->Opened().back(), "https://store.example/dino-rally?id=7");
  box->Hide();
}

TEST_F(ServicesScreensWindow, TheJoystickIsARoundRingShownOnlyWhileATouchIsHeldInALevel) {
  QVBehaviour::game()->state(States::Playing);
  World().GetTime().SetTimeScale(0.0f);  // a still scene, so only the joystick changes pixels
  for (int i = 0; i < 3; ++i) Frame();
  const Picture before = Frame();
  auto& gestures = World().GetSystem<engine::GestureDispatcher>();
  const Vec2 at(300, 250);
  gestures.Queue({0, engine::PointerPhase::Down, at, 0.0});
  Frame();
  // A move of 10 px stays well inside the ring, whose radius is about 40 px here.
  gestures.Queue({0, engine::PointerPhase::Move, at + Vec2(10, 0), 0.0});
  Shot("joystick");
  const Picture held = Frame();
  // Ring diameter: 400 of the 2688 reference units the screen height spans.
  const float r = 200.0f * static_cast<float>(held.h) / 2688.0f;
  // At a height of 540 the radius r is 200 * 540 / 2688, about 40.2 px. This strip covers x from
  // 259.8 to 265.8 and y from 247 to 253, the leftmost part of the ring.
  const Rect onRing{{at.x - r, at.y - 3}, {at.x - r + 0.15f * r, at.y + 3}};
  // The point of this box nearest the centre is 0.8 r away on both axes, so 0.8 * 1.414 = 1.13 r
  // in a straight line: outside the circle, but inside the square around it.
  const Rect corner{{at.x - r, at.y + 0.8f * r}, {at.x - 0.8f * r, at.y + r}};
  EXPECT_GT(ChangedShare(before, held, onRing), 0.5f) << "the ring's left edge";
  EXPECT_LT(ChangedShare(before, held, corner), 0.05f) << "a square would fill its corner";
  gestures.Queue({0, engine::PointerPhase::Up, at + Vec2(10, 0), 0.0});
  Frame();
  const Picture released = Frame();
  EXPECT_LT(ChangedShare(before, released, onRing), 0.05f) << "gone with the finger";
  World().GetTime().SetTimeScale(1.0f);
}

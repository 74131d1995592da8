#pragma once
// Ads: the cross-promotion box, a small panel that plays a short video of
// another game of the publisher.
//
// It asks the services server for a promotion as soon as it is created (the
// creation step hides the panel, and hiding fetches the next promotion),
// prepares the video in the background, and is shown only once asked to
// (Show) and the video is prepared. A tap reports the click and opens the
// promotion's link in the system browser; only http and https links are ever
// opened. A failed or malformed answer asks again RETRY_DELAY seconds of game
// time later, without limit. Without a gameQvId nothing is ever requested.
//
// The panel is hidden by moving its button's rectangle to HIDDEN_X (off
// screen) and shown by putting it back at the origin; its objects stay active.
// In this game nothing asks the panel to show: it only fetches a promotion.
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "services/base_manager.h"
#include "services/utils_ads.h"

namespace engine {
class Button;
class Image;
class Text;
class VideoPlayer;
}  // namespace engine

class Ads : public BaseManager {
 public:
  static constexpr float HIDDEN_X = -10000.0f;  // canvas units
  static constexpr float RETRY_DELAY = 5.0f;    // seconds of game time

  // ---- set in the template ----
  engine::Ref<UtilsAds> utilsAds;
  engine::Ref<engine::VideoPlayer> videoPlayer;
  engine::Ref<engine::Image> view;     // shows the video's current frame
  engine::Ref<engine::Text> nameGame;  // shows the promoted game's name
  // Optional: shows where a tap leads, the host of the promotion's link
  // ("store.example"), so the player sees it before tapping.
  engine::Ref<engine::Text> linkLabel;
  engine::Ref<engine::Button> button;  // the panel itself

  // The host of a web address ("https://a.b/c?d" -> "a.b"); empty when it is none.
  static std::string LinkHost(const std::string& link);

  // The current promotion; none until the first answer.
  const std::optional<AdJson>& ad() const { return _ad; }

  // Shows the panel as soon as the video is prepared (advertising shown to this player).
  void Show();
  // Hides the panel; when its button object is active, fetches the next promotion.
  void Hide();
  // Asks the server for a promotion, unless a request is already under way.
  void RequestAd();
  // Shows the panel, reports the display and starts the video.
  void Play();

  bool willShow() const { return _willShow; }
  bool needRequesting() const { return _needRequesting; }
  // The panel is at its shown position.
  bool IsShown() const;

 protected:
  // Creation step: the BaseManager step, then Hide().
  void Awake() override;
  // Start-up: the tap handler, then RequestAd().
  void Start() override;
  void Update() override;
  // The view shows the frame the video player reached in this frame's Update.
  void LateUpdate() override;

 private:
  void OnAd(const std::optional<AdJson>& a);
  void OnClick();

  std::optional<AdJson> _ad;
  bool _willShow = false;
  bool _needRequesting = true;
};

/*
 * Runs the cross-promotion panel as a small cycle driven by two flags. RequestAd fetches a
 * promotion and OnAd fills the labels and prepares the video; Show only raises _willShow, and
 * Update calls Play once the video is ready. Play marks the promotion as used, so that the next
 * Hide can fetch another.
 */
#include "services/ads.h"

#include "engine/core/log.h"
#include "engine/net/http_client.h"
#include "engine/outside/browser.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/video_player.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"

void Ads::Awake() {
  BaseManager::Awake();
  Hide();
}

void Ads::Start() {
  if (engine::Button* b = button.Get()) {
    b->onClick.Subscribe(this, [this] { OnClick(); });
  } else {
    engine::log::Error("[Morvane] Ads : the cross-promotion box has no button; it cannot be tapped");
  }
  RequestAd();
}

void Ads::Show() {
  QVManager* qv = qvManager();
  QVDataManager* data = qv ? qv->dataManager() : nullptr;
  // Without a data manager, advertising counts as allowed.
  if (!data || data->GetAdsShow()) _willShow = true;
}

void Ads::Hide() {
  engine::Button* b = button.Get();
  // RequestAd does nothing while the current promotion is still unused, so repeated calls to Hide
  // do not pile up requests.
  if (b && b->Owner().ActiveSelf()) RequestAd();
  _willShow = false;
  if (b) b->GetTransform().SetLocalPosition({HIDDEN_X, 0.0f, 0.0f});
}

bool Ads::IsShown() const {
  engine::Button* b = button.Get();
  // The exact comparison relies on Hide writing this same constant.
  return b && b->GetTransform().LocalPosition().x != HIDDEN_X;
}

void Ads::RequestAd() {
  if (!_needRequesting) return;
  UtilsAds* u = utilsAds.Get();
  if (!u) {
    engine::log::Error("[Morvane] Ads : no UtilsAds set on the cross-promotion box; no promotion is requested");
    return;
  }
  // Stays false while the request runs and after a good answer; a failed answer or Play raises it
  // again.
  _needRequesting = false;
  // The answer may come after this object is gone; the Ref then tests false and the answer is
  // dropped.
  engine::Ref<Ads> self(this);
  u->RequestAd([self](const std::optional<AdJson>& a) {
    if (self) self->OnAd(a);
  });
}

std::string Ads::LinkHost(const std::string& link) {
  if (!engine::IsWebAddress(link)) return "";
  const size_t start = link.find("://") + 3;
  const size_t end = link.find_first_of("/?#", start);
  return link.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void Ads::OnAd(const std::optional<AdJson>& a) {
  if (!a) {
    // Must be raised before the retry, or RequestAd would return at its first test.
    _needRequesting = true;
    Invoke(RETRY_DELAY, [this] { RequestAd(); });
    return;
  }
  _ad = a;
  if (engine::Text* t = nameGame.Get()) t->text = a->name;
  if (engine::Text* t = linkLabel.Get()) t->text = LinkHost(a->link);
  if (engine::VideoPlayer* v = videoPlayer.Get()) {
    v->url = a->video;
    v->Prepare();
  }
}

void Ads::Update() {
  engine::VideoPlayer* v = videoPlayer.Get();
  // Polled each frame because Show can come before or after the video is ready; Play clears
  // _willShow, so it runs once per request.
  if (_willShow && v && v->IsPrepared()) Play();
}

void Ads::LateUpdate() {
  engine::VideoPlayer* v = videoPlayer.Get();
  engine::Button* b = button.Get();
  if (b && b->Owner().ActiveSelf() && v) {
    if (engine::Image* image = view.Get()) image->sprite = v->Texture();
  }
}

void Ads::Play() {
  if (engine::Button* b = button.Get()) {
    b->GetTransform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    if (engine::Widget* w = b->Owner().GetComponent<engine::Widget>()) w->anchoredPosition = {0.0f, 0.0f};
  }
  if (UtilsAds* u = utilsAds.Get()) u->DisplayAd();
  if (engine::VideoPlayer* v = videoPlayer.Get()) v->Play();
  _willShow = false;
  _needRequesting = true;
}

void Ads::OnClick() {
  if (UtilsAds* u = utilsAds.Get()) u->ClickAd();
  if (!_ad) return;
  // Only a web address leaves the game: the link comes from the server.
  if (!engine::IsWebAddress(_ad->link)) {
    engine::log::Warning("[Morvane] Ads : the promotion's link is not an http or https address; not opened: " +
                         engine::UrlForLog(_ad->link));
    return;
  }
  GetWorld().GetSystem<engine::OutsideServices>().GetBrowser().OpenUrl(_ad->link);
}

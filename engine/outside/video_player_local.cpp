/*
 * Downloads a video and counts frames as if playing it. Prepare resets the player and starts the
 * fetch, Update collects the result and advances the clock, and Play works only after a successful
 * fetch.
 */
#include <cmath>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/net/http_client.h"
#include "engine/outside/video_player.h"
#include "engine/scene/world.h"

namespace engine {

void VideoPlayer::Prepare() {
  _prepared = false;
  _playing = false;
  _bytes = 0;
  _frame = 0;
  _playClock = 0.0;
  _error.clear();
  _fetch.reset();
  if (!IsHttpAddress(url)) {
    _error = "not an http or https address";
    log::Warning("VideoPlayer: cannot prepare '" + UrlForLog(url) + "': " + _error);
    return;
  }
  HttpLimits limits;
  limits.maxAnswerBytes = MAX_VIDEO_BYTES;
  // Kept apart from url, which may change before the next Prepare, so Texture() and the log name
  // the video actually fetched.
  _fetchedUrl = url;
  _fetch = GetWorld().GetSystem<HttpSystem>().Get(url, {}, limits);
}

bool VideoPlayer::Play() {
  if (!_prepared) return false;
  _playing = true;
  return true;
}

void VideoPlayer::Stop() { _playing = false; }

std::string VideoPlayer::Texture() const {
  if (!_prepared) return "";
  return _fetchedUrl + "#" + std::to_string(_frame);
}

void VideoPlayer::Update() {
  if (_fetch && _fetch->IsDone()) {
    // Taking the request out of _fetch makes its result be handled once.
    const std::shared_ptr<const HttpRequest> r = std::move(_fetch);
    _fetch.reset();
    if (r->State() != HttpState::Done) {
      _error = r->Error();
    } else if (r->Text().empty()) {
      _error = "empty video";
    } else {
      _prepared = true;
      _bytes = r->Text().size();
    }
    if (!_prepared) log::Warning("VideoPlayer: cannot prepare '" + UrlForLog(_fetchedUrl) + "': " + _error);
  }
  if (_playing) {
    _playClock += GetWorld().GetTime().UnscaledDeltaTime();
    // Derived from total time rather than counted per update: 0.5 s gives frame 15. The clock
    // survives Stop, so Play resumes there.
    _frame = static_cast<long>(std::floor(_playClock * FRAME_RATE));
  }
}

void RegisterVideoPlayerComponent() {
  ComponentRegistry::Instance().Register<VideoPlayer>("VideoPlayer").Field("url", &VideoPlayer::url);
}

}  // namespace engine

#pragma once
// VideoPlayer: plays a video streamed from a web address into a texture that a
// UI image shows (the cross-promotion box's video).
//
// Local stand-in (video_player_local.cpp): preparing fetches the whole file at
// `url` with the world's HTTP client and the player is "prepared" once it has
// it; it decodes nothing. Playing advances the current frame at FRAME_RATE in
// real time and Texture() names that frame. A phone port replaces the .cpp
// with the platform's player.
//
//   player->url = "https://videos.example/promo.mp4";
//   player->Prepare();              // IsPrepared() on a later frame
//   if (player->IsPrepared()) player->Play();
//
// Only http and https addresses are fetched; another address, a failed fetch
// or an empty answer leaves the player unprepared, with Error() and a log line.
#include <cstddef>
#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace engine {

class HttpRequest;

class VideoPlayer : public Component {
 public:
  static constexpr float FRAME_RATE = 30.0f;                // frames per real second
  static constexpr size_t MAX_VIDEO_BYTES = 64u << 20;      // a longer file fails to prepare

  // Source address. Changing it takes effect at the next Prepare().
  std::string url;

  // Starts fetching `url` (a fetch in progress for an older address is dropped).
  void Prepare();
  bool IsPrepared() const { return _prepared; }
  // Why the last Prepare() failed; empty otherwise.
  const std::string& Error() const { return _error; }
  // Size of the prepared video, bytes.
  size_t PreparedBytes() const { return _bytes; }

  // Plays from the current frame; ignored (false) until prepared.
  bool Play();
  void Stop();
  bool IsPlaying() const { return _playing; }
  // Frames shown since the first Play after Prepare.
  long Frame() const { return _frame; }
  // Name of the current frame's texture, "<url>#<frame>"; empty until prepared.
  std::string Texture() const;

 protected:
  void Update() override;

 private:
  std::shared_ptr<const HttpRequest> _fetch;
  std::string _fetchedUrl;
  bool _prepared = false;
  bool _playing = false;
  size_t _bytes = 0;
  std::string _error;
  long _frame = 0;
  double _playClock = 0.0;  // real seconds played
};

// Registers VideoPlayer (field "url") with the ComponentRegistry. Idempotent.
void RegisterVideoPlayerComponent();

}  // namespace engine

#pragma once
// UtilsAds: the server requests of the cross-promotion box (Ads): "ads/" +
// "request", "display" and "click", each a GET with the common query pairs of
// RequestManager followed, once a promotion is known, by its four fields
// ads_game_key, ads_game_id, ads_device_id, ads_video_id. Those values come
// from the server's own answer, so they are percent-encoded like every other
// query value.
//
// The promotion answer is the envelope {"data": AdJson}. An answer that is not
// JSON, has no object "data", or whose members are missing or of the wrong
// type counts as a failed request: the callback receives none, and a warning
// names the URL and the first problem. The box asks again every few seconds, so
// the same problem is said once; how often it came again is said when it ends
// (another answer, or the manager goes away).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/base_manager.h"

// One promotion, as the server describes it.
struct AdJson {
  std::string game_key;  // key of the promoted game
  int game_id = 0;
  int video_id = 0;
  int device_id = 0;     // the id the server gave this device
  std::string link;      // opened on a tap (only when http or https)
  std::string video;     // address of the video
  std::string name;      // the promoted game's display name

  // The record inside the envelope; none, with `error`, when malformed.
  static std::optional<AdJson> FromAnswer(const std::string& text, std::string& error);
};

class UtilsAds : public BaseManager {
 public:
  using OnAd = std::function<void(const std::optional<AdJson>&)>;

  static constexpr const char* REQUEST = "request";
  static constexpr const char* DISPLAY = "display";
  static constexpr const char* CLICK = "click";

  // RequestManager.GetUrl("ads/" + action, the current promotion's fields).
  std::string GetUrl(const std::string& action) const;
  // With a configured gameQvId: GET "request"; `callback` gets the promotion, or
  // none when the request failed. Without one nothing is sent and the callback
  // never runs.
  void RequestAd(OnAd callback);
  // GET "display" / "click", without waiting for the answer.
  void DisplayAd();
  void ClickAd();

  // The malformed answers of the current run of identical ones.
  struct MalformedAnswers {
    std::string last;  // the warning said for it
    int repeats = 0;   // how often it came again since
    void Note(const std::string& warning);
    void End();
  };

 protected:
  void OnDestroy() override;

 private:
  // Shared with the answers still on their way, which may come after the manager is gone.
  std::shared_ptr<MalformedAnswers> _malformed = std::make_shared<MalformedAnswers>();
};

/*
 * Sends the promotion requests through the RequestManager and turns the answer to "request" into
 * an AdJson. RequestAd's answer callback parses the text with FromAnswer, updates the shared run
 * of malformed answers and passes the result on. DisplayAd and ClickAd read the promotion from the
 * box when they are called, so the box must still hold the promotion they report.
 */
#include "services/utils_ads.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/net/http_client.h"
#include "services/ads.h"
#include "services/qv_config.h"
#include "services/qv_manager.h"
#include "services/request_manager.h"

namespace {

using nlohmann::json;

bool ReadString(const json& data, const char* name, std::string& out, std::string& error) {
  auto it = data.find(name);
  if (it == data.end() || !it->is_string()) return error = std::string("/data/") + name + ": expected a string", false;
  out = it->get<std::string>();
  return true;
}

bool ReadInt(const json& data, const char* name, int& out, std::string& error) {
  auto it = data.find(name);
  const bool integer = it != data.end() && (it->is_number_integer() || it->is_number_unsigned());
  // The unsigned test comes first because the JSON library also counts unsigned values as
  // integers. 18446744073709551615 read as int64_t would become -1 and pass the range check;
  // compared unsigned with 2147483647 it is refused. A value such as 5.0 is a float and fails
  // earlier.
  if (!integer || (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) ||
      (it->is_number_integer() && !std::in_range<int>(it->get<int64_t>())))
    return error = std::string("/data/") + name + ": expected an integer", false;
  out = it->get<int>();
  return true;
}

RequestManager* TheRequestManager() {
  QVManager* qv = BaseManager::qvManager();
  return qv ? qv->requestManager() : nullptr;
}

}  // namespace

std::optional<AdJson> AdJson::FromAnswer(const std::string& text, std::string& error) {
  std::string why;
  const std::optional<json> parsed = engine::ParseJsonText(text, "", why);
  if (!parsed) return error = "the answer is not JSON (" + why + ")", std::nullopt;
  const json& j = *parsed;
  if (!j.is_object() || !j.contains("data") || !j["data"].is_object())
    return error = "/data: expected an object", std::nullopt;
  const json& d = j["data"];
  AdJson a;
  // The chain stops at the first failing member, so `error` names the first problem in this order
  // and the partly filled record is dropped.
  if (ReadString(d, "game_key", a.game_key, error) && ReadInt(d, "game_id", a.game_id, error) &&
      ReadInt(d, "video_id", a.video_id, error) && ReadInt(d, "device_id", a.device_id, error) &&
      ReadString(d, "link", a.link, error) && ReadString(d, "video", a.video, error) &&
      ReadString(d, "name", a.name, error))
    return a;
  return std::nullopt;
}

std::string UtilsAds::GetUrl(const std::string& action) const {
  std::string extra;
  const Ads* box = crossPromo();
  if (box && box->ad()) {
    const AdJson& ad = *box->ad();
    extra = "&ads_game_key=" + engine::UrlEncode(ad.game_key) + "&ads_game_id=" + std::to_string(ad.game_id) +
            "&ads_device_id=" + std::to_string(ad.device_id) + "&ads_video_id=" + std::to_string(ad.video_id);
  }
  RequestManager* rm = TheRequestManager();
  return rm ? rm->GetUrl("ads/" + action, extra) : "";
}

void UtilsAds::RequestAd(OnAd callback) {
  if (Config().gameQvId.empty()) return;
  RequestManager* rm = TheRequestManager();
  if (!rm) {
    engine::log::Error("[Morvane] UtilsAds : no RequestManager under the services root; no promotion is requested");
    return;
  }
  const std::string url = GetUrl(REQUEST);
  // Captures copies and the shared run but not `this`, so the answer can be handled after the
  // manager is destroyed.
  rm->SendGet(url, [url, malformed = _malformed, callback = std::move(callback)](const std::optional<std::string>& answer) {
    if (!callback) return;
    // A failed request neither counts towards the run of malformed answers nor ends it.
    if (!answer) return callback(std::nullopt);
    std::string error;
    std::optional<AdJson> ad = AdJson::FromAnswer(*answer, error);
    if (ad) malformed->End();
    else malformed->Note("[Morvane] UtilsAds : malformed promotion from " + engine::UrlForLog(url) + ": " + error);
    callback(ad);
  });
}

void UtilsAds::MalformedAnswers::Note(const std::string& warning) {
  // Three identical warnings in a row log one line and leave repeats at 2; End then reports "2
  // more times". The text includes the URL, so the same problem at another URL starts a new run.
  if (warning == last) {
    ++repeats;
    return;
  }
  End();
  engine::log::Warning(warning);
  last = warning;
}

void UtilsAds::MalformedAnswers::End() {
  if (repeats > 0)
    engine::log::Warning("[Morvane] UtilsAds : the same malformed promotion came " + std::to_string(repeats) +
                         " more time" + (repeats == 1 ? "" : "s"));
  // Forgetting the text lets the same problem be logged in full when it returns after a good
  // answer.
  last.clear();
  repeats = 0;
}

void UtilsAds::OnDestroy() {
  _malformed->End();
  BaseManager::OnDestroy();
}

void UtilsAds::DisplayAd() {
  if (RequestManager* rm = TheRequestManager()) rm->SendGet(GetUrl(DISPLAY));
}

void UtilsAds::ClickAd() {
  if (RequestManager* rm = TheRequestManager()) rm->SendGet(GetUrl(CLICK));
}

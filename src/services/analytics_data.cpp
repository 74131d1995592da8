/*
 * Turns the analytics records into the JSON document that is posted. The app record embeds the
 * session, which embeds the campaign answer, the event counters and the lists of levels and ads.
 * ordered_json keeps members in insertion order, so the order of the assignments is the order in
 * the text, and moving a line changes the document.
 */
#include "services/analytics_data.h"

using nlohmann::ordered_json;

ordered_json ToJson(const CampaignData& c) {
  ordered_json j;
  j["is_init"] = c.is_init;
  j["advertising_id"] = c.advertising_id;
  j["ad_network"] = c.ad_network;
  j["campaign_id"] = c.campaign_id;
  j["campaign_name"] = c.campaign_name;
  j["site_id"] = c.site_id;
  j["referrer"] = c.referrer;
  j["deferred_deeplink_url"] = c.deferred_deeplink_url;
  j["clicked_campaign_link"] = c.clicked_campaign_link;
  j["is_first_session"] = c.is_first_session;
  return j;
}

ordered_json ToJson(const GameData& g) {
  ordered_json j;
  j["level"] = g.level;
  // The float widens to the library's double, so a score of 0.1f is written as
  // 0.10000000149011612; ad revenue behaves the same way.
  j["score"] = g.score;
  j["status"] = g.status;
  j["playtime"] = g.playtime;
  return j;
}

ordered_json ToJson(const AdData& a) {
  ordered_json j;
  j["revenue"] = a.revenue;
  j["country_code"] = a.country_code;
  j["network_name"] = a.network_name;
  j["ad_unit_id"] = a.ad_unit_id;
  j["network_placement"] = a.network_placement;
  j["placement"] = a.placement;
  j["creative_id"] = a.creative_id;
  return j;
}

namespace {

template <class T>
ordered_json Array(const std::vector<T>& items) {
  // Starts as an explicit array because a default-constructed value is null: an empty list has to
  // come out as [].
  ordered_json a = ordered_json::array();
  for (const T& item : items) a.push_back(ToJson(item));
  return a;
}

}  // namespace

ordered_json ToJson(const SessionData& s) {
  ordered_json j;
  j["key"] = s.key;
  j["is_first"] = s.is_first;
  j["nb_start"] = s.nb_start;
  j["nb_win"] = s.nb_win;
  j["nb_lose"] = s.nb_lose;
  j["playtime"] = s.playtime;
  j["time_load"] = s.time_load;
  j["time_no_ads"] = s.time_no_ads;
  j["time_ads"] = s.time_ads;
  j["fps"] = s.fps;
  j["fps_no_ads"] = s.fps_no_ads;
  j["fps_ads"] = s.fps_ads;
  j["app_tracking_status"] = s.app_tracking_status;
  j["push_notif_status"] = s.push_notif_status;
  j["campaign"] = ToJson(s.campaign);
  j["bundleID"] = s.bundleID;
  j["mmp"] = s.mmp;
  j["mediation"] = s.mediation;
  j["installerName"] = s.installerName;
  // Made an object up front so that a session without events writes {}. The map iterates in key
  // order, so events come out sorted by name, not by time.
  ordered_json events = ordered_json::object();
  for (const auto& [name, count] : s.events) events[name] = count;
  j["events"] = std::move(events);
  j["games"] = Array(s.games);
  j["ads_interstitial"] = Array(s.ads_interstitial);
  j["ads_rewarded"] = Array(s.ads_rewarded);
  j["ads_banner"] = Array(s.ads_banner);
  return j;
}

ordered_json ToJson(const AppData& a) {
  ordered_json j;
  j["device_key"] = a.device_key;
  j["device_platform"] = a.device_platform;
  j["device_advertising_id"] = a.device_advertising_id;
  j["device_model"] = a.device_model;
  j["device_os_version"] = a.device_os_version;
  j["device_memory_size"] = a.device_memory_size;
  j["device_processor_count"] = a.device_processor_count;
  j["device_processor_frequency"] = a.device_processor_frequency;
  j["device_processor_type"] = a.device_processor_type;
  j["game_key"] = a.game_key;
  j["game_version"] = a.game_version;
  j["game_ab_testing"] = a.game_ab_testing;
  j["sdk_version"] = a.sdk_version;
  // The member is written even without a session, as null.
  j["session"] = a.session ? ToJson(*a.session) : ordered_json(nullptr);
  return j;
}

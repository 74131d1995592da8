#pragma once
// Records of the analytics session document, member by member in the order the
// services server expects them. ToJson writes each record as a JSON object with
// its members by these names and in this order.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Deferred-link answer of attribution service B.
struct CampaignData {
  bool is_init = false;
  std::string advertising_id, ad_network, campaign_id, campaign_name, site_id, referrer, deferred_deeplink_url;
  bool clicked_campaign_link = false;
  bool is_first_session = false;
};

// One level played in the session.
struct GameData {
  int level = 0;
  float score = 0.0f;
  std::string status = "START";  // "START", then "WIN" or "LOSE"
  int playtime = 0;              // milliseconds of game time
};

// One paid ad impression.
struct AdData {
  float revenue = 0.0f;  // US dollars
  std::string country_code, network_name, ad_unit_id, network_placement, placement, creative_id;
};

struct SessionData {
  std::string key;  // GUID, new per session
  bool is_first = false;
  int nb_start = 0;  // levels started and not finished
  int nb_win = 0;
  int nb_lose = 0;
  int playtime = 0;  // milliseconds
  int time_load = 0, time_no_ads = 0, time_ads = 0;  // seconds
  int fps = 0, fps_no_ads = 0, fps_ads = 0;
  std::string app_tracking_status, push_notif_status;
  CampaignData campaign;
  std::string bundleID, mmp, mediation, installerName;
  std::map<std::string, int> events;
  std::vector<GameData> games;
  std::vector<AdData> ads_interstitial, ads_rewarded, ads_banner;
};

// The posted document: device and game facts, and the current session.
struct AppData {
  std::string device_key;
  int device_platform = 2;  // Android
  std::string device_advertising_id;
  std::string device_model;
  std::string device_os_version;
  int device_memory_size = 0;          // megabytes
  int device_processor_count = 0;
  int device_processor_frequency = 0;  // megahertz
  std::string device_processor_type;
  std::string game_key;
  std::string game_version;
  std::string game_ab_testing;
  std::string sdk_version;
  std::optional<SessionData> session;  // null when there is none
};

nlohmann::ordered_json ToJson(const CampaignData& c);
nlohmann::ordered_json ToJson(const GameData& g);
nlohmann::ordered_json ToJson(const AdData& a);
nlohmann::ordered_json ToJson(const SessionData& s);
nlohmann::ordered_json ToJson(const AppData& a);

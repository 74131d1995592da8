/*
 * Builds the services configuration from a JSON resource, environment variables and built-in
 * defaults. Create drives it: FromJson looks up each JSON member in the Fields() table and runs
 * the reader bound to it, ApplyEnvironment then overwrites some text settings, and CheckSettings
 * reports values of the wrong form. Readers share one contract: they write their output only on
 * success, so a bad value leaves the default standing. Problems are collected as text and logged
 * by Create, and loading carries on with the remaining settings.
 */
#include "services/qv_config.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_text.h"
#include "engine/data/resources.h"
#include "engine/outside/browser.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"

using nlohmann::json;

namespace {

// Kept for the whole process and not per QVConfig, so it reads the same through every
// configuration and stays false until SetDevelopmentBuild changes it.
bool g_developmentBuild = false;

// ---- readers: true on success; on failure `where` (a JSON path below the
// member, "" for the member itself) and `what` say what is wrong ----

bool ReadBool(const json& j, bool& out, std::string&, std::string& what) {
  // The comma expression stores the message and then yields false; the readers below use the same
  // form, and out is not touched on this path.
  if (!j.is_boolean()) return what = "expected true or false", false;
  out = j.get<bool>();
  return true;
}

bool ReadInt(const json& j, int& out, std::string&, std::string& what) {
  if (!j.is_number_integer() && !j.is_number_unsigned()) return what = "expected an integer", false;
  // The parser stores non-negative literals as unsigned, so each kind is compared in its own type
  // before narrowing. With a 32-bit int, 2147483647 fits, 2147483648 is refused, and -2147483648
  // passes through the signed branch. A literal such as 1.0 is a floating-point number and has
  // already been refused above.
  const bool fits = j.is_number_unsigned()
                        ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                        : std::in_range<int>(j.get<int64_t>());
  if (!fits) return what = "integer " + j.dump() + " is out of range", false;
  out = j.get<int>();
  return true;
}

bool ReadString(const json& j, std::string& out, std::string&, std::string& what) {
  if (!j.is_string()) return what = "expected a string", false;
  out = j.get<std::string>();
  return true;
}

bool ReadStrings(const json& j, std::vector<std::string>& out, std::string& where, std::string& what) {
  if (!j.is_array()) return what = "expected an array of strings", false;
  // Elements are gathered aside and moved into out only when all are valid. For ["a", 3] the
  // result is where "/1", and the earlier list stays whole.
  std::vector<std::string> values;
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string()) return where = "/" + std::to_string(i), what = "expected a string", false;
    values.push_back(j[i].get<std::string>());
  }
  out = std::move(values);
  return true;
}

bool ReadInterval(const json& j, float& out, std::string&, std::string& what) {
  if (!j.is_number()) return what = "expected a number of seconds", false;
  const double v = j.get<double>();
  // The limit is tested as a double because converting a value beyond the float range is
  // undefined. 0 is accepted; 1e39 is refused, being above the float maximum of about 3.4e38.
  if (!std::isfinite(v) || v < 0 || v > std::numeric_limits<float>::max()) return what = "expected a number of seconds >= 0, got " + j.dump(), false;
  out = static_cast<float>(v);
  return true;
}

bool ReadLogCategories(const json& j, int& out, std::string& where, std::string& what) {
  constexpr int all = ResourceLoad | Requests | AdMediation;
  if (j.is_number_integer() || j.is_number_unsigned()) {
    int v = 0;
    // With the flag values named in the message, all is 7: 5 passes as ResourceLoad plus
    // AdMediation, while 8 has a bit outside the mask and is refused. A range error from ReadInt
    // is replaced by this message, so it also names the accepted flags.
    if (!ReadInt(j, v, where, what) || v < 0 || (v & ~all) != 0)
      return what = "expected bit flags 0.." + std::to_string(all) + " (ResourceLoad 1, Requests 2, AdMediation 4)",
             false;
    out = v;
    return true;
  }
  if (!j.is_array()) return what = "expected an integer or an array of category names", false;
  int flags = 0;
  for (size_t i = 0; i < j.size(); ++i) {
    // An element that is not a string becomes an empty name, matches no category and ends in the
    // error branch, where dump() shows the element as written. Repeated names are harmless because
    // the flags are OR-ed, and an empty array gives 0.
    const std::string name = j[i].is_string() ? j[i].get<std::string>() : "";
    if (name == "ResourceLoad") {
      flags |= ResourceLoad;
    } else if (name == "Requests") {
      flags |= Requests;
    } else if (name == "AdMediation") {
      flags |= AdMediation;
    } else {
      return where = "/" + std::to_string(i),
             what = "expected \"ResourceLoad\", \"Requests\" or \"AdMediation\", got " + j[i].dump(), false;
    }
  }
  out = flags;
  return true;
}

// The list is taken whole or not at all: one bad member in one notification refuses every entry.
// An unknown member is an error here, whereas FromJson only warns about an unknown setting.
// Members left out keep the defaults of Notification.
bool ReadNotifications(const json& j, std::vector<QVConfig::Notification>& out, std::string& where,
                       std::string& what) {
  if (!j.is_array()) return what = "expected an array of notifications", false;
  std::vector<QVConfig::Notification> values;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = "/" + std::to_string(i);
    if (!j[i].is_object()) return where = at, what = "expected a notification object", false;
    QVConfig::Notification n;
    for (const auto& [key, value] : j[i].items()) {
      std::string sub, w;
      bool ok = true;
      if (key == "key") ok = ReadString(value, n.key, sub, w);
      else if (key == "title") ok = ReadString(value, n.title, sub, w);
      else if (key == "message") ok = ReadString(value, n.message, sub, w);
      else if (key == "minutes") ok = ReadInt(value, n.minutes, sub, w) && (n.minutes >= 0 || (w = "expected minutes >= 0", false));
      else if (key == "repeats") ok = ReadBool(value, n.repeats, sub, w);
      else if (key == "optionAlert") ok = ReadBool(value, n.optionAlert, sub, w);
      else if (key == "optionSound") ok = ReadBool(value, n.optionSound, sub, w);
      else if (key == "optionBadge") ok = ReadBool(value, n.optionBadge, sub, w);
      else if (key == "numberBadge") ok = ReadInt(value, n.numberBadge, sub, w);
      else ok = (w = "unknown notification member", false);
      // Joins index, member and the reader's own sub-path. Minutes of -5 in the third notification
      // give "/2/minutes", which FromJson reports below "/NotificationsAuto".
      if (!ok) return where = at + "/" + key + sub, what = w, false;
    }
    values.push_back(std::move(n));
  }
  out = std::move(values);
  return true;
}

using Reader = std::function<bool(const json&, QVConfig&, std::string& where, std::string& what)>;

// Binds a reader to one QVConfig field. The pointer to member and the reader are captured by
// value, so the result can live in the static table and be applied to whichever configuration is
// passed in. The field's type must suit the reader's out parameter, or the instantiation does not
// compile.
template <class M, class F>
Reader Member(M QVConfig::*member, F read) {
  return [member, read](const json& j, QVConfig& c, std::string& where, std::string& what) {
    return read(j, c.*member, where, what);
  };
}
Reader Bool(bool QVConfig::*m) { return Member(m, ReadBool); }
Reader Int(int QVConfig::*m) { return Member(m, ReadInt); }
Reader Str(std::string QVConfig::*m) { return Member(m, ReadString); }

const std::vector<std::pair<std::string, Reader>>& Fields() {
  using C = QVConfig;
  // Built on the first call and kept until the program ends, which lets FromJson hold a pointer to
  // an entry. Names are matched exactly, including case, so "vibration" is unknown while
  // "Vibration" is read. A new setting needs a row here, or its JSON member is ignored with a
  // warning.
  static const std::vector<std::pair<std::string, Reader>> fields = {
      {"gameQvId", Str(&C::gameQvId)},
      {"Vibration", Bool(&C::Vibration)},
      {"VibrationDebugLog", Bool(&C::VibrationDebugLog)},
      {"SoundEffect", Bool(&C::SoundEffect)},
      {"SoundMusic", Bool(&C::SoundMusic)},
      {"NotifAuthorizationAlert", Bool(&C::NotifAuthorizationAlert)},
      {"NotifAuthorizationBadge", Bool(&C::NotifAuthorizationBadge)},
      {"NotifAuthorizationSound", Bool(&C::NotifAuthorizationSound)},
      {"NotificationsAuto", Member(&C::NotificationsAuto, ReadNotifications)},
      {"ABVersion", Int(&C::ABVersion)},
      {"ABForcedSample", Str(&C::ABForcedSample)},
      {"ABSamples", Member(&C::ABSamples, ReadStrings)},
      {"ABDebugLog", Bool(&C::ABDebugLog)},
      {"RateBoxShow", Bool(&C::RateBoxShow)},
      {"BannerDisplayOnInit", Bool(&C::BannerDisplayOnInit)},
      {"BannerDisplayOnInitEditor", Bool(&C::BannerDisplayOnInitEditor)},
      {"InterstitialInterval", Member(&C::InterstitialInterval, ReadInterval)},
      {"activeLogs", Member(&C::activeLogs, ReadLogCategories)},
      {"Name", Str(&C::Name)},
      {"SocialAppId", Str(&C::SocialAppId)},
      {"SocialClientToken", Str(&C::SocialClientToken)},
      {"appleId", Str(&C::appleId)},
      {"MmpTokenAttribution", Bool(&C::MmpTokenAttribution)},
      {"MmpTokenAttributionAppToken", Str(&C::MmpTokenAttributionAppToken)},
      {"MmpCampaignAttribution", Bool(&C::MmpCampaignAttribution)},
      {"AdNetworkAndroidAppId", Str(&C::AdNetworkAndroidAppId)},
      {"AdNetworkIosAppId", Str(&C::AdNetworkIosAppId)},
      {"IosInterstitial", Str(&C::IosInterstitial)},
      {"IosRewarded", Str(&C::IosRewarded)},
      {"IosBanner", Str(&C::IosBanner)},
      {"AndroidInterstitial", Str(&C::AndroidInterstitial)},
      {"AndroidRewarded", Str(&C::AndroidRewarded)},
      {"AndroidBanner", Str(&C::AndroidBanner)},
      {"BiddingIosAppID", Str(&C::BiddingIosAppID)},
      {"BiddingIosInterstitial", Str(&C::BiddingIosInterstitial)},
      {"BiddingIosRewarded", Str(&C::BiddingIosRewarded)},
      {"BiddingIosBanner", Str(&C::BiddingIosBanner)},
      {"BiddingAndroidAppID", Str(&C::BiddingAndroidAppID)},
      {"BiddingAndroidInterstitial", Str(&C::BiddingAndroidInterstitial)},
      {"BiddingAndroidRewarded", Str(&C::BiddingAndroidRewarded)},
      {"BiddingAndroidBanner", Str(&C::BiddingAndroidBanner)},
      {"SDK_KEY", Str(&C::SDK_KEY)},
      {"API_KEY", Str(&C::API_KEY)},
      {"DATA_PRIVACY_URL", Str(&C::DATA_PRIVACY_URL)},
      {"URL_PROD", Str(&C::URL_PROD)},
      {"URL_DEV", Str(&C::URL_DEV)},
  };
  return fields;
}

bool IsSdkKey(const std::string& k) {
  if (k.size() != 86) return false;
  // The cast matters because isalnum is undefined for negative values, which a signed char gives
  // for bytes above 127.
  for (char c : k)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

bool IsApiKey(const std::string& k) {
  if (k.size() != 32) return false;
  for (char c : k)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'Z')) return false;
  return true;
}

bool IsServerAddress(const std::string& url) {
  // The size test must come before compare: on a shorter text size() - 2 would wrap round and
  // compare would throw. An address ending in "/v" passes, one ending in "/v/" does not.
  return engine::IsWebAddress(url) && url.size() >= 2 && url.compare(url.size() - 2, 2, "/v") == 0;
}

}  // namespace

QVConfig QVConfig::FromJson(const std::string& text, const std::string& source, std::vector<std::string>& errors,
                            std::vector<std::string>& warnings) {
  QVConfig config;
  std::string error;
  // The source is passed empty because the messages below put it in front themselves; passing it
  // here would print it twice.
  const std::optional<json> parsed = engine::ParseJsonText(text, "", error);
  if (!parsed) {
    errors.push_back(source + ": not valid JSON: " + error);
    return config;
  }
  const json& j = *parsed;
  if (!j.is_object()) {
    errors.push_back(source + ": expected a JSON object of settings, got " + std::string(j.type_name()));
    return config;
  }
  for (const auto& [key, value] : j.items()) {
    const Reader* read = nullptr;
    for (const auto& [name, reader] : Fields())
      if (name == key) read = &reader;
    if (!read) {
      warnings.push_back(source + ": /" + key + ": unknown setting, ignored");
      continue;
    }
    std::string where, what;
    // where is empty or starts with "/", so it can follow the key directly. A failed member does
    // not stop the loop, and the settings after it are still read.
    if (!(*read)(value, config, where, what)) errors.push_back(source + ": /" + key + where + ": " + what);
  }
  return config;
}

int QVConfig::ApplyEnvironment() {
  struct Override {
    const char* variable;
    std::string QVConfig::*field;
    const char* name;
  };
  static const Override overrides[] = {
      {"DINOHERD_SDK_KEY", &QVConfig::SDK_KEY, "SDK_KEY"},
      {"DINOHERD_API_KEY", &QVConfig::API_KEY, "API_KEY"},
      {"DINOHERD_APP_TOKEN", &QVConfig::MmpTokenAttributionAppToken, "MmpTokenAttributionAppToken"},
      {"DINOHERD_SOCIAL_CLIENT_TOKEN", &QVConfig::SocialClientToken, "SocialClientToken"},
      {"DINOHERD_DATA_PRIVACY_URL", &QVConfig::DATA_PRIVACY_URL, "DATA_PRIVACY_URL"},
      {"DINOHERD_URL_PROD", &QVConfig::URL_PROD, "URL_PROD"},
      {"DINOHERD_URL_DEV", &QVConfig::URL_DEV, "URL_DEV"},
  };
  int taken = 0;
  for (const Override& o : overrides) {
    const char* value = std::getenv(o.variable);
    // An empty variable counts as unset, so the environment can replace a setting but cannot clear
    // one that the file has filled.
    if (!value || !*value) continue;
    this->*o.field = value;
    ++taken;
    engine::log::Info(std::string("[Morvane][CONFIG] ") + o.name + " set from " + o.variable);
  }
  return taken;
}

// Only reports: a value of the wrong form stays in the configuration and in use. Empty means not
// configured and gives no message. The key messages leave out the value, while the address
// messages quote it.
std::vector<std::string> QVConfig::CheckSettings() const {
  std::vector<std::string> w;
  if (!SDK_KEY.empty() && !IsSdkKey(SDK_KEY))
    w.push_back("SDK_KEY is set but is not an 86-character key of letters, digits, '-' and '_'");
  if (!API_KEY.empty() && !IsApiKey(API_KEY)) w.push_back("API_KEY is set but is not 32 capital letters and digits");
  if (!DATA_PRIVACY_URL.empty() && !engine::IsWebAddress(DATA_PRIVACY_URL))
    w.push_back("DATA_PRIVACY_URL is not an http or https address: '" + DATA_PRIVACY_URL + "'");
  if (!URL_PROD.empty() && !IsServerAddress(URL_PROD))
    w.push_back("URL_PROD is not an http or https address ending with \"/v\": '" + URL_PROD + "'");
  if (!URL_DEV.empty() && !IsServerAddress(URL_DEV))
    w.push_back("URL_DEV is not an http or https address ending with \"/v\": '" + URL_DEV + "'");
  return w;
}

std::shared_ptr<QVConfig> QVConfig::Create(engine::World& world) {
  auto config = std::make_shared<QVConfig>();
  auto& res = world.GetSystem<engine::Resources>();
  // Used only in messages; the load below goes by the resource name without the extension.
  const std::string file = (res.Root() / (std::string(RESOURCE) + ".json")).string();
  if (std::optional<std::string> text = res.LoadText(RESOURCE)) {
    std::vector<std::string> errors, warnings;
    *config = FromJson(*text, file, errors, warnings);
    for (const auto& e : errors) engine::log::Error("[Morvane][CONFIG] " + e + "; default kept");
    for (const auto& w : warnings) LogWarning(" " + w);
  } else {
    engine::log::Error("[Morvane][CONFIG] no services configuration '" + std::string(RESOURCE) + "' (" + file +
                       "); every setting keeps its default");
  }
  // Must follow the file, so that the environment wins, and come before CheckSettings, so that the
  // checks see the final values. It also runs when the file is missing, which lets the environment
  // fill in over plain defaults.
  config->ApplyEnvironment();
  for (const auto& w : config->CheckSettings()) LogWarning(" " + w);
  return config;
}

std::string QVConfig::deviceKey(engine::World& world) const {
  return world.GetSystem<engine::OutsideServices>().Device().DeviceUniqueIdentifier();
}

// Adds no space after the tag, so callers start msg with a space or with a bracketed tag of their
// own, such as "[Notifications]".
void QVConfig::LogWarning(const std::string& msg) { engine::log::Warning("[Morvane][CONFIG]" + msg); }

void QVConfig::SetDevelopmentBuild(bool development) { g_developmentBuild = development; }

bool QVConfig::IsDevelopmentBuild() { return g_developmentBuild; }

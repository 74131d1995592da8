/*
 * Answers questions about the machine from /proc, /sys, uname, sysconf and the environment, with a
 * fixed fallback when a source is missing or unusable. Files are looked up under _root and read
 * again on each call, while the system calls and environment variables always describe the running
 * process's own machine. The two identifiers are the exception: they are generated once and then
 * come from the preferences. Locale names are mapped to languages by a table at the end.
 */
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/outside/device_facts.h"
#include "engine/outside/guid.h"
#include "engine/outside/outside_services.h"
#include "engine/prefs/preferences.h"

namespace engine {

namespace {

std::string Trim(std::string s) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
  // base() of the reverse search is the position just after the last non-space character: "ab " is
  // cut at index 2. A string of spaces is already empty here, so nothing more is erased.
  s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
  return s;
}

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Value of the first line "name<spaces>: value" of a /proc file.
std::optional<std::string> ProcField(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The whole trimmed name must match, so a "model" line does not answer for "model name". Only
    // the first colon splits the line; later ones stay in the value. A file that cannot be opened
    // yields no lines and thus nullopt.
    if (Trim(line.substr(0, colon)) == name) return Trim(line.substr(colon + 1));
  }
  return std::nullopt;
}

}  // namespace

std::string LinuxDeviceFacts::StoredIdentifier(const char* key) {
  Preferences& prefs = _outside->GetWorld().GetPreferences();
  std::string id = prefs.GetString(key, "");
  // This one test covers both the first run, where the default "" is no GUID, and a stored value
  // that is damaged. Either way the replacement is stored, so the next call returns the same
  // identifier.
  if (!IsGuid(id)) {
    id = NewGuid();
    prefs.SetString(key, id);
  }
  return id;
}

std::string LinuxDeviceFacts::DeviceUniqueIdentifier() { return StoredIdentifier(DEVICE_ID_KEY); }

std::string LinuxDeviceFacts::DeviceModel() {
  if (auto name = ReadFile(_root / "sys/devices/virtual/dmi/id/product_name")) {
    const std::string model = Trim(*name);
    if (!model.empty()) return model;
  }
  return "Linux PC";
}

std::string LinuxDeviceFacts::OperatingSystem() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

int LinuxDeviceFacts::SystemMemorySize() {
  // "MemTotal:       16318480 kB"
  if (auto total = ProcField(_root / "proc/meminfo", "MemTotal")) {
    // atoll stops at the space before the unit: "16318480 kB" gives 16318480, and dividing by 1024
    // gives 15936 megabytes. Text without a number gives 0 and falls through to "unknown".
    const long long kb = std::atoll(total->c_str());
    if (kb > 0) return static_cast<int>(kb / 1024);
  }
  return 0;
}

int LinuxDeviceFacts::ProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure; the fallback keeps the promise of at least one processor.
  return n > 0 ? static_cast<int>(n) : 1;
}

int LinuxDeviceFacts::ProcessorFrequency() {
  // The rated maximum, as phones report it; else the current clock of the first core.
  if (auto khz = ReadFile(_root / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
    const long long v = std::atoll(khz->c_str());
    // The file holds kilohertz: 3600000 becomes 3600 megahertz.
    if (v > 0) return static_cast<int>(v / 1000);
  }
  if (auto mhz = ProcField(_root / "proc/cpuinfo", "cpu MHz")) {
    const double v = std::atof(mhz->c_str());
    // Rounds to the nearest megahertz: 2899.998 becomes 2900.
    if (v > 0) return static_cast<int>(v + 0.5);
  }
  return 0;
}

std::string LinuxDeviceFacts::ProcessorType() {
  if (auto model = ProcField(_root / "proc/cpuinfo", "model name")) return *model;
  if (auto hw = ProcField(_root / "proc/cpuinfo", "Hardware")) return *hw;  // ARM boards
  return "";
}

SystemLanguage LinuxDeviceFacts::GetSystemLanguage() {
  // The precedence POSIX gives the variables for messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. The first non-empty one decides, even when its language
    // is unknown: LC_ALL=C hides LANG=de_DE.
    if (value && *value) return SystemLanguageFromLocale(value);
  }
  return SystemLanguage::Unknown;
}

NetworkReachability LinuxDeviceFacts::InternetReachability() {
  if (_reachability) return *_reachability;
  // Reachable when a default route leaves through an interface other than
  // loopback; "/proc/net/route" lists "Iface Destination ..." in hex.
  std::ifstream in(_root / "proc/net/route");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string iface, destination;
    if (fields >> iface >> destination && destination == "00000000" && iface != "lo")
      return NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  return NetworkReachability::NotReachable;
}

void LinuxDeviceFacts::RequestAdvertisingIdentifier(std::function<void(const AdvertisingIdAnswer&)> answer) {
  AdvertisingIdAnswer a;
  if (_adIdFailing) {
    a.error = "no advertising service on this device";
    a.trackingEnabled = false;
  } else {
    a.id = StoredIdentifier(ADVERTISING_ID_KEY);
  }
  // A delay of zero still goes through Post, so the callback does not run inside this call. The
  // answer is captured by value because the local one is gone by then.
  _outside->Post(0.0f, [answer = std::move(answer), a] {
    if (answer) answer(a);
  });
}

std::string LinuxDeviceFacts::ApplicationVersion() { return DINOHERD_VERSION; }

// ---- languages ----

const char* ToString(SystemLanguage language) {
  // Indexed by the enum's value, so the names must stay in the order of SystemLanguage.
  static const char* names[] = {
      "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "ChineseSimplified",
      "ChineseTraditional", "Czech", "Danish", "Dutch", "English", "Estonian", "Faroese", "Finnish", "French",
      "German", "Greek", "Hebrew", "Hungarian", "Icelandic", "Indonesian", "Italian", "Japanese", "Korean",
      "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese", "Romanian", "Russian", "SerboCroatian",
      "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish", "Ukrainian", "Vietnamese", "Unknown"};
  const auto i = static_cast<size_t>(language);
  return i < std::size(names) ? names[i] : "Unknown";
}

SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // "ll_CC.codeset@modifier": language, then territory.
  std::string lang, territory;
  size_t i = 0;
  // Stops at the first non-letter: "de_DE.UTF-8" gives "de" here and "DE" below, and the codeset
  // is never looked at.
  while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
    lang += static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i++])));
  if (i < locale.size() && (locale[i] == '_' || locale[i] == '-')) {
    ++i;
    while (i < locale.size() && std::isalpha(static_cast<unsigned char>(locale[i])))
      territory += static_cast<char>(std::toupper(static_cast<unsigned char>(locale[i++])));
  }
  using L = SystemLanguage;
  // Chinese is decided before the table because the script depends on the second part, which may
  // be a territory or a script name: "zh-Hant" arrives here as "HANT". With "zh_Hans_HK" only
  // "HANS" is read, so the result is simplified.
  if (lang == "zh") {
    if (territory == "TW" || territory == "HK" || territory == "MO" || territory == "HANT") return L::ChineseTraditional;
    if (territory == "CN" || territory == "SG" || territory == "HANS") return L::ChineseSimplified;
    return L::Chinese;
  }
  // Several codes may share a language; "iw" and "in" are the older codes for Hebrew and
  // Indonesian. Codes are compared whole, so "fil" does not match "fi".
  static const std::pair<const char*, L> table[] = {
      {"af", L::Afrikaans}, {"ar", L::Arabic}, {"eu", L::Basque}, {"be", L::Belarusian}, {"bg", L::Bulgarian},
      {"ca", L::Catalan}, {"cs", L::Czech}, {"da", L::Danish}, {"nl", L::Dutch}, {"en", L::English},
      {"et", L::Estonian}, {"fo", L::Faroese}, {"fi", L::Finnish}, {"fr", L::French}, {"de", L::German},
      {"el", L::Greek}, {"he", L::Hebrew}, {"iw", L::Hebrew}, {"hu", L::Hungarian}, {"is", L::Icelandic},
      {"id", L::Indonesian}, {"in", L::Indonesian}, {"it", L::Italian}, {"ja", L::Japanese}, {"ko", L::Korean},
      {"lv", L::Latvian}, {"lt", L::Lithuanian}, {"no", L::Norwegian}, {"nb", L::Norwegian}, {"nn", L::Norwegian},
      {"pl", L::Polish}, {"pt", L::Portuguese}, {"ro", L::Romanian}, {"ru", L::Russian}, {"sh", L::SerboCroatian},
      {"sr", L::SerboCroatian}, {"hr", L::SerboCroatian}, {"bs", L::SerboCroatian}, {"sk", L::Slovak},
      {"sl", L::Slovenian}, {"es", L::Spanish}, {"sv", L::Swedish}, {"th", L::Thai}, {"tr", L::Turkish},
      {"uk", L::Ukrainian}, {"vi", L::Vietnamese}};
  for (const auto& [code, language] : table)
    if (lang == code) return language;
  return L::Unknown;
}

}  // namespace engine

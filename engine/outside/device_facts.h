#pragma once
// Device and application facts: model, operating system, memory, processors,
// system language, internet reachability, identifiers, application version.
//
// Identifiers are generated once per install and kept in the world's
// preferences, so they survive restarts and change only when the preferences
// are cleared (as a phone's do when the app is reinstalled).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class OutsideServices;

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// The languages a phone reports; Unknown when the locale names none of them.
enum class SystemLanguage {
  Afrikaans, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, ChineseSimplified, ChineseTraditional,
  Czech, Danish, Dutch, English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian,
  Icelandic, Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese,
  Romanian, Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish, Ukrainian,
  Vietnamese, Unknown
};
const char* ToString(SystemLanguage language);
// From a POSIX locale name: "de_DE.UTF-8" -> German, "zh_TW" -> ChineseTraditional,
// "pt" -> Portuguese; "C", "POSIX", "" and unlisted languages -> Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

struct AdvertisingIdAnswer {
  std::string id;  // empty when unavailable
  bool trackingEnabled = true;
  std::string error;
};

class DeviceFacts {
 public:
  virtual ~DeviceFacts() = default;
  virtual std::string DeviceUniqueIdentifier() = 0;
  virtual std::string DeviceModel() = 0;
  virtual std::string OperatingSystem() = 0;
  virtual int SystemMemorySize() = 0;     // megabytes; 0 when unknown
  virtual int ProcessorCount() = 0;       // >= 1
  virtual int ProcessorFrequency() = 0;   // megahertz; 0 when unknown
  virtual std::string ProcessorType() = 0;
  virtual SystemLanguage GetSystemLanguage() = 0;
  virtual NetworkReachability InternetReachability() = 0;
  // Answers on a later frame.
  virtual void RequestAdvertisingIdentifier(std::function<void(const AdvertisingIdAnswer&)> answer) = 0;
  virtual std::string ApplicationVersion() = 0;
  virtual std::string ApplicationIdentifier() = 0;
  virtual std::string InstallerName() = 0;
};

// This machine's real values. `systemRoot` prefixes the /proc and /sys files it
// reads (tests point it at a prepared tree).
class LinuxDeviceFacts final : public DeviceFacts {
 public:
  static constexpr const char* DEVICE_ID_KEY = "ENGINE_DEVICE_UNIQUE_IDENTIFIER";
  static constexpr const char* ADVERTISING_ID_KEY = "ENGINE_ADVERTISING_IDENTIFIER";
  static constexpr const char* APPLICATION_IDENTIFIER = "com.dinoherd.game";

  explicit LinuxDeviceFacts(OutsideServices& outside, std::filesystem::path systemRoot = "/")
      : _outside(&outside), _root(std::move(systemRoot)) {}

  std::string DeviceUniqueIdentifier() override;
  std::string DeviceModel() override;
  std::string OperatingSystem() override;
  int SystemMemorySize() override;
  int ProcessorCount() override;
  int ProcessorFrequency() override;
  std::string ProcessorType() override;
  SystemLanguage GetSystemLanguage() override;
  NetworkReachability InternetReachability() override;
  void RequestAdvertisingIdentifier(std::function<void(const AdvertisingIdAnswer&)> answer) override;
  std::string ApplicationVersion() override;
  std::string ApplicationIdentifier() override { return APPLICATION_IDENTIFIER; }
  std::string InstallerName() override { return "local"; }

  // Tests switch the connection on and off; nullopt returns to the real state.
  void SetReachabilityOverride(std::optional<NetworkReachability> reachability) { _reachability = reachability; }
  // The advertising identifier answers with an error (as when a phone has no
  // advertising service).
  void SetAdvertisingIdFailing(bool failing) { _adIdFailing = failing; }

 private:
  std::string StoredIdentifier(const char* key);

  OutsideServices* _outside;
  std::filesystem::path _root;
  std::optional<NetworkReachability> _reachability;
  bool _adIdFailing = false;
};

}  // namespace engine

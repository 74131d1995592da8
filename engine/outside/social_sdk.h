#pragma once
// Social SDK: initialisation with the game's settings, app-activation reports,
// and a visibility handler the SDK calls when it hides the game behind its own
// screens (false) and shows it again (true).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class OutsideServices;

struct SocialSettings {
  std::string appId;
  std::string clientToken;  // a secret: never logged
};

class SocialSdk {
 public:
  virtual ~SocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  // `onInitComplete` runs on a later frame, whether or not initialisation
  // worked (test IsInitialized() there). `onHideGame` stays registered.
  virtual void Init(const SocialSettings& settings, const std::string& locale, std::function<void()> onInitComplete,
                    std::function<void(bool isGameShown)> onHideGame) = 0;
  // Ignored (and logged) before initialisation.
  virtual void ActivateApp() = 0;
};

class LocalSocialSdk final : public SocialSdk {
 public:
  explicit LocalSocialSdk(OutsideServices& outside) : _outside(&outside) {}

  bool IsInitialized() const override { return _state->initialized; }
  void Init(const SocialSettings& settings, const std::string& locale, std::function<void()> onInitComplete,
            std::function<void(bool isGameShown)> onHideGame) override;
  void ActivateApp() override;

  // ---- for tests ----
  struct InitRequest {
    SocialSettings settings;
    std::string locale;
  };
  const std::vector<InitRequest>& InitRequests() const { return _requests; }
  int AppActivations() const { return _activations; }
  // The SDK covers the game with its own screen (false) or uncovers it (true);
  // the visibility handler hears of it on a later frame.
  void SimulateGameVisibility(bool isGameShown);
  // While failing, initialisation (also one already asked for) completes
  // without the SDK being initialised.
  void SetFailing(bool failing) { _state->failing = failing; }
  void SetLatency(float seconds) { _latency = seconds; }

 private:
  // Shared with pending answers, which may outlive a replaced service.
  struct State {
    bool initialized = false;
    bool failing = false;
    std::function<void(bool)> onHideGame;
  };
  OutsideServices* _outside;
  std::shared_ptr<State> _state = std::make_shared<State>();
  std::vector<InitRequest> _requests;
  int _activations = 0;
  float _latency = 0.0f;
};

}  // namespace engine

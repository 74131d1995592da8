#pragma once
// Rating prompt: the "rate this game" dialog of the store.
//
// The game gives the package its store identifiers once (the iOS store id and
// the Android package id), then asks it to show the prompt:
//
//   outside.GetRatingPrompt().SetStoreIds(appleId, "com.dinoherd.game");
//   outside.GetRatingPrompt().Show(/*force=*/false);
//
// Without `force` the package applies its own rules so that a player is not
// pestered (see LocalRatingPrompt); with `force` it skips them. Either way it
// never stacks a second prompt over one already showing, and never shows one
// before it has identifiers. A prompt is an object on screen from an accepted
// request until the player answers; the answer is raised on onAnswer on a
// later frame, never inside the call that closed the prompt.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class OutsideServices;

// The player's answer: rate now (the store page opens), ask again later, or
// never ask again.
enum class RatingAnswer { Rate, Later, Never };
const char* ToString(RatingAnswer answer);

class RatingPrompt {
 public:
  virtual ~RatingPrompt() = default;

  // The player's answer to each prompt, on a later frame.
  Event<RatingAnswer> onAnswer;

  // Identifiers of the game in the stores; either may be empty (the other
  // platform's), not both.
  virtual void SetStoreIds(const std::string& appleId, const std::string& androidPackageId) = 0;
  // Asks for the prompt. True when a prompt is on screen because of this
  // call; false, with a log line saying why, when it is refused.
  virtual bool Show(bool force) = 0;
  // A prompt object exists: it is on screen, waiting for the player.
  virtual bool HasPrompt() const = 0;
};

// Local stand-in. Its rules, for a request without `force`, in this order:
//  - the player has not rated yet and has not answered "never";
//  - the last "later" is at least PostponeSeconds() old (3 days by default);
//  - fewer than MaxPromptsPerYear() prompts (3 by default) in the last 365 days.
// Its memory (the answer, the prompt dates) lives in the world's preferences
// under ENGINE_RATING_*, so the rules hold across launches as a phone's do.
// Dates come from the wall clock of OutsideServices. Everything it receives is
// recorded for tests; SetFailing makes the store's rating service unavailable.
// Create it with std::make_shared: a pending answer keeps it alive.
class LocalRatingPrompt final : public RatingPrompt, public std::enable_shared_from_this<LocalRatingPrompt> {
 public:
  static constexpr const char* ANSWER_KEY = "ENGINE_RATING_ANSWER";        // int: 0 none, 1 rated, 2 never
  static constexpr const char* LATER_KEY = "ENGINE_RATING_LATER_AT";       // text: Unix ms of the last "later"
  static constexpr const char* SHOWN_KEY = "ENGINE_RATING_SHOWN_AT";       // text: JSON array of Unix ms

  explicit LocalRatingPrompt(OutsideServices& outside) : _outside(&outside) {}

  void SetStoreIds(const std::string& appleId, const std::string& androidPackageId) override;
  bool Show(bool force) override;
  bool HasPrompt() const override { return _showing; }

  // ---- the player, for tests and the desktop game ----
  // Answers the prompt on screen: it closes at once, onAnswer follows on a
  // later frame. Rate opens the game's store page. False when no prompt shows.
  bool Answer(RatingAnswer answer);

  // ---- behaviour and journal, for tests ----
  struct StoreIds {
    std::string appleId, androidPackageId;
  };
  struct Request {
    bool force = false;
    bool shown = false;
    std::string refusal;  // why it was refused; empty when shown
  };
  const std::vector<StoreIds>& StoreIdsReceived() const { return _ids; }
  const std::vector<Request>& Requests() const { return _requests; }
  const std::vector<RatingAnswer>& Answers() const { return _answers; }
  // Store pages opened by a "rate" answer, as the package id of this platform.
  const std::vector<std::string>& StorePagesOpened() const { return _storePages; }
  // While failing, every request is refused (the store's service is unavailable).
  void SetFailing(bool failing) { _failing = failing; }
  double PostponeSeconds() const { return _postponeSeconds; }
  void SetPostponeSeconds(double seconds) { _postponeSeconds = seconds >= 0 ? seconds : _postponeSeconds; }
  int MaxPromptsPerYear() const { return _maxPerYear; }
  void SetMaxPromptsPerYear(int count) { _maxPerYear = count >= 0 ? count : _maxPerYear; }

 private:
  int64_t NowMs() const;
  // The prompt dates of the last 365 days, as stored.
  std::vector<int64_t> RecentPrompts() const;
  // Why the rules refuse a prompt now; empty when they allow one.
  std::string RulesRefusal() const;
  bool Refuse(bool force, std::string why);

  OutsideServices* _outside;
  StoreIds _current;
  bool _hasIds = false;
  bool _showing = false;
  bool _failing = false;
  double _postponeSeconds = 3 * 86400.0;
  int _maxPerYear = 3;
  std::vector<StoreIds> _ids;
  std::vector<Request> _requests;
  std::vector<RatingAnswer> _answers;
  std::vector<std::string> _storePages;
};

}  // namespace engine

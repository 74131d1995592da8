/*
 * Decides whether the rating prompt may show and remembers the outcome in the world's preferences.
 * Show checks the service state, then the stored history unless forced, and records the date of
 * each accepted prompt. Answer closes that prompt, stores what later checks will read, and posts
 * the onAnswer event through OutsideServices. Each Show call ends in one journal entry, either
 * through Refuse or at the end of Show.
 */
#include <algorithm>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/outside/clock.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/rating_prompt.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// 31,536,000,000 ms, too large for 32 bits, hence the LL factors.
constexpr int64_t YEAR_MS = 365LL * 86'400'000LL;
// These numbers are written to preferences, so changing them would misread answers already saved.
enum StoredAnswer { NONE = 0, RATED = 1, NEVER = 2 };

// Accepts digits only: "120" gives 120, while "", "-5" and "12a" give nothing. The bound on v is
// tested before multiplying, so v * 10 + 9 still fits in int64_t.
std::optional<int64_t> ParseMs(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || v > (INT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

const char* ToString(RatingAnswer answer) {
  switch (answer) {
    case RatingAnswer::Rate: return "Rate";
    case RatingAnswer::Later: return "Later";
    case RatingAnswer::Never: return "Never";
  }
  return "Unknown";
}

int64_t LocalRatingPrompt::NowMs() const { return _outside->GetClock().NowUnixMilliseconds(); }

void LocalRatingPrompt::SetStoreIds(const std::string& appleId, const std::string& androidPackageId) {
  _ids.push_back({appleId, androidPackageId});
  _current = {appleId, androidPackageId};
  // Recomputed on each call, so a later call with two empty ids blocks prompts again.
  _hasIds = !appleId.empty() || !androidPackageId.empty();
  if (!_hasIds) log::Error("Rating prompt: both store identifiers are empty; no prompt can show");
}

std::vector<int64_t> LocalRatingPrompt::RecentPrompts() const {
  const Preferences& prefs = _outside->GetWorld().GetPreferences();
  // With exceptions off, malformed text yields a discarded value, which is not an array and so
  // takes the warning path below.
  const auto json = nlohmann::json::parse(prefs.GetString(SHOWN_KEY, "[]"), nullptr, /*allow_exceptions=*/false);
  std::vector<int64_t> out;
  if (!json.is_array()) {
    log::Warning(std::string("Rating prompt: the stored prompt dates (") + SHOWN_KEY +
                 ") are unreadable; starting over");
    return out;
  }
  const int64_t now = NowMs();
  // Entries that are not integers are skipped. A date ahead of the clock has a negative age and
  // counts as recent.
  for (const auto& v : json)
    if (v.is_number_integer() && now - v.get<int64_t>() < YEAR_MS) out.push_back(v.get<int64_t>());
  return out;
}

std::string LocalRatingPrompt::RulesRefusal() const {
  const Preferences& prefs = _outside->GetWorld().GetPreferences();
  const int answer = prefs.GetInt(ANSWER_KEY, NONE);
  if (answer == RATED) return "the player has rated the game already";
  if (answer == NEVER) return "the player asked never to be asked again";
  if (const auto later = ParseMs(prefs.GetString(LATER_KEY, ""))) {
    // The default of 259,200 s is compared as 259,200,000 ms. If the clock was set back, the
    // difference is negative and the prompt stays refused. Unparsable text skips this rule.
    if (static_cast<double>(NowMs() - *later) < _postponeSeconds * 1000.0) return "the player asked to be asked later";
  }
  // A limit of 3 refuses once three dates are on record; a limit of 0 refuses every unforced
  // request.
  if (static_cast<int>(RecentPrompts().size()) >= _maxPerYear)
    return "the yearly number of prompts (" + std::to_string(_maxPerYear) + ") is reached";
  return "";
}

bool LocalRatingPrompt::Refuse(bool force, std::string why) {
  // Logged first, because why is moved into the journal on the next line.
  log::Info("Rating prompt: not shown: " + why);
  _requests.push_back({force, false, std::move(why)});
  return false;
}

bool LocalRatingPrompt::Show(bool force) {
  if (_failing) return Refuse(force, "the store's rating service is unavailable");
  if (_showing) return Refuse(force, "a prompt is already on screen");
  if (!_hasIds) return Refuse(force, "no store identifiers were given");
  if (!force) {
    if (std::string why = RulesRefusal(); !why.empty()) return Refuse(force, std::move(why));
  }
  // Writing back only the recent dates drops those over a year old, so the list does not keep
  // growing. Forced prompts are recorded too and use up the yearly allowance.
  std::vector<int64_t> shown = RecentPrompts();
  shown.push_back(NowMs());
  _outside->GetWorld().GetPreferences().SetString(SHOWN_KEY, nlohmann::json(shown).dump());
  _showing = true;
  _requests.push_back({force, true, ""});
  return true;
}

bool LocalRatingPrompt::Answer(RatingAnswer answer) {
  if (!_showing) return false;
  // Cleared before the event is posted, so an onAnswer handler may call Show again.
  _showing = false;
  _answers.push_back(answer);
  Preferences& prefs = _outside->GetWorld().GetPreferences();
  switch (answer) {
    case RatingAnswer::Rate:
      prefs.SetInt(ANSWER_KEY, RATED);
      // This build is the Android one: the store page of the package.
      _storePages.push_back(_current.androidPackageId.empty() ? _current.appleId : _current.androidPackageId);
      break;
    case RatingAnswer::Later:
      prefs.SetString(LATER_KEY, std::to_string(NowMs()));
      break;
    case RatingAnswer::Never:
      prefs.SetInt(ANSWER_KEY, NEVER);
      break;
  }
  // A prompt replaced on OutsideServices still reports: the answer keeps it alive.
  std::shared_ptr<LocalRatingPrompt> self = weak_from_this().lock();
  if (!self) {
    log::Error("Rating prompt: not owned by a std::shared_ptr, so the answer cannot be reported later");
    // Still true: the prompt has closed and the answer is stored, only the event is lost.
    return true;
  }
  _outside->Post(0.0f, [self, answer] { self->onAnswer.Invoke(answer); });
  return true;
}

}  // namespace engine

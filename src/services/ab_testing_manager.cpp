/*
 * Draws the player's A/B sample, stores it in the preferences and answers questions about it.
 * GetPlayerSample is the centre: its first call runs GenerateSample, reads the stored name back
 * and keeps it in memory for the later calls. Names are compared in full form, with the generation
 * prefix that ConvertSample adds.
 */
#include "services/ab_testing_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"

namespace {

std::string Trim(const std::string& s) {
  // The parameter is unsigned char because std::isspace is undefined for negative char values.
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(s.begin(), s.end(), space);
  const auto last = std::find_if_not(s.rbegin(), s.rend(), space).base();
  // For text of spaces only, first is the end and last the beginning, so the test fails and the
  // result is empty.
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

std::string ABTestingManager::GenerationPrefix() const { return std::to_string(Config().ABVersion) + "-"; }

std::string ABTestingManager::ConvertSample(const std::string& sample, bool allVersion) const {
  const std::string trimmed = Trim(sample);
  return allVersion ? trimmed : GenerationPrefix() + trimmed;
}

std::vector<std::string> ABTestingManager::GetABSamples() const {
  const QVConfig& config = Config();
  if (config.ABSamples.empty()) return {};
  std::vector<std::string> samples{ConvertSample(CONTROL)};
  for (const std::string& s : config.ABSamples) samples.push_back(ConvertSample(s));
  return samples;
}

float ABTestingManager::GetABPercent() const {
  const size_t n = GetABSamples().size();
  return n == 0 ? 0.0f : 1.0f / static_cast<float>(n);
}

void ABTestingManager::GenerateSample() {
  const std::string stored = GetSample();
  // The dash in the prefix matters: "1-" does not match a stored "12-B".
  if (!stored.empty() && stored.starts_with(GenerationPrefix())) return;
  const std::vector<std::string> samples = GetABSamples();
  if (samples.empty()) {
    SetSample("");  // an old generation's sample matches nothing any more
    return;
  }
  const float r = GetWorld().Rng().Value();  // [0, 1)
  const size_t n = samples.size();
  std::string chosen;
  for (size_t k = 0; k < n; ++k) {
    // With three samples and r = 0.5, the bound 1/3 fails and 2/3 passes, so samples[1] is chosen.
    // The last bound is 1 and r stays below it, so a sample is found.
    if (r < static_cast<float>(k + 1) / static_cast<float>(n)) {
      chosen = samples[k];
      break;
    }
  }
  SetSample(chosen);
}

std::string ABTestingManager::GetPlayerSample() {
  if (_sampleKnown) return _sample;
  GenerateSample();
  _sample = GetSample();
  _sampleKnown = true;
  const QVConfig& config = Config();
  // The forced name replaces only the copy in memory; the stored draw stays as it was.
  if (QVConfig::IsDevelopmentBuild() && !config.ABForcedSample.empty()) _sample = ConvertSample(config.ABForcedSample);
  return _sample;
}

bool ABTestingManager::IsPlayerSample(const std::string& a) {
  auto it = _results.find(a);
  // The answer is kept under the name as passed, so a later SetSample does not change it.
  if (it == _results.end()) it = _results.emplace(a, GetPlayerSample() == ConvertSample(a)).first;
  return it->second;
}

bool ABTestingManager::IsPlayerSampleContaine(const std::string& a) {
  const std::string s = GetPlayerSample();
  // The prefix test also rules out an empty sample; the search covers the whole name, prefix
  // included.
  return s.starts_with(GenerationPrefix()) && s.find(a) != std::string::npos;
}

void ABTestingManager::SetSample(const std::string& sample) {
  engine::Preferences& prefs = GetWorld().GetPreferences();
  if (sample.empty()) {
    prefs.DeleteKey(PLAYER_SAMPLE);
  } else {
    prefs.SetString(PLAYER_SAMPLE, sample);
  }
}

std::string ABTestingManager::GetSample() const { return GetWorld().GetPreferences().GetString(PLAYER_SAMPLE, ""); }

bool ABTestingManager::IsSample() const { return GetWorld().GetPreferences().HasKey(PLAYER_SAMPLE); }

bool ABTestingManager::ABSamplesContain(const std::vector<std::string>& abSamples, const std::string& test) {
  return std::find(abSamples.begin(), abSamples.end(), test) != abSamples.end();
}

void ABTestingManager::Start() {
  if (Config().ABDebugLog) engine::log::Info("[AB Testing] : " + GetPlayerSample());
}

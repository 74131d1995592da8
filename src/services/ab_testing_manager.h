#pragma once
// ABTestingManager: assigns the install to one A/B sample, at random with equal
// weights, and keeps it in the preference "QV_PLAYER_SAMPLE" (stored as is).
//
// A full sample name is the configured generation (ABVersion), "-" and the
// trimmed name: generation 1 and " B " give "1-B". The samples of a generation
// are "control" followed by the configured ABSamples. Raising the generation
// puts every player into a fresh draw: a stored sample of another generation is
// replaced by a new draw on first use. With no samples configured the player's
// sample is empty (and nothing is stored, so a later build that adds samples
// draws one). The draw uses the world's seeded generator.
//
// ABForcedSample replaces the player's sample in development builds only.
#include <map>
#include <string>
#include <vector>

#include "services/base_manager.h"

class ABTestingManager : public BaseManager {
 public:
  static constexpr const char* PLAYER_SAMPLE = "QV_PLAYER_SAMPLE";
  static constexpr const char* CONTROL = "control";

  // The player's full sample name, drawn on first use; empty with no samples.
  std::string GetPlayerSample();
  // The player's sample is the full name of `a` (answers are cached for the run).
  bool IsPlayerSample(const std::string& a);
  // The player's sample is of the current generation and contains `a`.
  bool IsPlayerSampleContaine(const std::string& a);
  // Full names of every sample of the current generation ("control" first);
  // empty when none are configured.
  std::vector<std::string> GetABSamples() const;
  // 1 / the number of samples; 0 when there are none.
  float GetABPercent() const;
  // `sample` trimmed; unless `allVersion`, prefixed with the generation and "-".
  std::string ConvertSample(const std::string& sample, bool allVersion = false) const;
  // Draws and stores a sample unless one of the current generation is stored.
  void GenerateSample();

  // The stored sample: store (an empty name deletes it), read (empty when
  // absent), test.
  void SetSample(const std::string& sample);
  std::string GetSample() const;
  bool IsSample() const;

  static bool ABSamplesContain(const std::vector<std::string>& abSamples, const std::string& test);

 protected:
  // Start-up: writes "[AB Testing] : <sample>" when ABDebugLog is on.
  void Start() override;

 private:
  std::string GenerationPrefix() const;

  std::map<std::string, bool> _results;
  std::string _sample;
  bool _sampleKnown = false;
};

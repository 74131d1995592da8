/*
 * Checks navigation mesh settings and converts them from and to JSON, driven by two tables that
 * tie a key to a member and its limits. Validation, reading and writing all loop over the same
 * rows, so a setting without a row is neither checked nor written, and its key is refused as
 * unknown. Reading starts from the defaults, overwrites the keys present, and validates the
 * finished whole, because some rules compare two settings.
 */
#include "engine/navigation/nav_mesh_build_settings.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace engine {

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();

// One row per setting: its JSON key, where it lives and its limits.
struct Limit {
  // Doubles hold every float and 32-bit int exactly, so one limit type serves both tables.
  double min;
  bool minInclusive;
  double max;
  bool maxInclusive;
};

struct FloatRow {
  const char* key;
  float NavMeshBuildSettings::*member;
  Limit limit;
};

struct IntRow {
  const char* key;
  int NavMeshBuildSettings::*member;
  Limit limit;
};

// The excluded upper bound INF refuses infinity itself while leaving finite values unlimited. A
// minimum of 0 is excluded where zero makes no sense: cellSize 0 fails, agentRadius 0 passes.
const FloatRow FLOAT_ROWS[] = {
    {"cellSize", &NavMeshBuildSettings::cellSize, {0, false, INF, false}},
    {"cellHeight", &NavMeshBuildSettings::cellHeight, {0, false, INF, false}},
    {"agentRadius", &NavMeshBuildSettings::agentRadius, {0, true, INF, false}},
    {"agentHeight", &NavMeshBuildSettings::agentHeight, {0, false, INF, false}},
    {"agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb, {0, true, INF, false}},
    {"agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope, {0, true, 90, false}},
    {"regionMinSize", &NavMeshBuildSettings::regionMinSize, {0, true, INF, false}},
    {"regionMergeSize", &NavMeshBuildSettings::regionMergeSize, {0, true, INF, false}},
    {"edgeMaxLength", &NavMeshBuildSettings::edgeMaxLength, {0, true, INF, false}},
    {"edgeMaxError", &NavMeshBuildSettings::edgeMaxError, {0, true, INF, false}},
    {"detailSampleDistance", &NavMeshBuildSettings::detailSampleDistance, {0, true, INF, false}},
    {"detailSampleMaxError", &NavMeshBuildSettings::detailSampleMaxError, {0, true, INF, false}},
};

const IntRow INT_ROWS[] = {
    {"tileSize", &NavMeshBuildSettings::tileSize, {16, true, 1024, true}},
    {"maxAgents", &NavMeshBuildSettings::maxAgents, {1, true, 65535, true}},
    {"buildThreads", &NavMeshBuildSettings::buildThreads, {0, true, 64, true}},
};

bool Within(double v, const Limit& l) {
  if (std::isnan(v)) return false;
  const bool aboveMin = l.minInclusive ? v >= l.min : v > l.min;
  const bool belowMax = l.maxInclusive ? v <= l.max : v < l.max;
  return aboveMin && belowMax;
}

// An infinite maximum is left out: cellSize reads "> 0", agentMaxSlope ">= 0 and < 90".
std::string Describe(const Limit& l) {
  std::ostringstream s;
  s << (l.minInclusive ? ">= " : "> ") << l.min;
  if (l.max != INF) s << " and " << (l.maxInclusive ? "<= " : "< ") << l.max;
  return s.str();
}

}  // namespace

// Returns the first problem found, or an empty string. Each message must start with the setting's
// key followed by a space, since FromJson cuts the key out of it. The single ranges come first, so
// the divisions further down never meet a zero cell size or cell height.
std::string NavMeshBuildSettings::Validate() const {
  for (const FloatRow& r : FLOAT_ROWS) {
    const float v = this->*r.member;
    if (!Within(v, r.limit)) {
      std::ostringstream s;
      s << r.key << " must be " << Describe(r.limit) << ", got " << v;
      return s.str();
    }
  }
  for (const IntRow& r : INT_ROWS) {
    const int v = this->*r.member;
    if (!Within(v, r.limit)) {
      std::ostringstream s;
      s << r.key << " must be " << Describe(r.limit) << ", got " << v;
      return s.str();
    }
  }
  // Recast needs a walkable height of at least 3 voxels and erodes at most 254.
  if (std::ceil(agentHeight / cellHeight) < 3.0f) {
    std::ostringstream s;
    s << "agentHeight must be at least 3 cellHeight (" << 3.0f * cellHeight << " m), got " << agentHeight;
    return s.str();
  }
  // Counted in whole cells, rounded up: with cellSize 0.25 a radius of 63.5 gives 254 and passes,
  // 63.6 gives 255 and fails.
  if (std::ceil(agentRadius / cellSize) > 254.0f) {
    std::ostringstream s;
    s << "agentRadius must be at most 254 cellSize (" << 254.0f * cellSize << " m), got " << agentRadius;
    return s.str();
  }
  return {};
}

std::optional<NavMeshBuildSettings> NavMeshBuildSettings::FromJson(const nlohmann::json& json, std::string& error,
                                                                   std::string_view jsonPath) {
  const std::string base(jsonPath);
  if (!json.is_object()) {
    error = (base.empty() ? std::string("/") : base) + ": expected an object of navigation mesh settings";
    return std::nullopt;
  }
  // Keys missing from the JSON keep their default values.
  NavMeshBuildSettings s;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    const std::string where = base + "/" + key;
    bool known = false;
    for (const FloatRow& r : FLOAT_ROWS) {
      if (key != r.key) continue;
      known = true;
      // The comma runs the assignment to error first, then makes nullopt the returned value.
      if (!v.is_number()) return error = where + ": expected a number", std::nullopt;
      // Not range-checked here; Validate does that for floats after the loop.
      s.*r.member = v.get<float>();
    }
    for (const IntRow& r : INT_ROWS) {
      if (key != r.key) continue;
      known = true;
      // A number written with a fraction, such as 64.0, is refused too.
      if (!v.is_number_integer()) return error = where + ": expected an integer", std::nullopt;
      // Checked at 64 bits before narrowing: 4294967360 cast to int first would wrap to 64 and
      // pass as a tileSize.
      const int64_t n = v.get<int64_t>();
      if (!Within(static_cast<double>(n), r.limit))
        return error = where + ": must be " + Describe(r.limit) + ", got " + std::to_string(n), std::nullopt;
      s.*r.member = static_cast<int>(n);
    }
    if (!known) return error = where + ": unknown navigation mesh setting", std::nullopt;
  }
  if (std::string problem = s.Validate(); !problem.empty()) {
    // Name the key the message starts with, so the path points at the culprit.
    const std::string key = problem.substr(0, problem.find(' '));
    // With base "/nav", a low agentHeight is reported as "/nav/agentHeight: agentHeight must be
    // ...".
    error = base + "/" + key + ": " + problem;
    return std::nullopt;
  }
  return s;
}

// Writes every row, defaults included, without validating. Floats widen to double exactly, so
// FromJson reads valid settings back unchanged.
nlohmann::json NavMeshBuildSettings::ToJson() const {
  nlohmann::json j = nlohmann::json::object();
  for (const FloatRow& r : FLOAT_ROWS) j[r.key] = this->*r.member;
  for (const IntRow& r : INT_ROWS) j[r.key] = this->*r.member;
  return j;
}

}  // namespace engine

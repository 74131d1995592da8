#pragma once
// TextAsset: the whole text of a data file, for data that is read as text and
// parsed by its user (language tables). Files "*.json" and "*.txt".
//
//   RegisterTextAssetType();  // once, at start-up (idempotent)
//   auto all = world.GetSystem<Resources>().LoadAll<TextAsset>("I18n");
//
// The text is the file's bytes as they stand (UTF-8 expected, not checked).
#include <string>

namespace engine {

struct TextAsset {
  std::string text;
};

// Registers TextAsset with Resources for ".json" then ".txt". Safe to call more than once.
void RegisterTextAssetType();

}  // namespace engine

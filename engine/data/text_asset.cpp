/*
 * Registers a loader that turns a .json or .txt file into a TextAsset, returning null with a
 * message when the file cannot be opened or read.
 */
#include "engine/data/text_asset.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/data/resources.h"

namespace engine {

void RegisterTextAssetType() {
  Resources::RegisterAssetType<TextAsset>(
      {".json", ".txt"}, [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<const TextAsset> {
        // Binary mode keeps line endings as stored, so the text matches the file byte for byte.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
          error = "cannot be opened";
          return nullptr;
        }
        auto asset = std::make_shared<TextAsset>();
        asset->text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
          error = "cannot be read";
          return nullptr;
        }
        return asset;
      });
}

}  // namespace engine

#pragma once
// Language data for a services launch: the game's own language folders, or
// tables written by the test.
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "services_fixture.h"

namespace services_test {

// Copies the game's language tables and flags into the launch's data root.
inline void CopyGameLanguages(const TempDir& data) {
  const fs::path source(DINOHERD_SOURCE_DATA_DIR);
  for (const char* folder : {"I18n", "I18nBase", "Sprites/I18n"}) {
    std::error_code ec;
    fs::create_directories((data.Path() / folder).parent_path(), ec);
    fs::copy(source / folder, data.Path() / folder, fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << folder << ": " << ec.message();
  }
}

// Writes a table: `folder` "I18n" or "I18nBase", `code` "FR".
inline void WriteTable(const TempDir& data, const std::string& folder, const std::string& code,
                       const std::map<std::string, std::string>& texts) {
  data.Write(folder + "/" + code + ".json", nlohmann::json(texts).dump(2));
}

// A launch whose first start sees `locale` as the process locale (LC_ALL).
struct LocaleLaunch {
  explicit LocaleLaunch(const char* locale, LaunchOptions options = {}) : env("LC_ALL", locale), launch(std::move(options)) {}
  EnvVar env;
  Launch launch;
};

}  // namespace services_test

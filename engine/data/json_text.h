#pragma once
// Parsing a data file's JSON without exceptions, with the position of the first
// fault in the message ("I18n/FR.json: line 3, column 14: syntax error ...").
//
// Every loader of outside text (templates, maps, scenes, configuration,
// languages, server answers, stored documents) goes through here, so each one
// refuses the same things the same way:
//   - syntax errors, and numbers that do not fit a double ("1e999");
//   - nesting deeper than MAX_JSON_DEPTH arrays and objects: our readers walk
//     trees recursively, and a hostile file 100000 levels deep would overflow
//     the stack in them (and in nlohmann's own copy and dump), so the text is
//     measured before it is parsed.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// Deeper than any of our data files needs (the game scene nests about 10).
inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// The parsed value, or nullopt with `error` set: `source` + ": line L, column C: "
// + the reason (without the source prefix when `source` is empty).
std::optional<nlohmann::json> ParseJsonText(const std::string& text, const std::string& source, std::string& error,
                                            std::size_t maxDepth = MAX_JSON_DEPTH);

// "/a/b~1c" from keys, for messages: escapes '~' and '/' in one token.
std::string JsonPointerToken(const std::string& key);

}  // namespace engine

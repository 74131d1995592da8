#pragma once
// Parsing data files' JSON without exceptions, with the position of a syntax
// error in the message ("I18n/FR.json: line 3, column 14: syntax error ...").
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The parsed value, or nullopt with `error` set: `source` + ": line L, column C: "
// + the reader's reason (without the source prefix when `source` is empty).
std::optional<nlohmann::json> ParseJsonText(const std::string& text, const std::string& source, std::string& error);

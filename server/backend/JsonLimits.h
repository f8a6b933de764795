#pragma once
// Client JSON is checked before it is parsed: a body nested deeper than the limit
// is refused without building anything from it.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace backend
{

/// Deepest nesting of arrays and objects in `text`, ignoring brackets inside
/// strings. Stops counting once `limit` is passed (returns limit + 1).
int JsonDepth(std::string_view text, int limit);

/// Parses `text` when its depth is at most `maxDepth`; otherwise, or when it is
/// not JSON, nullopt with `error` saying which.
std::optional<nlohmann::json> ParseLimited(std::string_view text, int maxDepth, std::string& error);

} // namespace backend

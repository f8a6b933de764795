/*
 * Bounds how deeply JSON text may nest before the parser sees it: one pass counts open brackets
 * while tracking string state, and the parser runs if the count is within the limit.
 */
#include "server/backend/JsonLimits.h"

namespace backend
{

int JsonDepth(std::string_view text, int limit)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text)
    {
        if (inString)
        {
            // The character after a backslash is skipped, so in "a\"[" the inner quote does not
            // end the string and the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return limit + 1;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    // Balance is left to the parser: "]" alone gives 0 here.
    return deepest;
}

std::optional<nlohmann::json> ParseLimited(std::string_view text, int maxDepth, std::string& error)
{
    if (JsonDepth(text, maxDepth) > maxDepth)
    {
        error = "JSON nested deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    // With exceptions turned off, bad input comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
    {
        error = "body is not valid JSON";
        return std::nullopt;
    }
    return j;
}

} // namespace backend

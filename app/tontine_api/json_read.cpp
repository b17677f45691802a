#include "json_read.h"

#include "failures.h"

#include <nlohmann/json.hpp>

namespace json_read {

namespace {

const Json& valueUnder(const Json& object, std::string_view key)
{
    if (!object.is_object())
        throw TypeFailure("expected a JSON object");
    const auto found = object.find(key);
    if (found == object.end())
        throw TypeFailure("missing key \"" + std::string(key) + "\"");
    return *found;
}

}

Json requireList(const Json& object, std::string_view key)
{
    const Json& value = valueUnder(object, key);
    if (!value.is_array())
        throw TypeFailure("\"" + std::string(key) + "\" is not a list");
    return value;
}

Json requireList(Json&& object, std::string_view key)
{
    // The answer is ours to take apart: its list is moved out, not copied (tens of thousands of
    // records for a manager).
    Json& value = const_cast<Json&>(valueUnder(object, key));
    if (!value.is_array())
        throw TypeFailure("\"" + std::string(key) + "\" is not a list");
    return std::move(value);
}

Json requireObject(const Json& object, std::string_view key)
{
    const Json& value = valueUnder(object, key);
    if (!value.is_object())
        throw TypeFailure("\"" + std::string(key) + "\" is not an object");
    return value;
}

namespace {

// Real answers nest a few levels. Copying or writing out a value recurses once per level, so text
// nested thousands deep would exhaust the stack: it is refused before it is parsed.
constexpr int maximumDepth = 512;

bool nestedTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}

Json parse(std::string_view text)
{
    // The JSON reader takes a NUL byte for the end of the text and ignores what follows it; a NUL is
    // never valid JSON (inside a text it must be escaped), so the whole text is refused instead.
    if (text.find('\0') != std::string_view::npos)
        throw FormatFailure("unreadable JSON: a NUL byte");
    if (nestedTooDeep(text))
        throw FormatFailure("unreadable JSON: nested more than " + std::to_string(maximumDepth) + " levels deep");
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // parse_error for bad syntax or UTF-8, out_of_range for numbers such as 1e400.
        throw FormatFailure(std::string("unreadable JSON: ") + error.what());
    }
}

}

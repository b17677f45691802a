#include "json_read.h"

#include "failures.h"

namespace json_read {

namespace {

Json valueUnder(const Json& object, std::string_view key)
{
    if (!object.is_object())
        throw TypeFailure("expected a JSON object");
    std::optional<Json> found = object.find(key);
    if (!found)
        throw TypeFailure("missing key \"" + std::string(key) + "\"");
    return std::move(*found);
}

}

Json requireList(const Json& object, std::string_view key)
{
    Json value = valueUnder(object, key);
    if (!value.is_array())
        throw TypeFailure("\"" + std::string(key) + "\" is not a list");
    return value;
}

Json requireObject(const Json& object, std::string_view key)
{
    Json value = valueUnder(object, key);
    if (!value.is_object())
        throw TypeFailure("\"" + std::string(key) + "\" is not an object");
    return value;
}

Json parse(std::string_view text)
{
    return Json::parse(text);
}

Json parse(std::string_view text, std::size_t capacity)
{
    return Json::parse(text, capacity);
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// From the opening quote of a text to just past its closing quote.
std::size_t pastString(std::string_view text, std::size_t at)
{
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return text.size();
}

// From the first character of a value to just past its last one.
std::size_t pastValue(std::string_view text, std::size_t at)
{
    if (text[at] == '"')
        return pastString(text, at);
    if (text[at] != '[' && text[at] != '{') {
        while (at < text.size() && !isSpace(text[at]) && text[at] != ',' && text[at] != ']' && text[at] != '}')
            ++at;
        return at;
    }
    std::size_t depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = pastString(text, at);
            continue;
        }
        if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && --depth == 0)
            return at + 1;
        ++at;
    }
    return text.size();
}

std::size_t pastSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

}

std::optional<std::string_view> memberText(std::string_view text, const Json& object, std::string_view key)
{
    // The member that `object` reads under `key` is the first whose key, unescaped, is `key`: its
    // position among the members picks the same member in the text, whatever escapes its key holds.
    const std::size_t count = object.size();
    std::size_t wanted = 0;
    for (const Json::Member& member : object.items()) {
        if (member.key == key)
            break;
        ++wanted;
    }
    if (wanted == count)
        return std::nullopt;

    // The text is valid JSON (it was read into `object`): members are walked by their punctuation
    // alone, and the last member's value ends where the object closes, so a list that comes last
    // is never walked.
    std::size_t at = pastSpace(text, 0);
    if (at >= text.size() || text[at] != '{')
        return std::nullopt;
    ++at;
    for (std::size_t member = 0;; ++member) {
        at = pastSpace(text, at);
        if (at >= text.size() || text[at] != '"')
            return std::nullopt;
        at = pastSpace(text, pastString(text, at));
        if (at >= text.size() || text[at] != ':')
            return std::nullopt;
        at = pastSpace(text, at + 1);
        if (at >= text.size())
            return std::nullopt;
        if (member == wanted) {
            std::size_t end;
            if (wanted + 1 == count) {
                end = text.find_last_of('}');
                while (end > at && isSpace(text[end - 1]))
                    --end;
            } else {
                end = pastValue(text, at);
            }
            if (end == std::string_view::npos || end <= at)
                return std::nullopt;
            return text.substr(at, end - at);
        }
        at = pastSpace(text, pastValue(text, at));
        if (at >= text.size() || text[at] != ',')
            return std::nullopt;
        ++at;
    }
}

}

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

namespace {

// Parses `text` (with room past its end, read in place) and tells whether it was read: a refusal is a
// no, not a failure.
std::optional<Json> tryParse(std::string& text)
{
    text.reserve(text.size() + 64);
    try {
        return parse(std::string_view(text), text.capacity());
    } catch (const FormatFailure&) {
        return std::nullopt;
    }
}

}

std::optional<std::string_view> checkedListText(std::string_view text, std::string_view key, std::size_t pieceBytes)
{
    // The list: the one member `key` of the top-level object, a list. The members before and after it
    // are walked by their punctuation; anything that does not look as expected is left to the whole
    // reading.
    std::size_t at = pastSpace(text, 0);
    if (at >= text.size() || text[at] != '{')
        return std::nullopt;
    std::optional<std::size_t> listAt;
    std::size_t listEnd = 0;
    at = pastSpace(text, at + 1);
    while (at < text.size() && text[at] != '}') {
        if (text[at] != '"')
            return std::nullopt;
        const std::size_t nameEnd = pastString(text, at);
        const std::string_view name = text.substr(at + 1, nameEnd - at - 2);
        if (nameEnd >= text.size() || name.find('\\') != std::string_view::npos)
            return std::nullopt;
        at = pastSpace(text, nameEnd);
        if (at >= text.size() || text[at] != ':')
            return std::nullopt;
        at = pastSpace(text, at + 1);
        if (at >= text.size())
            return std::nullopt;
        const bool isList = name == key;
        if (isList && (listAt || text[at] != '['))
            return std::nullopt;
        const std::size_t end = isList ? at : pastValue(text, at);
        if (isList) {
            listAt = at;
            // The elements, a piece at a time: each piece is read as a list in an object, as deep
            // as the list itself stands, and must hold at least one element. What lies between two
            // pieces is a comma and blanks; so the list is sound when every piece is.
            std::size_t next = pastSpace(text, at + 1);
            while (next < text.size() && text[next] != ']') {
                const std::size_t pieceAt = next;
                std::size_t pieceEnd = pieceAt;
                while (true) {
                    const std::size_t elementEnd = pastValue(text, next);
                    if (elementEnd == next)
                        return std::nullopt;
                    pieceEnd = elementEnd;
                    next = pastSpace(text, elementEnd);
                    if (next >= text.size() || (text[next] != ',' && text[next] != ']'))
                        return std::nullopt;
                    if (text[next] == ']')
                        break;
                    // A comma is followed by an element.
                    next = pastSpace(text, next + 1);
                    if (next >= text.size() || text[next] == ']')
                        return std::nullopt;
                    if (pieceEnd - pieceAt >= pieceBytes)
                        break;
                }
                std::string piece = "{\"\":[";
                piece.append(text.substr(pieceAt, pieceEnd - pieceAt));
                piece.append("]}");
                const std::optional<Json> read = tryParse(piece);
                if (!read || (*read)[""].size() == 0)
                    return std::nullopt;
            }
            if (next >= text.size())
                return std::nullopt;
            listEnd = next + 1;
            at = pastSpace(text, listEnd);
        } else {
            if (end == at)
                return std::nullopt;
            at = pastSpace(text, end);
        }
        if (at < text.size() && text[at] == ',')
            at = pastSpace(text, at + 1);
        else if (at >= text.size() || text[at] != '}')
            return std::nullopt;
    }
    if (!listAt)
        return std::nullopt;
    // The rest, with an empty list in the list's place: it must read as an object whose one member
    // `key` is that empty list, and with it the whole text is what the whole reading accepts.
    std::string rest(text.substr(0, *listAt));
    rest.append("[]");
    rest.append(text.substr(listEnd));
    const std::optional<Json> outer = tryParse(rest);
    if (!outer || !outer->is_object())
        return std::nullopt;
    int named = 0;
    for (const Json::Member& member : outer->items())
        named += member.key == key ? 1 : 0;
    const std::optional<Json> list = outer->find(key);
    if (named != 1 || !list || !list->is_array() || list->size() != 0)
        return std::nullopt;
    return text.substr(*listAt, listEnd - *listAt);
}

}

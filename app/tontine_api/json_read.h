#pragma once

#include "json.h"

#include <string_view>

// Checked reads of server answers: a missing key or a value of the wrong kind is a TypeFailure.
namespace json_read {

// The list under `key`; absent, null or not a list fails.
Json requireList(const Json& object, std::string_view key);
// The object under `key`; absent, null or not an object fails.
Json requireObject(const Json& object, std::string_view key);
// Parses stored or received text; invalid UTF-8 or JSON (a NUL byte included), or nesting deeper
// than 512 levels, is a FormatFailure.
Json parse(std::string_view text);
// The same, reading in place when `capacity` bytes may be read from text.data() (see Json::parse).
Json parse(std::string_view text, std::size_t capacity);

// The text of the member under `key` of `object`, exactly as it stands in `text`, from which
// `object` was parsed. Nothing when there is no such member.
std::optional<std::string_view> memberText(std::string_view text, const Json& object, std::string_view key);

// Checks a text that should be an object with a list under `key` as parse() and requireList() would,
// without holding the list's parsed form: the list is read about `pieceBytes` at a time, each piece
// let go before the next. Gives the list's text, as memberText() would, when the text is sound; gives
// nothing when the text is not read so (anything irregular, a refusal included): reading it whole then
// accepts or refuses it as ever.
std::optional<std::string_view> checkedListText(std::string_view text, std::string_view key,
                                                std::size_t pieceBytes = std::size_t(1) << 20);

}

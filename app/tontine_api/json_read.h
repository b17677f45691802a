#pragma once

#include "json.h"

#include <string_view>

// Checked reads of server answers: a missing key or a value of the wrong kind is a TypeFailure.
namespace json_read {

// The list under `key`; absent, null or not a list fails.
Json requireList(const Json& object, std::string_view key);
// The same, taken out of an answer no longer needed.
Json requireList(Json&& object, std::string_view key);
// The object under `key`; absent, null or not an object fails.
Json requireObject(const Json& object, std::string_view key);
// Parses stored or received text; invalid UTF-8 or JSON (a NUL byte included), or nesting deeper
// than 512 levels, is a FormatFailure.
Json parse(std::string_view text);

}

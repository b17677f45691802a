/*
 * Turns values of a Json answer into texts and lists, throwing a TypeFailure for a kind that does
 * not fit. Single values are looked up through one helper that makes an absent key and an explicit
 * null look the same, so each reader decides about fallbacks in one test.
 */
#include "client_values.h"

#include "tontine_api/failures.h"
#include "ui/text_format.h"

#include <nlohmann/json.hpp>

namespace client_values {

namespace {

// The value under `key`, or null when absent.
const Json& at(const Json& object, const char* key)
{
    // Static, because a reference to it is returned and must outlive the call.
    static const Json null;
    if (!object.is_object())
        throw TypeFailure("an element is not an object");
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

}

const Json& objects(const Json& list)
{
    // An empty list passes. The result is the caller's own list, not a copy, so it lives only as
    // long as that list.
    if (!list.is_array())
        throw TypeFailure("not a list");
    for (const Json& element : list)
        if (!element.is_object())
            throw TypeFailure("a list element is not an object");
    return list;
}

QString plainOr(const Json& object, const char* key, const QString& fallback)
{
    const Json& value = at(object, key);
    if (value.is_null())
        return fallback;
    if (value.is_structured())
        throw TypeFailure(std::string("no plain text for ") + key);
    return text_format::plainText(value);
}

QString stringOr(const Json& object, const char* key, const QString& fallback)
{
    const Json& value = at(object, key);
    if (value.is_null())
        return fallback;
    if (!value.is_string())
        throw TypeFailure(std::string(key) + " is not a text");
    return text_format::plainText(value);
}

QString amount(const Json& object, const char* key)
{
    // An absent key arrives here as null, with no fallback.
    return text_format::amountText(at(object, key));
}

QString amountOrZero(const Json& object, const char* key)
{
    const Json& value = at(object, key);
    return value.is_null() ? text_format::amountText(0.0) : text_format::amountText(value);
}

Json listOrEmpty(const Json& object, const char* key)
{
    const Json& value = at(object, key);
    if (value.is_null())
        return Json::array();
    if (!value.is_array())
        throw TypeFailure(std::string(key) + " is not a list");
    // Returned by value, so this copies the list.
    return value;
}

}

/*
 * Reads typed values out of parsed JSON, in two families that differ in their first step. The
 * strict readers look the key up through strictAt, which throws when the holder is not an object;
 * the try readers use at and turn an unfit value into an empty optional. Each then tests the
 * value's kind and leaves the wording to text_format.
 */
#include "answer_values.h"

#include "tontine_api/failures.h"
#include "values/text_format.h"

#include <cmath>

namespace answer_values {

namespace {

// The value under `key` of what must be an object; null when absent.
Json strictAt(const Json& object, std::string_view key)
{
    if (!object.is_object())
        throw TypeFailure("an element is not an object");
    return object[key];
}

}

Json at(const Json& object, std::string_view key)
{
    return object[key];
}

// Hands back its own argument, so the result must not outlive the list passed in. An empty list
// passes.
const Json& requireObjects(const Json& list)
{
    if (!list.is_array())
        throw TypeFailure("not a list");
    for (const Json element : list)
        if (!element.is_object())
            throw TypeFailure("a list element is not an object");
    return list;
}

Json listOrEmpty(const Json& object, std::string_view key)
{
    const Json value = strictAt(object, key);
    if (value.is_null())
        return Json::emptyList();
    if (!value.is_array())
        throw TypeFailure(std::string(key) + " is not a list");
    return value;
}

QString plainOr(const Json& object, std::string_view key, const QString& fallback)
{
    const Json value = strictAt(object, key);
    if (value.is_null())
        return fallback;
    // Refused here because plainText would write a list or an object out as JSON.
    if (value.is_structured())
        throw TypeFailure("no plain text for " + std::string(key));
    return text_format::plainText(value);
}

QString stringOr(const Json& object, std::string_view key, const QString& fallback)
{
    const Json value = strictAt(object, key);
    if (value.is_null())
        return fallback;
    // Unlike plainOr, a number stops here: 5 throws instead of becoming "5".
    if (!value.is_string())
        throw TypeFailure(std::string(key) + " is not a text");
    return text_format::plainText(value);
}

QString requireAmount(const Json& object, std::string_view key)
{
    return text_format::amountText(strictAt(object, key));
}

QString amountOr(const Json& object, std::string_view key, double fallback)
{
    const Json value = strictAt(object, key);
    // Only null takes the fallback; a text such as "12" still throws inside amountText.
    return value.is_null() ? text_format::amountText(fallback) : text_format::amountText(value);
}

std::optional<QString> tryAmount(const Json& object, std::string_view key)
{
    const Json value = at(object, key);
    if (!value.is_number())
        return std::nullopt;
    return text_format::amountText(value);
}

QString amountOrZero(const Json& object, std::string_view key)
{
    return tryAmount(object, key).value_or(text_format::amountText(0.0));
}

std::optional<double> tryNumber(const Json& object, std::string_view key)
{
    const Json value = at(object, key);
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::optional<QString> tryText(const Json& object, std::string_view key)
{
    const Json value = at(object, key);
    if (value.is_null())
        return std::nullopt;
    return text_format::plainText(value);
}

std::optional<qint64> tryId(const Json& record)
{
    const Json id = at(record, "id");
    if (id.is_number_integer())
        return id.get<qint64>();
    if (id.is_number_float()) {
        const double value = id.get<double>();
        // 7.0 gives 7 and 7.5 gives nothing. Below this bound a double holds each whole number
        // exactly, and the cast stays within qint64.
        if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9.0e15)
            return qint64(value);
    }
    return std::nullopt;
}

qint64 requireId(const std::optional<qint64>& id)
{
    // Tests presence, not value, so an id of 0 passes.
    if (!id)
        throw TypeFailure("a record has no whole-number \"id\"");
    return *id;
}

qint64 requireId(const Json& record)
{
    return requireId(tryId(record));
}

}

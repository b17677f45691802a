#include "record_values.h"

#include "tontine_api/failures.h"
#include "ui/text_format.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace record_values {

namespace {

const Json& valueAt(const Json& object, const char* key)
{
    static const Json absent;
    if (!object.is_object())
        return absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

}

bool ownsCard(const Json& client, const Json& card)
{
    const Json& id = valueAt(client, "id");
    if (id.is_null())
        return false;
    const Json& owner = valueAt(card, "client_id");
    if (!owner.is_null() && owner == id)
        return true;
    const Json& members = valueAt(card, "group_member_ids");
    if (!members.is_array())
        return false;
    for (const Json& member : members)
        if (member == id)
            return true;
    return false;
}

double numberOr(const Json& object, const char* key)
{
    const Json& value = valueAt(object, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

QString amountOr(const Json& object, const char* key)
{
    const Json& value = valueAt(object, key);
    return value.is_number() ? text_format::amountText(value) : text_format::amountText(0.0);
}

std::optional<qint64> maybeId(const Json& record)
{
    const Json& id = valueAt(record, "id");
    if (id.is_number_integer())
        return id.get<qint64>();
    if (id.is_number_float()) {
        const double value = id.get<double>();
        if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 9.0e15)
            return qint64(value);
    }
    return std::nullopt;
}

qint64 required(const std::optional<qint64>& id)
{
    if (!id)
        throw TypeFailure("a record has no whole-number \"id\"");
    return *id;
}

qint64 idOf(const Json& record)
{
    return required(maybeId(record));
}

QString fullName(const Json& client)
{
    return text_format::textOr(client, "first_name", QString()) + u' '
        + text_format::textOr(client, "last_name", QString());
}

}

#pragma once

#include "tontine_api/json.h"

#include <QString>

#include <optional>

// Reading the server's client, card and loan records on the manager's pages.
namespace record_values {

// Whether the card record belongs to the client record: its "client_id" is the client's "id", or
// its "group_member_ids" lists it. JSON equality: 5 equals 5.0, the text "5" never equals 5. A
// client without an id owns nothing.
bool ownsCard(const Json& client, const Json& card);

// The number under `key` as an amount text (" FCFA"); 0 when absent or not a number.
QString amountOr(const Json& object, const char* key);

// The number under `key`, or 0 when absent or not a number.
double numberOr(const Json& object, const char* key);

// The record's "id" as an integer; a missing id or one that is not a whole number is a TypeFailure.
qint64 idOf(const Json& record);
// The same, without the failure.
std::optional<qint64> maybeId(const Json& record);
// The id, or a TypeFailure when there was none.
qint64 required(const std::optional<qint64>& id);

// "first_name", a blank, "last_name"; an absent part is empty.
QString fullName(const Json& client);

}

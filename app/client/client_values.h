#pragma once

#include "tontine_api/json.h"

#include <QString>

// Strict reads of the client's answers. A value of a kind that a screen cannot show is a TypeFailure,
// so the screen shows its error text rather than a half-built page.
namespace client_values {

// The list itself when every element is an object; otherwise a TypeFailure.
const Json& objects(const Json& list);

// A text, an integer or a real (or true/false) as plain text; `fallback` when absent or null.
// An object or a list is a TypeFailure.
QString plainOr(const Json& object, const char* key, const QString& fallback = QString());

// A text; `fallback` when absent or null; any other kind is a TypeFailure.
QString stringOr(const Json& object, const char* key, const QString& fallback = QString());

// A number as amount text; must be present and a number.
QString amount(const Json& object, const char* key);
// The same, but an absent or null value reads as 0.
QString amountOrZero(const Json& object, const char* key);

// The list under `key`, empty when absent or null; any other kind is a TypeFailure.
Json listOrEmpty(const Json& object, const char* key);

}

#pragma once

#include "tontine_api/json.h"
#include "tontine_api/json_read.h"

#include <QString>

#include <optional>
#include <string_view>

// Reading values out of the server's answers, for every screen. One naming rule says what a bad
// value does:
//   requireX(...)       the X; a TypeFailure when it is absent, null or of another kind;
//   xOr(..., fallback)  the X; the fallback when absent or null; a TypeFailure for another kind;
//   tryX(...)           the X, or an empty optional for anything else; never fails.
// The strict forms let a screen show its error text rather than a half-built page; the manager's
// record tiles read with tryX, so a record missing a field still shows.
namespace answer_values {

// The value under `key`; null when absent or when `object` is not an object.
Json at(const Json& object, std::string_view key);

// The list or object under `key` (the request core's own checks).
using json_read::requireList;
using json_read::requireObject;

// The list itself when every element is an object.
const Json& requireObjects(const Json& list);
// The list under `key`; empty when absent or null.
Json listOrEmpty(const Json& object, std::string_view key);

// A text, an integer or a real (or true/false) as plain text; a list or an object fails.
QString plainOr(const Json& object, std::string_view key, const QString& fallback = QString());
// A text only.
QString stringOr(const Json& object, std::string_view key, const QString& fallback = QString());

// A number as amount text ("N FCFA").
QString requireAmount(const Json& object, std::string_view key);
QString amountOr(const Json& object, std::string_view key, double fallback);
std::optional<QString> tryAmount(const Json& object, std::string_view key);
// The amount text, or "0 FCFA" for anything that is not a number; never fails (a record's tile
// shows what it can).
QString amountOrZero(const Json& object, std::string_view key);
std::optional<double> tryNumber(const Json& object, std::string_view key);

// Any value but null as plain text, lists and objects as their JSON text.
std::optional<QString> tryText(const Json& object, std::string_view key);

// The record's "id" as an integer: an integer, or a real with no fractional part.
std::optional<qint64> tryId(const Json& record);
qint64 requireId(const Json& record);
// The id that tryId found earlier, or a TypeFailure when there was none.
qint64 requireId(const std::optional<qint64>& id);

}

/*
 * Builds display names from JSON records: the manager's is checked strictly, while client names go
 * through tryText, so a number there becomes text.
 */
#include "display_name.h"

#include "tontine_api/failures.h"
#include "values/answer_values.h"

namespace display_name {

QString forManager(const Json& admin)
{
    const Json username = admin["username"];
    if (username.is_null())
        return QStringLiteral("Responsable");
    if (!username.is_string())
        throw TypeFailure("\"username\" is not a text");
    return QString::fromStdString(username.get<std::string>());
}

QString forClient(const Json& client)
{
    const QString first = answer_values::tryText(client, "first_name").value_or(QString());
    const QString last = answer_values::tryText(client, "last_name").value_or(QString());
    // Trimming removes the joining blank when one part is missing: an empty first name and "B"
    // give "B".
    return (first + u' ' + last).trimmed();
}

QString fullName(const Json& client)
{
    // With both parts absent the result is a single blank, not an empty text.
    return answer_values::tryText(client, "first_name").value_or(QString()) + u' '
           + answer_values::tryText(client, "last_name").value_or(QString());
}

}

#include "display_name.h"

#include "tontine_api/failures.h"
#include "ui/text_format.h"

#include <nlohmann/json.hpp>

namespace display_name {

QString forManager(const Json& admin)
{
    const auto username = admin.find("username");
    if (username == admin.end() || username->is_null())
        return QStringLiteral("Responsable");
    if (!username->is_string())
        throw TypeFailure("\"username\" is not a text");
    return QString::fromStdString(username->get<std::string>());
}

QString forClient(const Json& client)
{
    const QString first = text_format::textOr(client, "first_name", QString());
    const QString last = text_format::textOr(client, "last_name", QString());
    return (first + u' ' + last).trimmed();
}

}

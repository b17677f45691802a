#pragma once

#include "tontine_api/json.h"

#include <QString>

// The name under which a signed-in user is greeted, built once from the sign-in answer.
namespace display_name {

// "username", or "Responsable" when it is absent or null; any other non-text value is a TypeFailure.
QString forManager(const Json& admin);
// First and last name joined by one blank, trimmed; absent or null parts are empty.
QString forClient(const Json& client);
// A client record's name as the manager's pages title it: "first_name", a blank, "last_name", not
// trimmed; an absent part is empty.
QString fullName(const Json& client);

}

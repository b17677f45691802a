#pragma once

#include "shell/role_tabs.h"

#include <QUrl>

#include <functional>

// Each role's tabs for the home shell: the client's own space and the manager's space.
namespace app_tabs {

// `openFile` opens a saved receipt (false when it could not); none: receipts are not opened.
RoleTabTables tables(std::function<bool(const QUrl&)> openFile);

}

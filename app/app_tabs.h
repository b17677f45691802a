#pragma once

#include "shell/role_tabs.h"

// Each role's tabs for the home shell: the client's own space and the manager's space.
namespace app_tabs {

RoleTabTables tables();

}

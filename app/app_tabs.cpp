#include "app_tabs.h"

#include "client/client_tabs.h"
#include "manager/manager_tabs.h"

namespace app_tabs {

RoleTabTables tables()
{
    return {{client_tabs::destinations(), &client_tabs::make}, {manager_tabs::destinations(), &manager_tabs::make}};
}

}

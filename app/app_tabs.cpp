#include "app_tabs.h"

#include "client/client_tabs.h"
#include "manager/manager_tabs.h"
#include "shell/role_tabs.h"

namespace app_tabs {

void install()
{
    role_tabs::install({client_tabs::destinations(), &client_tabs::make},
                       {manager_tabs::destinations(), &manager_tabs::make});
}

}

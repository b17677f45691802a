#include "role_tabs.h"

namespace role_tabs {

namespace {

RoleTabs& table(bool isAdmin)
{
    static RoleTabs client;
    static RoleTabs manager;
    return isAdmin ? manager : client;
}

}

void install(RoleTabs client, RoleTabs manager)
{
    table(false) = std::move(client);
    table(true) = std::move(manager);
}

const RoleTabs& of(bool isAdmin)
{
    return table(isAdmin);
}

}

#include "manager_tabs.h"

#include "admin_dashboard_page.h"
#include "admin_management_page.h"
#include "profile_page.h"
#include "shell/tab_pages.h"

namespace manager_tabs {

TabPage* make(TontineApi& api, const QString& displayName, int index, QWidget* parent)
{
    if (index == 0)
        return new AdminDashboardPage(api, parent);
    if (index == 1)
        return new AdminManagementPage(api, parent);
    if (index == 2)
        return new ProfilePage(api, displayName, parent);
    return tab_pages::placeholder(tab_pages::destinations(true).value(index).label, parent);
}

}

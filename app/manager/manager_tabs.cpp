#include "manager_tabs.h"

#include "manager/dashboard/admin_dashboard_page.h"
#include "manager/management/admin_management_page.h"
#include "manager/profile/profile_page.h"
#include "manager/receipt_desk/receipt_offer.h"

namespace manager_tabs {

QList<NavigationBar::Destination> destinations()
{
    return {{QStringLiteral("Tableau de bord"), QStringLiteral("dashboard")},
            {QStringLiteral("Gestion"), QStringLiteral("manage_accounts")},
            {QStringLiteral("Profil"), QStringLiteral("person")}};
}

TabPage* make(TontineApi& api, const ReceiptDesk& desk, int index, QWidget* parent)
{
    switch (index) {
    case 1: return new AdminManagementPage(api, desk, parent);
    case 2: return new ProfilePage(api, desk.managerName, parent);
    default: return new AdminDashboardPage(api, parent);
    }
}

}

/*
 * Describes the client's four tabs for the navigation bar and builds the page behind each. The two
 * functions are tied by position alone: moving an entry in one means moving its case in the other.
 */
#include "client_tabs.h"

#include "client_profile_page.h"
#include "dashboard_page.h"
#include "groups_page.h"
#include "operations_page.h"

namespace client_tabs {

QList<NavigationBar::Destination> destinations()
{
    return {{QStringLiteral("Accueil"), QStringLiteral("home")},
            {QStringLiteral("Groupes"), QStringLiteral("groups")},
            {QStringLiteral("Opérations"), QStringLiteral("payments")},
            {QStringLiteral("Profil"), QStringLiteral("person")}};
}

TabPage* make(TontineApi& api, const QString& displayName, int index, QWidget* parent)
{
    switch (index) {
    case 1: return new GroupsPage(api, parent);
    case 2: return new OperationsPage(api, parent);
    case 3: return new ClientProfilePage(api, displayName, parent);
    // Index 0 lands here, as does any index outside 1 to 3.
    default: return new DashboardPage(api, displayName, parent);
    }
}

}

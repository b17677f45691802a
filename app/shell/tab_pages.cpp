#include "tab_pages.h"

#include "ui/theme.h"

#include <QLabel>

namespace tab_pages {

QList<NavigationBar::Destination> destinations(bool isAdmin)
{
    if (isAdmin)
        return {{QStringLiteral("Tableau de bord"), QStringLiteral("dashboard")},
                {QStringLiteral("Gestion"), QStringLiteral("manage_accounts")},
                {QStringLiteral("Profil"), QStringLiteral("person")}};
    return {{QStringLiteral("Accueil"), QStringLiteral("home")},
            {QStringLiteral("Groupes"), QStringLiteral("groups")},
            {QStringLiteral("Opérations"), QStringLiteral("payments")},
            {QStringLiteral("Profil"), QStringLiteral("person")}};
}

QWidget* make(TontineApi&, bool isAdmin, const QString&, int index, QWidget* parent)
{
    // Until each tab's page lands, the tab shows its label.
    auto* placeholder = new QLabel(destinations(isAdmin).value(index).label, parent);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setFont(theme::font(14, QFont::Bold));
    return placeholder;
}

}

#include "tab_pages.h"

#include "client/client_tabs.h"
#include "manager/manager_tabs.h"
#include "ui/tab_page.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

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

TabPage* make(TontineApi& api, bool isAdmin, const QString& displayName, int index, QWidget* parent)
{
    return isAdmin ? manager_tabs::make(api, displayName, index, parent)
                   : client_tabs::make(api, displayName, index, parent);
}

TabPage* placeholder(const QString& label, QWidget* parent)
{
    auto* page = new TabPage(parent);
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(label, page);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(theme::font(14, QFont::Bold));
    layout->addWidget(text);
    return page;
}

}

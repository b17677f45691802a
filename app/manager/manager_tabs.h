#pragma once

#include "ui/navigation_bar.h"

class QString;
class QWidget;
class TabPage;
class TontineApi;

// The pages of a manager's three tabs: 0 "Tableau de bord", 1 "Gestion", 2 "Profil".
namespace manager_tabs {

QList<NavigationBar::Destination> destinations();

TabPage* make(TontineApi& api, const QString& displayName, int index, QWidget* parent);

}

#pragma once

#include "ui/navigation_bar.h"

class QString;
class QWidget;
class TabPage;
class TontineApi;

// The pages of a client's four tabs: 0 "Accueil", 1 "Groupes", 2 "Opérations", 3 "Profil".
namespace client_tabs {

QList<NavigationBar::Destination> destinations();

TabPage* make(TontineApi& api, const QString& displayName, int index, QWidget* parent);

}

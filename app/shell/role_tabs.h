#pragma once

#include "ui/navigation_bar.h"

#include <functional>

class QWidget;
class TabPage;
class TontineApi;

// A role's tabs in order and the page each one shows. The shell does not know the two spaces: the
// app module, which links them, installs both tables before the first sign-in.
struct RoleTabs {
    using Make = std::function<TabPage*(TontineApi& api, const QString& displayName, int index, QWidget* parent)>;

    QList<NavigationBar::Destination> destinations;
    Make make;
};

namespace role_tabs {

void install(RoleTabs client, RoleTabs manager);
const RoleTabs& of(bool isAdmin);

}

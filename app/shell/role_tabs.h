#pragma once

#include "ui/navigation_bar.h"

#include <functional>

class QWidget;
class TabPage;
class TontineApi;

// A role's tabs in order and the page each one shows.
struct RoleTabs {
    using Make = std::function<TabPage*(TontineApi& api, const QString& displayName, int index, QWidget* parent)>;

    QList<NavigationBar::Destination> destinations;
    Make make;
    // The role's journal of money writes, opened over the window; none for a client.
    std::function<QWidget*(TontineApi& api)> journal;
};

// Both roles' tabs. The shell does not know the two spaces: the app module, which links them, makes
// the tables, and the root hands them to the login screen, which hands them to the home shell.
struct RoleTabTables {
    RoleTabs client;
    RoleTabs manager;

    const RoleTabs& of(bool isAdmin) const { return isAdmin ? manager : client; }
};

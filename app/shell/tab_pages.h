#pragma once

#include "ui/navigation_bar.h"

class QWidget;
class TabPage;
class TontineApi;

// The tabs of each role, in order, and the page each one shows.
namespace tab_pages {

QList<NavigationBar::Destination> destinations(bool isAdmin);
TabPage* make(TontineApi& api, bool isAdmin, const QString& displayName, int index, QWidget* parent);

// A page that shows only its label, for a tab whose page is not there yet.
TabPage* placeholder(const QString& label, QWidget* parent);

}

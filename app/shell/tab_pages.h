#pragma once

#include "ui/navigation_bar.h"

class QWidget;
class TontineApi;

// The tabs of each role, in order, and the page each one shows.
namespace tab_pages {

QList<NavigationBar::Destination> destinations(bool isAdmin);
QWidget* make(TontineApi& api, bool isAdmin, const QString& displayName, int index, QWidget* parent);

}

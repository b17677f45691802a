#pragma once

#include "ui/navigation_bar.h"

class QWidget;
class TabPage;
class TontineApi;
struct ReceiptDesk;

// The pages of a manager's three tabs: 0 "Tableau de bord", 1 "Gestion", 2 "Profil".
namespace manager_tabs {

QList<NavigationBar::Destination> destinations();

// `desk` names the signed-in manager (on the pages and their receipts) and opens saved receipts.
TabPage* make(TontineApi& api, const ReceiptDesk& desk, int index, QWidget* parent);

}

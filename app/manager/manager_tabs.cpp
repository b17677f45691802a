#include "manager_tabs.h"

#include "shell/tab_pages.h"

namespace manager_tabs {

TabPage* make(TontineApi&, const QString&, int index, QWidget* parent)
{
    return tab_pages::placeholder(tab_pages::destinations(true).value(index).label, parent);
}

}

#include "client_tabs.h"

#include "shell/tab_pages.h"

namespace client_tabs {

TabPage* make(TontineApi&, const QString&, int index, QWidget* parent)
{
    return tab_pages::placeholder(tab_pages::destinations(false).value(index).label, parent);
}

}

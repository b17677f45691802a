#include "manager_tabs.h"

#include "profile_page.h"
#include "shell/tab_pages.h"

namespace manager_tabs {

TabPage* make(TontineApi& api, const QString& displayName, int index, QWidget* parent)
{
    if (index == 2)
        return new ProfilePage(api, displayName, parent);
    return tab_pages::placeholder(tab_pages::destinations(true).value(index).label, parent);
}

}

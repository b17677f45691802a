#include "shell_screens.h"

#include "shell/login_page.h"
#include "shell/tontine_home_page.h"

namespace shell_screens {

QWidget* login(TontineApi& api, const RoleTabTables& tabs)
{
    return new LoginPage(api, tabs);
}

QWidget* home(TontineApi& api, const RoleTabTables& tabs, bool isAdmin, const QString& displayName)
{
    return new TontineHomePage(api, tabs, isAdmin, displayName);
}

}

#include "shell_screens.h"

#include "shell/login_page.h"
#include "shell/tontine_home_page.h"

namespace shell_screens {

QWidget* login(TontineApi& api)
{
    return new LoginPage(api);
}

QWidget* home(TontineApi& api, bool isAdmin, const QString& displayName)
{
    return new TontineHomePage(api, isAdmin, displayName);
}

}

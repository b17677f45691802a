#include "tontine_home_page.h"

#include "platform/components.h"
#include "platform/url_launcher.h"
#include "shell/role_tabs.h"
#include "shell/shell_screens.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/detached.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tab_page.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

TontineHomePage::TontineHomePage(TontineApi& api, bool isAdmin, QString displayName, QWidget* parent)
    : QWidget(parent), isAdmin(isAdmin), displayName(std::move(displayName)), api(api)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar = new AppBar(
        QStringLiteral("SAVO-VODARIZ · ") + (isAdmin ? QStringLiteral("Responsable") : QStringLiteral("Client")), this);
    web = bar->addAction(QStringLiteral("public"), QStringLiteral("Ouvrir le site Web"));
    leave = bar->addAction(QStringLiteral("logout"), QStringLiteral("Déconnexion"));
    layout->addWidget(bar);

    body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body, 1);

    tabs = new NavigationBar(role_tabs::of(isAdmin).destinations, this);
    layout->addWidget(tabs);

    connect(web, &QToolButton::clicked, this, [this] { runDetached(openWebSession()); });
    connect(leave, &QToolButton::clicked, this, [this] { runDetached(signOut()); });
    connect(tabs, &NavigationBar::destinationSelected, this, &TontineHomePage::selectTab);
    selectTab(0);
}

void TontineHomePage::selectTab(int index)
{
    tabs->select(index);
    // Choosing the tab on show keeps its page and what it holds (filters, loaded list): the page only
    // redraws, which may ask the server again.
    if (page && index == selectedIndex) {
        page->redraw();
        return;
    }
    selectedIndex = index;
    // The page of the tab left behind goes with everything it held; the new one loads afresh.
    if (page) {
        body->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    page = role_tabs::of(isAdmin).make(api, displayName, index, this);
    body->addWidget(page);
}

QCoro::Task<> TontineHomePage::openWebSession()
{
    QPointer<TontineHomePage> self(this);
    try {
        const QUrl address = co_await api.webSessionUri();
        const bool opened = components::urlLauncher().launch(address);
        if (!opened && self)
            snack_bar::show(this, QStringLiteral("Impossible d’ouvrir le site Web."));
    } catch (const TontineApiException& refused) {
        if (self)
            snack_bar::show(this, refused.message);
    }
    // Any other failure goes on to the general report.
}

QCoro::Task<> TontineHomePage::signOut()
{
    // Nothing is caught: a failed sign-out leaves the shell and the session as they were.
    QPointer<TontineHomePage> self(this);
    co_await api.logout();
    if (!self)
        co_return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->replaceAll(shell_screens::login(api));
}

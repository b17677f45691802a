#include "tontine_home_page.h"

#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "platform/components.h"
#include "platform/url_launcher.h"
#include "shell/offline_mark.h"
#include "shell/role_tabs.h"
#include "shell/shell_screens.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/badge.h"
#include "ui/detached.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/screen_keys.h"
#include "ui/snack_bar.h"
#include "ui/tab_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TontineHomePage::TontineHomePage(TontineApi& api, const RoleTabTables& tables, bool isAdmin, QString displayName,
                                 QWidget* parent)
    : QWidget(parent), isAdmin(isAdmin), displayName(std::move(displayName)), api(api), roleTabs(tables)
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar = new AppBar(
        QStringLiteral("SAVO-VODARIZ · ") + (isAdmin ? QStringLiteral("Responsable") : QStringLiteral("Client")), this);
    web = bar->addAction(QStringLiteral("public"), QStringLiteral("Ouvrir le site Web"));
    // Sign-out stays the last action of the bar, after the journal's.
    if (isAdmin && roleTabs.manager.journal) {
        // The journal of this workstation's money writes, with the count of those to check.
        journal = bar->addAction(QStringLiteral("receipt_long"), QStringLiteral("Journal"));
        waiting = new Badge(QString(), theme::font(7.5, QFont::Bold), 18, theme::onPrimary, theme::error, journal);
        waiting->setAttribute(Qt::WA_TransparentForMouseEvents);
        waiting->move(journal->sizeHint().width() - 20, 2);
        JournalDesk& desk = JournalDesk::of(api);
        // Signing in names the manager in the journal's entries and reads back what waits.
        desk.signIn(this->displayName);
        connect(&desk, &JournalDesk::waitingChanged, this, &TontineHomePage::showWaiting);
        showWaiting(desk.journal().waitingCount());
        connect(journal, &QToolButton::clicked, this, &TontineHomePage::openJournal);
    }
    leave = bar->addAction(QStringLiteral("logout"), QStringLiteral("Déconnexion"));
    // Beside the actions, after the title that takes the rest of the bar.
    offline = new OfflineMark(api.httpClient(), bar);
    if (auto* row = qobject_cast<QBoxLayout*>(bar->QWidget::layout()))
        row->insertWidget(1, offline);
    layout->addWidget(bar);

    body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body, 1);

    tabs = new NavigationBar(roleTabs.of(isAdmin).destinations, this);
    layout->addWidget(tabs);

    connect(web, &QToolButton::clicked, this, [this] { runDetached(openWebSession()); });
    connect(leave, &QToolButton::clicked, this, [this] { runDetached(signOut()); });
    connect(tabs, &NavigationBar::destinationSelected, this, &TontineHomePage::selectTab);
    selectTab(0);
    // While the manager's dashboard shows, the connections that the management tab's four reads at
    // once will need open (its read under way is one of them): once the tab is chosen, none waits
    // for its own connection. They expire as any idle connection does, and carry nothing until then.
    if (isAdmin)
        QTimer::singleShot(0, this, [this] { this->api.openAhead(managementReads); });

    // Ctrl+1, Ctrl+2... choose the tabs in order; F5 asks the page on show to load again.
    for (int index = 0; index < tabs->count() && index < 9; ++index)
        screen_keys::bind(this, Qt::ControlModifier | Qt::Key(Qt::Key_1 + index), [this, index] { selectTab(index); });
    screen_keys::bind(this, Qt::Key_F5, [this] {
        if (page)
            page->reload();
    });
    // Ctrl+J opens the journal from every screen of the window, those pushed over the shell too; the
    // shortcut goes with the shell.
    if (journal)
        QTimer::singleShot(0, this, [this] {
            auto* key = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_J), window(), [this] { openJournal(); });
            key->setContext(Qt::WindowShortcut);
            connect(this, &QObject::destroyed, key, &QObject::deleteLater);
        });
}

void TontineHomePage::showWaiting(int count)
{
    if (!waiting)
        return;
    waiting->setText(count > 99 ? QStringLiteral("99+") : QString::number(count));
    waiting->setVisible(count > 0);
    // The button says what its badge shows, to the pointer and to a screen reader alike.
    const QString name = count > 0 ? QStringLiteral("Journal, ") + QString::number(count) + QStringLiteral(" à vérifier")
                                   : QStringLiteral("Journal");
    journal->setToolTip(name);
    journal->setAccessibleName(name);
}

void TontineHomePage::openJournal()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator || !roleTabs.manager.journal)
        return;
    // Not under a dialog that holds the keys, and not twice over itself.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
        if (qobject_cast<Overlay*>(widget))
            return;
    if (navigator->top() && navigator->top()->inherits("JournalPage"))
        return;
    navigator->push(roleTabs.manager.journal(api));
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
    page = roleTabs.of(isAdmin).make(api, displayName, index, this);
    body->addWidget(page);
}

bool TontineHomePage::focusNextPrevChild(bool next)
{
    // Tab goes as the window reads: the title bar's actions, the page, then the tabs. A page and the
    // content it loads are made after the tabs, so the order is set here rather than by creation.
    QList<QWidget*> top, middle, bottom;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (!isAncestorOf(widget) || !widget->isVisibleTo(this) || !widget->isEnabled()
            || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
            continue;
        (bar->isAncestorOf(widget) ? top : tabs->isAncestorOf(widget) ? bottom : middle).append(widget);
    }
    const QList<QWidget*> chain = top + middle + bottom;
    const int current = int(chain.indexOf(QApplication::focusWidget()));
    if (chain.isEmpty() || current < 0)
        return QWidget::focusNextPrevChild(next);
    const int target = int((current + (next ? 1 : -1) + chain.size()) % chain.size());
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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
        navigator->replaceAll(shell_screens::login(api, roleTabs));
}

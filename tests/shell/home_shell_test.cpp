/*
 * Drives the signed-in shell through clicks and direct calls, and checks what is on screen, what
 * the peer received and what the launcher was asked to open. Each test builds its own
 * ShellFixture, queues the answers for a path, then acts; an answer must be queued before the
 * action that asks for it. Pages can be destroyed later than the click that dismisses them, and
 * answers come through the event loop, so the tests wait with the QTRY macros before they check
 * the state. Failures are read as short texts such as "format" or "connection".
 */
#include "outcome.h"
#include "scripted_peer.h"
#include "shell/login_page.h"
#include "shell/offline_mark.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/detached.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tab_page.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <deque>
#include <map>

// A signed-in shell alone in its navigation history, against a scripted peer and a fake launcher.
// The peer answers by path, so whatever the tab pages ask for does not take the shell's answers.
struct ShellFixture {
    // Members are built from top to bottom and destroyed in reverse: the api is made from the
    // peer, and the navigator goes before the api that its page refers to. Keep this order when
    // adding members.
    ScriptedPeer peer;
    std::unique_ptr<TontineApi> api = apiFor(peer);
    FakeUrlLauncher& launcher = installFakeLauncher();
    Navigator navigator;
    // Turns null when the page is destroyed, so tests can wait for the shell to go without
    // touching a dead object.
    QPointer<TontineHomePage> home;
    PathRoutes routes;

    explicit ShellFixture(bool isAdmin = false, const QString& displayName = QStringLiteral("Awa Diallo"))
    {
        // The fallback is set before the page is made, so requests the page sends while it opens
        // already find their handler.
        peer.setFallback(routes.handler());
        navigator.resize(1280, 720);
        home = new TontineHomePage(*api, roleTabs(), isAdmin, displayName);
        navigator.push(home);
        navigator.show();
    }
    // Signs in through the api so that the session holds a cookie.
    void answer(const char* path, const ScriptedPeer::Answer& next) { routes.queued[path].push_back(next); }
    QList<RecordedRequest> requestsTo(const QByteArray& path) const { return peer.requestsTo(path); }
    // Gives the session the cookie sid=abc123 by a real login exchange. The sign-out tests look
    // for that value in the requests that follow, so the cookie here and the text they search for
    // must stay the same.
    void holdSession()
    {
        answer("/api/tontine/login",
               ScriptedPeer::json(200, R"({"client":{"first_name":"Awa"}})", {"set-cookie: sid=abc123; HttpOnly"}));
        finish(api->loginWithCode(QStringLiteral("CL-0001")));
        QVERIFY(api->currentSessionCookie().has_value());
    }
    void selectTab(int index) { QTest::mouseClick(home->navigationBar()->button(index), Qt::LeftButton); }
    QString snack() { return snack_bar::current(&navigator); }
};

const char* const webLinkPath = "/api/tontine/mobile/web-link";

class HomeShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void titleAndTabsByRole_data();
    void titleAndTabsByRole();
    void tabLeftAndReenteredIsANewPage();
    void tabChosenAgainKeepsItsPage();
    void signOutOpensAFreshLoginAlone();
    void failedSignOutKeepsShellAndSession_data();
    void failedSignOutKeepsShellAndSession();
    void webLink_data();
    void webLink();
    void webLinkFailuresOfOtherKindsShowNothing_data();
    void webLinkFailuresOfOtherKindsShowNothing();
    void webLinkAnsweredAfterShellClosed();
    void iconButtonsAreNamedByTheirTooltips_data();
    void iconButtonsAreNamedByTheirTooltips();
    void offlineMarkFollowsTheLastAttempt_data();
    void offlineMarkFollowsTheLastAttempt();
    void offlineMarkWaitsForRequestsUnderWay();
    void messageLeavesTheTabsClickable();
};

// clang-format off
void HomeShellTest::titleAndTabsByRole_data()
{
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");
    const QStringList manager{"Tableau de bord", "Gestion", "Profil"};
    const QStringList client{"Accueil", "Groupes", "Opérations", "Profil"};
    QTest::newRow("manager") << true << "awa" << "SAVO-VODARIZ · Responsable" << manager;
    // The name equals the other role's title on purpose: the title and the tabs must follow
    // isAdmin and not the displayed name. The client row below does the reverse.
    QTest::newRow("manager named Client") << true << "Client" << "SAVO-VODARIZ · Responsable" << manager;
    QTest::newRow("client") << false << "Awa Diallo" << "SAVO-VODARIZ · Client" << client;
    QTest::newRow("client named Responsable") << false << "Responsable" << "SAVO-VODARIZ · Client" << client;
}
// clang-format on

void HomeShellTest::titleAndTabsByRole()
{
    QFETCH(bool, isAdmin);
    QFETCH(QString, displayName);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    ShellFixture f(isAdmin, displayName);
    QCOMPARE(f.home->appBar()->title(), title);
    NavigationBar* tabs = f.home->navigationBar();
    QStringList shown;
    for (int index = 0; index < tabs->count(); ++index) {
        QVERIFY(tabs->button(index)->isVisible());
        shown << tabs->button(index)->text();
    }
    // Compares the whole list, so an extra tab, a missing one or a changed order fails, not just a
    // wrong label.
    QCOMPARE(shown, labels);
    // The first tab is selected at start and its page is on screen.
    QCOMPARE(tabs->selected(), 0);
    QVERIFY(tabs->button(0)->isChecked());
    QVERIFY(f.home->currentPage() && f.home->currentPage()->isVisible());
    QVERIFY(f.home->webButton()->isEnabled());
    QVERIFY(f.home->signOutButton()->isEnabled());
}

void HomeShellTest::tabLeftAndReenteredIsANewPage()
{
    ShellFixture f;
    // The fixture is a client by default, so index 2 is "Opérations".
    f.selectTab(2);
    QCOMPARE(f.home->navigationBar()->selected(), 2);
    QVERIFY(f.home->navigationBar()->button(2)->isChecked());
    QVERIFY(!f.home->navigationBar()->button(0)->isChecked());
    // Watches the page without owning it: the shell decides when it goes, and the pointer turns
    // null at that moment.
    QPointer<QWidget> operations = f.home->currentPage();
    QVERIFY(operations);
    QTRY_VERIFY(operations->isVisible());

    f.selectTab(0);
    QCOMPARE(f.home->navigationBar()->selected(), 0);
    QVERIFY(f.home->currentPage() != operations.data());
    // Only the selected page exists: the page left behind goes with everything it held.
    QVERIFY(!operations || !operations->isVisible());
    // The page may be deleted later by the event loop, so its end is waited for. Just after the
    // click it is enough that it is no longer visible.
    QTRY_VERIFY(operations.isNull());

    f.selectTab(2);
    QPointer<QWidget> again = f.home->currentPage();
    QVERIFY(again);
    QTRY_VERIFY(again->isVisible());
    QCOMPARE(f.home->navigationBar()->selected(), 2);
}

void HomeShellTest::tabChosenAgainKeepsItsPage()
{
    ShellFixture f;
    f.selectTab(2);
    QPointer<QWidget> operations = f.home->currentPage();
    QTRY_VERIFY(operations->isVisible());
    // A new tap on the tab on show keeps the page with what it holds (its filters, its list).
    f.selectTab(2);
    f.selectTab(2);
    QCoreApplication::processEvents();
    // processEvents() alone can leave deferred deletions pending. Delivering them here means that
    // a page replaced by mistake would be gone by now, and the checks below would see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(operations);
    QCOMPARE(f.home->currentPage(), operations.data());
    QVERIFY(operations->isVisible());
    QCOMPARE(f.home->navigationBar()->selected(), 2);
    QVERIFY(f.home->navigationBar()->button(2)->isChecked());
}

void HomeShellTest::signOutOpensAFreshLoginAlone()
{
    ShellFixture f;
    f.holdSession();
    // Signing out from a tab other than the first shows that the action does not depend on the tab
    // on show.
    f.selectTab(1);
    f.answer("/api/tontine/logout", ScriptedPeer::json(200, R"({"ok":true})"));
    QTest::mouseClick(f.home->signOutButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<LoginPage*>(f.navigator.top()));
    // The login screen is the only screen: going back cannot return to the shell.
    QCOMPARE(f.navigator.depth(), 1);
    QTRY_VERIFY(f.home.isNull());
    const auto logouts = f.requestsTo("/api/tontine/logout");
    QCOMPARE(logouts.size(), 1);
    QCOMPARE(logouts[0].method, QByteArray("POST"));
    // The request must still carry the cookie: the session is cleared after the service has
    // answered, not before the request is sent.
    QVERIFY(logouts[0].header("cookie").contains("sid=abc123"));
    QVERIFY(!f.api->currentSessionCookie().has_value());
    QVERIFY(f.navigator.top()->isVisible());
    // Popping the single remaining page must leave it in place, so the login page is still on top
    // afterwards.
    f.navigator.pop();
    QVERIFY(qobject_cast<LoginPage*>(f.navigator.top()));
}

void HomeShellTest::failedSignOutKeepsShellAndSession_data()
{
    QTest::addColumn<int>("failure");
    // The numbers select the branch of the switch in the test below, so the two must change
    // together.
    QTest::newRow("error status") << 0;
    QTest::newRow("connection closed") << 1;
    QTest::newRow("malformed answer") << 2;
}

void HomeShellTest::failedSignOutKeepsShellAndSession()
{
    QFETCH(int, failure);
    ShellFixture f;
    f.holdSession();
    f.selectTab(2);
    QWidget* page = f.home->currentPage();
    const char* logout = "/api/tontine/logout";
    QString expected;
    switch (failure) {
    case 0:
        f.answer(logout, ScriptedPeer::json(500, R"({"error":"Erreur serveur"})"));
        expected = QStringLiteral("api:Erreur serveur");
        break;
    // No expected text is set here: depending on how the closed connection is noticed, the outcome
    // is "connection" or "protocol", and both are accepted below.
    case 1: f.answer(logout, ScriptedPeer::closeAfterRequest()); break;
    case 2:
        // A status of 200 is not enough to sign out: a body that is not JSON counts as a failure,
        // and the session must survive it.
        f.answer(logout, ScriptedPeer::json(200, "<html>"));
        expected = QStringLiteral("format");
        break;
    }
    // The shell catches nothing: the failure goes on to the general report of uncaught errors.
    const QString ended = outcomeOf(f.home->signOut());
    if (failure == 1)
        QVERIFY2(ended == u"connection" || ended == u"protocol", qPrintable(ended));
    else
        QCOMPARE(ended, expected);
    // Exactly one request: a failed sign-out is not sent again by itself. The count reaches two
    // after the click further down.
    QCOMPARE(f.requestsTo(logout).size(), 1);
    // Lets queued work run first, so that a late page change or message would be seen by the
    // checks that follow.
    QCoreApplication::processEvents();
    QCOMPARE(f.navigator.top(), f.home.data());
    QCOMPARE(f.navigator.depth(), 1);
    // The same page object must still be on show, not a new one for the same tab.
    QCOMPARE(f.home->currentPage(), page);
    QCOMPARE(f.home->navigationBar()->selected(), 2);
    QVERIFY(f.api->currentSessionCookie().has_value());
    QCOMPARE(f.snack(), QString());

    // The user may try again, with the old cookie.
    f.answer(logout, ScriptedPeer::json(200, "{}"));
    QTest::mouseClick(f.home->signOutButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<LoginPage*>(f.navigator.top()));
    QCOMPARE(f.requestsTo(logout).size(), 2);
    QVERIFY(f.requestsTo(logout)[1].header("cookie").contains("sid=abc123"));
}

// clang-format off
void HomeShellTest::webLink_data()
{
    // Holds the raw bytes of the answer, which the test wraps again with ScriptedPeer::raw().
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("launcherOpens");
    QTest::addColumn<QString>("launched");
    QTest::addColumn<QString>("snack");
    const QString noLink = QStringLiteral("Lien Web indisponible.");
    const QString site = QStringLiteral("https://savo.example/web/session?token=abc");
    // A missing, an empty and a null address have the same result: the message, and no call to the
    // launcher.
    QTest::newRow("no url") << ScriptedPeer::json(200, "{}").bytes << true << "" << noLink;
    QTest::newRow("empty url") << ScriptedPeer::json(200, R"({"url":""})").bytes << true << "" << noLink;
    QTest::newRow("null url") << ScriptedPeer::json(200, R"({"url":null})").bytes << true << "" << noLink;
    QTest::newRow("opened") << ScriptedPeer::json(200, R"({"url":"https://savo.example/web/session?token=abc"})").bytes
                            << true << site << "";
    // The launcher is asked and says no, so the address is expected among the opened ones although
    // the user gets a message.
    QTest::newRow("launcher fails") << ScriptedPeer::json(200, R"({"url":"https://savo.example/web/session?token=abc"})").bytes
                                    << false << site << "Impossible d’ouvrir le site Web.";
    // Here the text shown is the one in the service's error answer, not a fixed text of the shell.
    QTest::newRow("server refuses") << ScriptedPeer::json(401, R"({"error":"Session expirée."})").bytes << true << ""
                                    << "Session expirée.";
}
// clang-format on

void HomeShellTest::webLink()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, launcherOpens);
    QFETCH(QString, launched);
    QFETCH(QString, snack);
    ShellFixture f;
    f.launcher.answer = launcherOpens;
    f.answer(webLinkPath, ScriptedPeer::raw(answer));
    QTest::mouseClick(f.home->webButton(), Qt::LeftButton);
    QTRY_COMPARE(f.requestsTo(webLinkPath).size(), 1);
    QCOMPARE(f.requestsTo(webLinkPath)[0].method, QByteArray("POST"));
    // Waits for the last effect of the row: the message when one is due, otherwise the launch.
    // Waiting for a launch in the "no url" row would run into the timeout.
    if (!snack.isEmpty())
        QTRY_COMPARE(f.snack(), snack);
    else
        QTRY_COMPARE(f.launcher.opened.size(), 1);
    if (launched.isEmpty()) {
        QVERIFY(f.launcher.opened.isEmpty());
    } else {
        QCOMPARE(f.launcher.opened.size(), 1);
        QCOMPARE(f.launcher.opened[0], QUrl(launched));
    }
    // Checked again for the rows without a message: after a successful launch the snack bar must
    // still be empty.
    QCOMPARE(f.snack(), snack);
    QCOMPARE(f.navigator.top(), f.home.data());
}

void HomeShellTest::webLinkFailuresOfOtherKindsShowNothing_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("launcherThrows");
    QTest::addColumn<QString>("outcome");
    // A link that is not a web address is never handed to the launcher.
    QTest::newRow("not a web address") << ScriptedPeer::json(200, R"({"url":"file:///etc/passwd"})").bytes << false
                                       << "format";
    QTest::newRow("url not a text") << ScriptedPeer::json(200, R"({"url":7})").bytes << false << "type";
    QTest::newRow("not JSON") << ScriptedPeer::json(200, "<html/>").bytes << false << "format";
    // Empty bytes stand for a connection closed without an answer; the test turns them into
    // closeAfterRequest().
    QTest::newRow("connection closed") << QByteArray() << false << "connection";
    QTest::newRow("launcher broken") << ScriptedPeer::json(200, R"({"url":"https://savo.example/w"})").bytes << true
                                     << "other";
}

void HomeShellTest::webLinkFailuresOfOtherKindsShowNothing()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, launcherThrows);
    QFETCH(QString, outcome);
    ShellFixture f;
    f.launcher.throws = launcherThrows;
    f.answer(webLinkPath, answer.isEmpty() ? ScriptedPeer::closeAfterRequest() : ScriptedPeer::raw(answer));
    // The failure leaves the action for the general report of uncaught errors.
    const QString ended = outcomeOf(f.home->openWebSession());
    if (outcome == u"connection")
        QVERIFY(ended == u"connection" || ended == u"protocol");
    else
        QCOMPARE(ended, outcome);
    QCOMPARE(f.snack(), QString());
    // A launcher that throws has still been given the address, hence one entry. In the other rows
    // the failure comes before the launcher is reached.
    QCOMPARE(f.launcher.opened.size(), launcherThrows ? 1 : 0);
    QCOMPARE(f.navigator.top(), f.home.data());
}

void HomeShellTest::webLinkAnsweredAfterShellClosed()
{
    ShellFixture f;
    // A refusing launcher makes a message due, so the empty snack bar at the end shows that it was
    // held back because the shell was gone.
    f.launcher.answer = false;
    f.answer(webLinkPath, ScriptedPeer::hold());
    QTest::mouseClick(f.home->webButton(), Qt::LeftButton);
    // The request must have reached the peer before the shell is replaced; otherwise the page
    // could go before anything is under way.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    auto* other = new QWidget;
    f.navigator.replaceAll(other);
    QTRY_VERIFY(f.home.isNull());
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"url":"https://savo.example/w"})"));
    // The action outlives its page: the link is still handed to the launcher after the shell has
    // been destroyed.
    QTRY_COMPARE(f.launcher.opened.size(), 1);
    // Gives a message that came late the chance to appear before its absence is checked.
    QCoreApplication::processEvents();
    QCOMPARE(f.snack(), QString());
    QCOMPARE(f.navigator.top(), other);
}

void HomeShellTest::iconButtonsAreNamedByTheirTooltips_data()
{
    QTest::addColumn<bool>("isAdmin");
    QTest::newRow("manager") << true;
    QTest::newRow("client") << false;
}

void HomeShellTest::iconButtonsAreNamedByTheirTooltips()
{
    QFETCH(bool, isAdmin);
    ShellFixture f(isAdmin);
    int iconOnly = 0;
    // The search goes through all descendants, so icon buttons of the first tab's page are held to
    // the rule as well as those of the bar. Hidden buttons and buttons with a text are passed
    // over.
    const auto buttons = f.home->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (!button->isVisible() || !button->text().isEmpty())
            continue;
        ++iconOnly;
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(button->accessibleName(), button->toolTip());
    }
    // The web and sign-out buttons make at least two. Without this bound the loop could check
    // nothing and still pass.
    QVERIFY(iconOnly >= 2);
    QCOMPARE(f.home->webButton()->toolTip(), QStringLiteral("Ouvrir le site Web"));
    QCOMPARE(f.home->signOutButton()->toolTip(), QStringLiteral("Déconnexion"));
    // Text buttons of the navigation bar are named by their label.
    for (int index = 0; index < f.home->navigationBar()->count(); ++index)
        QCOMPARE(f.home->navigationBar()->button(index)->accessibleName(), f.home->navigationBar()->label(index));
}

// The shell once its first tab has loaded: no request of its own is under way.
void waitForTheFirstPage(const ShellFixture& f)
{
    auto* view = f.home->currentPage()->findChild<AsyncView*>();
    QVERIFY(view);
    // Waiting matters because the mark follows the last request: one from the tab itself, ending
    // during the test, could change the mark in place of the request under test.
    QTRY_VERIFY(!view->isLoading());
}

// Runs a request to its end, and the work queued behind it.
void endRequest(QCoro::Task<> request)
{
    // The outcome is dropped because some callers expect the request to fail; outcomeOf() gives
    // the failure as a text instead of letting it escape into the test.
    outcomeOf(std::move(request));
    QCoreApplication::sendPostedEvents();
}

// clang-format off
void HomeShellTest::offlineMarkFollowsTheLastAttempt_data()
{
    QTest::addColumn<ScriptedPeer::Answer>("answer");
    QTest::addColumn<bool>("offline");
    QTest::newRow("closed before any answer") << ScriptedPeer::closeAfterRequest() << true;
    QTest::newRow("server error") << ScriptedPeer::json(500, R"({"error":"Erreur serveur"})") << false;
    // Promises 90 bytes and sends 5, then ends. The request fails, but the status line did arrive,
    // so the service was reached and the mark stays off.
    QTest::newRow("answer cut midway") << ScriptedPeer::raw("HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"ok\"") << false;
    QTest::newRow("not JSON") << ScriptedPeer::json(200, "<html/>") << false;
}
// clang-format on

// The title bar says "Hors connexion" while the last request met no answer at all; any answer of
// the service, an error one included, clears it.
void HomeShellTest::offlineMarkFollowsTheLastAttempt()
{
    QFETCH(ScriptedPeer::Answer, answer);
    QFETCH(bool, offline);
    ShellFixture f;
    waitForTheFirstPage(f);
    OfflineMark* mark = f.home->offlineMark();
    QVERIFY(mark && !mark->isVisible());
    f.answer("/api/tontine/logout", answer);
    endRequest(f.api->logout());
    QTRY_COMPARE(mark->isOffline(), offline);
    QCOMPARE(mark->isVisible(), offline);
    // Reads as "if offline, then the mark is inside the app bar"; for the other rows nothing is
    // asked of its place.
    QVERIFY(!offline || f.home->appBar()->isAncestorOf(mark));
    // A good answer must clear the mark after the offline row and leave it off after the others.
    f.answer("/api/tontine/logout", ScriptedPeer::json(200, "{}"));
    endRequest(f.api->logout());
    QVERIFY(!mark->isOffline());
    QVERIFY(!mark->isVisible());
}

// Requests that end together decide by the last one: a failure while another request is still on
// its way waits for it (a read sent again on a new connection, say).
void HomeShellTest::offlineMarkWaitsForRequestsUnderWay()
{
    ShellFixture f;
    waitForTheFirstPage(f);
    OfflineMark* mark = f.home->offlineMark();
    QString signIn;
    bool signInSent = false;
    f.answer("/api/tontine/login", ScriptedPeer::hold());
    // Started without waiting, so the sign-in stays under way while the test goes on. signIn stays
    // empty until the outcome is known, which the wait further down uses.
    runDetached(recordOutcome(f.api->loginWithCode(QStringLiteral("CL-0001")), signIn, signInSent));
    // Makes sure the sign-in is really on its way before the second request fails; otherwise that
    // failure would be the last one and would decide the mark.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    f.answer("/api/tontine/logout", ScriptedPeer::closeAfterRequest());
    endRequest(f.api->logout());
    // The sign-out met no answer, yet the mark stays off because the held sign-in could still get
    // one.
    QVERIFY(!mark->isOffline());
    // The one under way then meets no answer either: now the link is down.
    f.peer.releaseHeld(ScriptedPeer::closeAfterRequest());
    QTRY_VERIFY(!signIn.isEmpty());
    QTRY_VERIFY(mark->isOffline());
    QVERIFY(mark->isVisible());
}

// A message of the shell sits above its tabs: "Gestion" takes the click where it shows.
void HomeShellTest::messageLeavesTheTabsClickable()
{
    ShellFixture f(true);
    // The launcher's refusal is the means to get a message on screen.
    f.launcher.answer = false;
    f.answer(webLinkPath, ScriptedPeer::json(200, R"({"url":"https://tontine.example.com/session"})"));
    QTest::mouseClick(f.home->webButton(), Qt::LeftButton);
    QTRY_COMPARE(f.snack(), QStringLiteral("Impossible d’ouvrir le site Web."));
    auto* bar = f.navigator.findChild<QLabel*>(QStringLiteral("snackBar"));
    QVERIFY(bar);
    NavigationBar* tabs = f.home->navigationBar();
    // The tabs' top edge is mapped into the navigator's coordinates, so both values are measured
    // from the same origin. The message must end strictly above it.
    QVERIFY(bar->geometry().bottom() < tabs->mapTo(&f.navigator, QPoint(0, 0)).y());
    QToolButton* management = tabs->button(1);
    const QPoint middle = management->mapTo(&f.navigator, management->rect().center());
    // childAt() gives the widget actually on top at that point. If the message covered the tab, it
    // would be found here instead of the button.
    QWidget* hit = f.navigator.childAt(middle);
    QVERIFY(hit == management || management->isAncestorOf(hit));
    // The click goes to the widget found, at the same point in its own coordinates, as a real
    // pointer would. Clicking the button directly, as selectTab() does, would work even under a
    // message.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&f.navigator, middle));
    QCOMPARE(tabs->selected(), 1);
}

QTEST_MAIN(HomeShellTest)
#include "home_shell_test.moc"

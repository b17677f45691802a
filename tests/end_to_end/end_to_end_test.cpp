/*
 * Drives the sign-in and home screens with simulated clicks and keystrokes, and checks what the
 * widgets and the API object then report. Each test starts its own service, API object and
 * navigator, so no session carries over between runs. Sign-in and sign-out finish through the
 * event loop, so the tests poll for the resulting page or error before they look further.
 */
#include "reference_service.h"
#include "shell/login_page.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/busy_button.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/segmented_switch.h"
#include "ui/tab_page.h"
#include "ui/text_field.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// Signs in through the login screen's widgets against the real service, moves between tabs and
// signs out.
class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void signInSwitchTabsSignOut_data();
    void signInSwitchTabsSignOut();
    void refusedSignInShowsServerMessage();
};

// clang-format off
void EndToEndTest::signInSwitchTabsSignOut_data()
{
    QTest::addColumn<bool>("manager");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("title");
    // The spaces around the identifier are typed as they stand, so this row passes only if sign-in
    // tolerates them.
    QTest::newRow("client") << false << " CL-0001 " << "SAVO-VODARIZ · Client";
    QTest::newRow("manager") << true << "admin" << "SAVO-VODARIZ · Responsable";
}
// clang-format on

void EndToEndTest::signInSwitchTabsSignOut()
{
    QFETCH(bool, manager);
    QFETCH(QString, identifier);
    QFETCH(QString, title);
    ReferenceService service;
    QVERIFY(service.isRunning());
    auto api = apiFor(service.baseUrl());
    // Declared after the service and the API, so it is destroyed before them: the login page holds
    // a reference to the API.
    Navigator navigator;
    navigator.resize(1280, 720);
    auto* login = new LoginPage(*api, roleTabs());
    navigator.push(login);
    navigator.show();

    // Segment 1 is the manager role; the client row relies on the switch's initial choice.
    if (manager)
        QTest::mouseClick(login->roleSwitch()->segment(1), Qt::LeftButton);
    QTest::keyClicks(login->identifierField()->edit(), identifier);
    QTest::keyClicks(login->passwordField()->edit(), QStringLiteral("demo1234"));
    QTest::mouseClick(login->signInButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TontineHomePage*>(navigator.top()), 15000);
    auto* home = qobject_cast<TontineHomePage*>(navigator.top());
    QCOMPARE(home->appBar()->title(), title);
    QVERIFY(api->currentSessionCookie().has_value());
    QVERIFY(!home->displayName.isEmpty());

    // A QPointer turns null if the tab change deletes the page, so the comparison below never
    // reads a dangling pointer.
    const QPointer<QWidget> first = home->currentPage();
    QTest::mouseClick(home->navigationBar()->button(1), Qt::LeftButton);
    QVERIFY(home->currentPage() != first.data());

    QTest::mouseClick(home->signOutButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginPage*>(navigator.top()), 15000);
    // A depth of 1 means that the home page is not left underneath the login page.
    QCOMPARE(navigator.depth(), 1);
    QVERIFY(!api->currentSessionCookie().has_value());
}

void EndToEndTest::refusedSignInShowsServerMessage()
{
    ReferenceService service;
    QVERIFY(service.isRunning());
    auto api = apiFor(service.baseUrl());
    Navigator navigator;
    auto* login = new LoginPage(*api, roleTabs());
    navigator.push(login);
    navigator.show();
    QTest::mouseClick(login->roleSwitch()->segment(1), Qt::LeftButton);
    QTest::keyClicks(login->identifierField()->edit(), QStringLiteral("admin"));
    QTest::keyClicks(login->passwordField()->edit(), QStringLiteral("wrong"));
    QTest::mouseClick(login->signInButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!login->isBusy() && !login->errorText().isEmpty(), 15000);
    // This is the text for an unreachable server, so a failed connection cannot pass as a refusal.
    QVERIFY(login->errorText() != QStringLiteral("Connexion au serveur impossible."));
    QCOMPARE(navigator.top(), login);
}

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"

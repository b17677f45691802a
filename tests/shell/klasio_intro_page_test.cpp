/*
 * Reaches the Klasio page as a user does, by typing and clicking on the login page, with a
 * scripted peer standing in for the server and a fake launcher for the browser. The fixture builds
 * that state afresh in each test, so the tests look only at what follows: what the launcher
 * recorded, what the snack bar shows and which page the navigator has on top. The back test
 * compares the login page with what the fixture typed, so the two must change together.
 */
#include "scripted_peer.h"
#include "shell/klasio_intro_page.h"
#include "shell/login_page.h"
#include "test_fixtures.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/segmented_switch.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The login screen with a manager's sign-in typed, and the Klasio page opened from it.
struct KlasioFixture {
    // The order of the members matters: api is built from peer and login from *api. Members are
    // destroyed in reverse, so both outlive the navigator showing the pages.
    ScriptedPeer peer;
    std::unique_ptr<TontineApi> api = apiFor(peer);
    FakeUrlLauncher& launcher = installFakeLauncher();
    Navigator navigator;
    // A QPointer turns null when its page is deleted, which is how the back test sees that the
    // Klasio page is gone.
    QPointer<LoginPage> login = new LoginPage(*api, roleTabs());
    QPointer<KlasioIntroPage> page;

    KlasioFixture()
    {
        navigator.resize(1280, 720);
        navigator.push(login);
        navigator.show();
        // Segment 1 is the manager's role. It is chosen before typing because the password field
        // is hidden for segment 0.
        QTest::mouseClick(login->roleSwitch()->segment(1), Qt::LeftButton);
        QTest::keyClicks(login->identifierField()->edit(), QStringLiteral("awa@savo.test"));
        QTest::keyClicks(login->passwordField()->edit(), QStringLiteral("s3cret"));
        QTest::mouseClick(login->klasioButton(), Qt::LeftButton);
        // Null when the click left another kind of page on top.
        page = qobject_cast<KlasioIntroPage*>(navigator.top());
    }
    QString snack() { return snack_bar::current(&navigator); }
};

class KlasioIntroPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void opensTheSiteOnEachPress();
    void failingLauncherShowsAMessage();
    void brokenLauncherShowsNothing();
    void backReturnsToTheLoginAsItWas_data();
    void backReturnsToTheLoginAsItWas();
};

void KlasioIntroPageTest::opensTheSiteOnEachPress()
{
    KlasioFixture f;
    QVERIFY(f.page);
    QVERIFY(f.page->isVisible());
    QCOMPARE(f.navigator.depth(), 2);
    QCOMPARE(f.page->findChild<AppBar*>()->title(), QStringLiteral("Klasio"));
    QCOMPARE(f.page->openButton()->text(), QStringLiteral("Accéder à Klasio"));
    // After press n the launcher must hold n addresses (1, then 2, then 3), so a press that opens
    // twice or not at all fails at once.
    for (int press = 1; press <= 3; ++press) {
        QTest::mouseClick(f.page->openButton(), Qt::LeftButton);
        QCOMPARE(f.launcher.opened.size(), press);
        QVERIFY(f.page->openButton()->isEnabled());
    }
    for (const QUrl& opened : f.launcher.opened)
        QCOMPARE(opened, QUrl(QStringLiteral(SAVO_VODARIZ_KLASIO_URL)));
    QCOMPARE(f.snack(), QString());
    // Neither the server nor the session is touched (the login screen under it opened a connection
    // ahead, which carries nothing).
    QVERIFY(f.peer.requests.isEmpty());
}

void KlasioIntroPageTest::failingLauncherShowsAMessage()
{
    KlasioFixture f;
    f.launcher.answer = false;
    QTest::mouseClick(f.page->openButton(), Qt::LeftButton);
    QTRY_COMPARE(f.snack(), QStringLiteral("Impossible d’ouvrir Klasio."));
    QCOMPARE(f.launcher.opened.size(), 1);
    QCOMPARE(f.navigator.top(), f.page.data());
    // Still usable: a second press tries again.
    QTest::mouseClick(f.page->openButton(), Qt::LeftButton);
    QCOMPARE(f.launcher.opened.size(), 2);
}

void KlasioIntroPageTest::brokenLauncherShowsNothing()
{
    KlasioFixture f;
    f.launcher.throws = true;
    QTest::mouseClick(f.page->openButton(), Qt::LeftButton);
    QCOMPARE(f.launcher.opened.size(), 1);
    // Runs the events already posted, so that a message shown late would still be caught by the
    // next check.
    QCoreApplication::processEvents();
    QCOMPARE(f.snack(), QString());
    QCOMPARE(f.navigator.top(), f.page.data());
}

void KlasioIntroPageTest::backReturnsToTheLoginAsItWas_data()
{
    QTest::addColumn<bool>("titleBarBack");
    // Both rows expect the same end state; the flag only chooses which button is clicked.
    QTest::newRow("Retour à ZIVU Veverud") << false;
    QTest::newRow("title bar back arrow") << true;
}

void KlasioIntroPageTest::backReturnsToTheLoginAsItWas()
{
    QFETCH(bool, titleBarBack);
    KlasioFixture f;
    QCOMPARE(f.page->backButton()->text(), QStringLiteral("Retour à ZIVU Veverud"));
    QAbstractButton* back = f.page->backButton();
    if (titleBarBack)
        back = f.page->findChild<AppBar*>()->findChild<QToolButton*>();
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(f.navigator.top(), f.login.data());
    QCOMPARE(f.navigator.depth(), 1);
    // The page may outlive the click that removed it, so this runs the event loop until the
    // QPointer clears.
    QTRY_VERIFY(f.page.isNull());
    QVERIFY(f.login->isVisible());
    QCOMPARE(f.login->roleSwitch()->selected(), 1);
    QCOMPARE(f.login->identifierField()->text(), QStringLiteral("awa@savo.test"));
    QCOMPARE(f.login->passwordField()->edit()->text(), QStringLiteral("s3cret"));
    QVERIFY(f.login->passwordField()->isVisible());
    QCOMPARE(f.launcher.opened.size(), 0);
}

QTEST_MAIN(KlasioIntroPageTest)
#include "klasio_intro_page_test.moc"

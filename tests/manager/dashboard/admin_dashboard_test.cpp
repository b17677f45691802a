/*
 * Drives an AdminDashboardPage inside a Navigator window and checks the tiles it shows, the
 * requests it sends and the error text it falls back on. A test first queues answers on the
 * scripted peer or puts a copy in the memory store, then calls open(), because the load starts as
 * the page is pushed. Results are read back from the labels in the page's content, so the
 * comparison is with the text on the widgets. Loads end asynchronously, so tests wait for the
 * loading state or the expected text before they compare.
 */
#include "manager/dashboard/admin_dashboard_page.h"
#include "scripted_peer.h"
#include "test_fixtures.h"
#include "ui/async_view.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QTest>

namespace {

const QByteArray dashboardPath = "/api/tontine/admin/dashboard";
// The same text is expected for a refused, an unreadable and an unreachable dashboard, so the
// failing rows need not carry one.
const QString errorText = QStringLiteral("Impossible de charger les indicateurs.");

}

// A dashboard page in a window, against a scripted peer or an address where nothing listens.
struct DashboardFixture {
    // The order of these members matters: api is built from peer and store, so both come before
    // it. Destruction runs backwards, so the navigator and its page go before the api the page
    // refers to.
    ScriptedPeer peer;
    MemoryStore store;
    std::unique_ptr<TontineApi> api;
    Navigator navigator;
    // Becomes null when the page is destroyed, which closedWhileLoading() waits for.
    QPointer<AdminDashboardPage> page;

    // An empty address selects the scripted peer; any other is used as it stands, and the peer
    // then takes no part.
    explicit DashboardFixture(const QString& baseUrl = QString())
        : api(baseUrl.isEmpty() ? apiFor(peer, &store) : apiFor(baseUrl, &store))
    {
        navigator.resize(900, 700);
        navigator.show();
    }
    void open()
    {
        page = new AdminDashboardPage(*api);
        navigator.push(page);
    }
    // The tiles' labels and counts, top to bottom, once the load has ended.
    QStringList shown() const
    {
        QStringList tiles;
        // There is no content before a load succeeds or after one fails. The empty list returned
        // then is what the failing rows expect.
        QWidget* content = page->view()->content();
        if (!content)
            return tiles;
        const auto labels = content->findChildren<QLabel*>(QStringLiteral("tileLabel"));
        const auto counts = content->findChildren<QLabel*>(QStringLiteral("tileCount"));
        // A label is paired with the count at the same index. The loop stops at the shorter list,
        // so a tile without its count shortens the result and fails the comparison.
        for (int i = 0; i < labels.size() && i < counts.size(); ++i)
            tiles << labels[i]->text() + "=" + counts[i]->text();
        return tiles;
    }
    // Call it after a load that succeeded, since it looks inside the content. A hidden heading
    // gives an empty string, as does a missing one.
    QString heading() const
    {
        QWidget* content = page->view()->content();
        for (QLabel* label : content->findChildren<QLabel*>())
            if (label->text() == "Vue responsable" && label->isVisible())
                return label->text();
        return QString();
    }
};

class AdminDashboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void answers_data();
    void answers();
    void offline_data();
    void offline();
    void tabChosenAgainReloadsAndKeepsTheCounts();
    void closedWhileLoading();
};

// clang-format off
void AdminDashboardTest::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("tiles");
    QTest::newRow("all four")
        << QByteArray(R"({"clients_count":12,"cards_count":30,"operations_count":7,"groups_count":3})") << 200
        << QStringList{"Clients=12", "Cartes=30", "Opérations=7", "Groupes=3"};
    QTest::newRow("order of keys does not matter")
        << QByteArray(R"({"groups_count":3,"operations_count":7,"cards_count":30,"clients_count":10000})") << 200
        << QStringList{"Clients=10000", "Cartes=30", "Opérations=7", "Groupes=3"};
    // An absent count reads as 0 and does not fail the load.
    QTest::newRow("groups absent") << QByteArray(R"({"clients_count":1,"cards_count":2,"operations_count":3})")
                                   << 200 << QStringList{"Clients=1", "Cartes=2", "Opérations=3", "Groupes=0"};
    QTest::newRow("null and absent") << QByteArray(R"({"clients_count":null,"cards_count":0})") << 200
                                     << QStringList{"Clients=0", "Cartes=0", "Opérations=0", "Groupes=0"};
    QTest::newRow("empty object") << QByteArray("{}") << 200
                                  << QStringList{"Clients=0", "Cartes=0", "Opérations=0", "Groupes=0"};
    // From this row on, the empty tile list stands for a load that must end in the error text.
    QTest::newRow("server error") << QByteArray(R"({"error":"Erreur serveur"})") << 500 << QStringList{};
    QTest::newRow("session expired") << QByteArray(R"({"error":"Session expirée."})") << 401 << QStringList{};
    // Valid JSON with status 200 still fails the load when its top level is an array.
    QTest::newRow("not an object") << QByteArray("[1,2]") << 200 << QStringList{};
    QTest::newRow("not JSON") << QByteArray("<html>") << 200 << QStringList{};
}
// clang-format on

void AdminDashboardTest::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QStringList, tiles);
    DashboardFixture f;
    // Queued before open(), so the answer is ready when the request comes.
    f.peer.enqueue(ScriptedPeer::json(status, answer));
    f.open();
    QVERIFY(f.page->view()->isLoading());
    QTRY_VERIFY(!f.page->view()->isLoading());
    // A failed load is not tried again: one request is expected for the error rows too.
    QCOMPARE(f.peer.requests.size(), 1);
    QCOMPARE(f.peer.requests[0].target, dashboardPath);
    if (tiles.isEmpty()) {
        // The page's own text, never the server's.
        QCOMPARE(f.page->view()->shownError(), errorText);
        QVERIFY(!f.page->view()->content());
        return;
    }
    QCOMPARE(f.heading(), "Vue responsable");
    QCOMPARE(f.shown(), tiles);
}

void AdminDashboardTest::offline_data()
{
    // An empty text means that nothing is put in the store.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("tiles");
    QTest::newRow("stored copy") << R"({"clients_count":5,"cards_count":6,"operations_count":7})"
                                 << QStringList{"Clients=5", "Cartes=6", "Opérations=7", "Groupes=0"};
    QTest::newRow("nothing stored") << QString() << QStringList{};
    QTest::newRow("stored copy unreadable") << "{bad" << QStringList{};
}

void AdminDashboardTest::offline()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, tiles);
    // Port 1 on loopback: nothing listens there.
    DashboardFixture f(QStringLiteral("http://127.0.0.1:1"));
    if (!stored.isEmpty())
        f.store.entries["savo_vodariz_responsable_dashboard"] = stored.toUtf8();
    f.open();
    // Twice the default wait of five seconds, as the time a refused connection takes depends on
    // the platform.
    QTRY_VERIFY_WITH_TIMEOUT(!f.page->view()->isLoading(), 10000);
    QCOMPARE(f.shown(), tiles);
    QCOMPARE(f.page->view()->shownError(), tiles.isEmpty() ? errorText : QString());
}

void AdminDashboardTest::tabChosenAgainReloadsAndKeepsTheCounts()
{
    DashboardFixture f;
    f.peer.enqueue(
        ScriptedPeer::json(200, R"({"clients_count":1,"cards_count":2,"operations_count":3,"groups_count":4})"));
    // Holding the second answer keeps the reload open long enough to look at the tiles meanwhile.
    f.peer.enqueue(ScriptedPeer::hold());
    f.open();
    QTRY_COMPARE(f.shown(), (QStringList{"Clients=1", "Cartes=2", "Opérations=3", "Groupes=4"}));
    f.page->redraw();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // The counts stay on screen while the new answer is awaited.
    QCOMPARE(f.shown(), (QStringList{"Clients=1", "Cartes=2", "Opérations=3", "Groupes=4"}));
    f.peer.releaseHeld(
        ScriptedPeer::json(200, R"({"clients_count":9,"cards_count":2,"operations_count":3,"groups_count":5})"));
    // Clients go from 1 to 9 and groups from 4 to 5, so the old tiles cannot pass for the new
    // ones.
    QTRY_COMPARE(f.shown(), (QStringList{"Clients=9", "Cartes=2", "Opérations=3", "Groupes=5"}));
    // A failed reload replaces the counts with the error text.
    f.peer.enqueue(ScriptedPeer::json(500, R"({"error":"Erreur"})"));
    f.page->redraw();
    QTRY_COMPARE(f.page->view()->shownError(), errorText);
    // One request for open() and one for each of the two redraw() calls.
    QCOMPARE(f.peer.requests.size(), 3);
}

void AdminDashboardTest::closedWhileLoading()
{
    DashboardFixture f;
    f.peer.enqueue(ScriptedPeer::hold());
    f.open();
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QPointer<AdminDashboardPage> page = f.page;
    // Takes the page out while its request is still held, so the answer below has no page to go
    // to.
    f.navigator.replaceAll(new QWidget);
    QTRY_VERIFY(page.isNull());
    f.peer.releaseHeld(ScriptedPeer::json(200, R"({"clients_count":1})"));
    // The answer is still kept for offline use; nothing else happens.
    QTRY_COMPARE(f.store.entries.count("savo_vodariz_responsable_dashboard"), size_t(1));
    QCOMPARE(f.navigator.depth(), 1);
}

QTEST_MAIN(AdminDashboardTest)
#include "admin_dashboard_test.moc"

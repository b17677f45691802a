/*
 * Runs the manager's reads against a scripted HTTP peer or a closed local port, and checks both
 * what the caller gets and what an in-memory store holds afterwards. A good answer is written
 * under the prefix plus a name such as "clients"; a later read that gets no complete answer is
 * served from that entry. Error statuses and malformed bodies are reported instead and leave the
 * old copy alone. Where a test has a store, it is declared before the client that is given its
 * address, so it outlives that client. Outcomes are compared as short texts: "ok", a kind of
 * failure, or "api:" and a message.
 */
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QTcpServer>
#include <QTest>

#include <nlohmann/json.hpp>

namespace {

// The keys are spelled out here rather than taken from the client, so a changed key fails these
// tests: copies already stored under the old one would no longer be found.
const QString prefix = QStringLiteral("savo_vodariz_responsable_");
const QString nothingStored =
    QStringLiteral("api:Aucune donnée enregistrée. Connectez-vous une première fois à Internet.");

// Port 0 lets the system pick a free port. The number is read while the probe still listens; once
// the probe is destroyed, a connection to that address is refused.
QString unreachableAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()); // closed when probe goes
}

// Compact text with the keys in the order the value holds them: loadThenOffline expects
// clients_count before cards_count, so it would also fail if Json sorted its keys.
QString dump(const Json& value)
{
    return QString::fromStdString(value.dump());
}

}

// The manager's five reads keep their last good answer and give it back when the server cannot be
// reached, and only then.
class OfflineCacheTest : public QObject {
    Q_OBJECT
private slots:
    void firstUseOffline();
    void loadThenOffline();
    void copyKeepsTheTextAsItCame();
    void brokenAnswerFallsBackToo();
    void silentServerFallsBackAtTheDeadline();
    void errorStatusGetsNoFallback();
    void malformedAnswerLeavesEntry();
    void loadReplacesOnlyItsEntry();
    void unusableStoredCopy_data();
    void unusableStoredCopy();
    void failedWriteFailsTheRead();
    void noStoreFailsBeforeAnyRequest();
    void cardsKeptWithoutBeingHeld_data();
    void cardsKeptWithoutBeingHeld();
};

// With no entry to give back, the five reads end with the message asking for a first connection.
// The store has to stay empty: an entry made by a failed read would later pass for a copy.
void OfflineCacheTest::firstUseOffline()
{
    MemoryStore store;
    auto api = apiFor(unreachableAddress(), &store);
    QCOMPARE(outcomeOf(api->adminDashboard()), nothingStored);
    QCOMPARE(outcomeOf(api->adminOperations()), nothingStored);
    QCOMPARE(outcomeOf(api->adminGroups()), nothingStored);
    QCOMPARE(outcomeOf(api->adminClients()), nothingStored);
    QCOMPARE(outcomeOf(api->adminCards()), nothingStored);
    QVERIFY(store.entries.empty());
}

void OfflineCacheTest::loadThenOffline()
{
    MemoryStore store;
    {
        // This scope ends the first client and its server, so the reads further down can be
        // answered from the store alone.
        ScriptedPeer peer;
        peer.enqueue(ScriptedPeer::json(200, R"({"clients_count":3,"cards_count":2.5})"));
        peer.enqueue(ScriptedPeer::json(200, R"({"clients":[{"id":1,"code":"CL-1"}],"extra":true})"));
        auto api = apiFor(peer, &store);
        QCOMPARE(dump(finish(api->adminDashboard())), QStringLiteral(R"({"clients_count":3,"cards_count":2.5})"));
        // The dashboard is returned and kept whole, but a list loses its envelope: "extra" is in
        // neither the result nor the copy.
        QCOMPARE(dump(finish(api->adminClients())), QStringLiteral(R"([{"id":1,"code":"CL-1"}])"));
    }
    QCOMPARE(store.entries[prefix + "dashboard"], QByteArrayLiteral(R"({"clients_count":3,"cards_count":2.5})"));
    QCOMPARE(store.entries[prefix + "clients"], QByteArrayLiteral(R"([{"id":1,"code":"CL-1"}])"));

    // Another manager, same computer, offline: the stored copies answer, as they were.
    auto offline = apiFor(unreachableAddress(), &store);
    QCOMPARE(dump(finish(offline->adminDashboard())), QStringLiteral(R"({"clients_count":3,"cards_count":2.5})"));
    QCOMPARE(dump(finish(offline->adminClients())), QStringLiteral(R"([{"id":1,"code":"CL-1"}])"));
    // Cards were not read online here, and the copies of the other reads must not hide that.
    QCOMPARE(outcomeOf(offline->adminCards()), nothingStored);
}

// The copy is the list's own text from the answer, escapes, spacing and number forms included, and
// reads back as the same records.
void OfflineCacheTest::copyKeepsTheTextAsItCame()
{
    const QByteArray list = R"([ {"id":9, "name":"\u00c9pargne \"A\"", "mise":5000.0, "big":100000000000000000000000} ])";
    MemoryStore store;
    Json online;
    {
        ScriptedPeer peer;
        peer.enqueue(ScriptedPeer::json(200, "{\"ok\":true,\n \"cards\" : " + list + " ,\"count\":1}\n"));
        auto api = apiFor(peer, &store);
        online = finish(api->adminCards());
    }
    // The copy runs from "[" to "]": the space after the colon and the one before the comma belong
    // to the envelope.
    QCOMPARE(store.entries[prefix + "cards"], list);
    auto offline = apiFor(unreachableAddress(), &store);
    const Json stored = finish(offline->adminCards());
    QVERIFY(stored == online);
    QCOMPARE(stored.at(size_t(0))["name"].get<std::string>(), std::string("Épargne \"A\""));
}

void OfflineCacheTest::brokenAnswerFallsBackToo()
{
    MemoryStore store;
    // Seeded by hand, so that these records can have come from nowhere but the store.
    store.entries[prefix + "groups"] = QByteArrayLiteral(R"([{"id":4}])");
    ScriptedPeer peer;
    // Announces 50 bytes and sends 10. A 200 status alone does not make an answer: a body that
    // ends early counts as a server that was not reached.
    peer.enqueue(ScriptedPeer::raw("HTTP/1.1 200 OK\r\ncontent-length: 50\r\n\r\n{\"groups\":"));
    peer.enqueue(ScriptedPeer::closeAfterRequest());
    auto api = apiFor(peer, &store);
    QCOMPARE(dump(finish(api->adminGroups())), QStringLiteral(R"([{"id":4}])"));
    // The second read falls back as well, so the first one left the entry usable.
    QCOMPARE(dump(finish(api->adminGroups())), QStringLiteral(R"([{"id":4}])"));
}

// A server that goes silent, before answering or midway, is an unreachable one once the deadline
// has passed: the stored copy answers.
void OfflineCacheTest::silentServerFallsBackAtTheDeadline()
{
    MemoryStore store;
    store.entries[prefix + "groups"] = QByteArrayLiteral(R"([{"id":4}])");
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::hold());
    peer.enqueue(ScriptedPeer::stallAfter("HTTP/1.1 200 OK\r\ncontent-length: 50\r\n\r\n{\"groups\":"));
    auto api = apiFor(peer, &store, LinkTimings{std::chrono::milliseconds(500), std::chrono::seconds(20)});
    QCOMPARE(dump(finish(api->adminGroups())), QStringLiteral(R"([{"id":4}])"));
    QCOMPARE(dump(finish(api->adminGroups())), QStringLiteral(R"([{"id":4}])"));
    // Two reads, two requests: a request that met silence is not sent again before the copy is
    // used.
    QCOMPARE(peer.requests.size(), 2);
}

void OfflineCacheTest::errorStatusGetsNoFallback()
{
    MemoryStore store;
    // An empty list is a usable copy and would give "ok", so the 401 message below proves that the
    // copy was not consulted.
    store.entries[prefix + "cards"] = QByteArrayLiteral("[]");
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(401, R"({"error":"Session expirée."})"));
    auto api = apiFor(peer, &store);
    QCOMPARE(outcomeOf(api->adminCards()), QStringLiteral("api:Session expirée."));
    QCOMPARE(store.entries[prefix + "cards"], QByteArrayLiteral("[]"));
}

void OfflineCacheTest::malformedAnswerLeavesEntry()
{
    MemoryStore store;
    store.entries[prefix + "operations"] = QByteArrayLiteral(R"([{"id":1}])");
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, R"({"operations":null})"));
    peer.enqueue(ScriptedPeer::json(200, "not json"));
    auto api = apiFor(peer, &store);
    // Both answers arrived complete with status 200, so the server was reached: null where a list
    // belongs ends as "type", text that is not JSON as "format". The good copy neither answers in
    // their place nor is overwritten.
    QCOMPARE(outcomeOf(api->adminOperations()), QStringLiteral("type"));
    QCOMPARE(outcomeOf(api->adminOperations()), QStringLiteral("format"));
    QCOMPARE(store.entries[prefix + "operations"], QByteArrayLiteral(R"([{"id":1}])"));
}

void OfflineCacheTest::loadReplacesOnlyItsEntry()
{
    MemoryStore store;
    // "old" is not JSON, so a read that used it in place of the answer would end as "format", not
    // "ok".
    for (const char* name : {"dashboard", "operations", "groups", "clients", "cards"})
        store.entries[prefix + name] = QByteArrayLiteral("old");
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, R"({"cards":[{"id":9}]})"));
    auto api = apiFor(peer, &store);
    QCOMPARE(outcomeOf(api->adminCards()), QStringLiteral("ok"));
    QCOMPARE(store.entries[prefix + "cards"], QByteArrayLiteral(R"([{"id":9}])"));
    for (const char* name : {"dashboard", "operations", "groups", "clients"})
        QCOMPARE(store.entries[prefix + name], QByteArrayLiteral("old"));
}

// clang-format off
void OfflineCacheTest::unusableStoredCopy_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // Unparsable text ends as "format"; the next two rows are valid JSON of the wrong shape and
    // end as "type".
    QTest::newRow("not JSON") << "{\"clients\":" << "format";
    QTest::newRow("object where a list is kept") << "{}" << "type";
    QTest::newRow("text") << "\"x\"" << "type";
}
// clang-format on

void OfflineCacheTest::unusableStoredCopy()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    MemoryStore store;
    store.entries[prefix + "clients"] = stored.toUtf8();
    auto api = apiFor(unreachableAddress(), &store);
    // A copy that is there but unusable reports its own failure, not the message that nothing is
    // stored.
    QCOMPARE(outcomeOf(api->adminClients()), expected);
}

void OfflineCacheTest::failedWriteFailsTheRead()
{
    MemoryStore store;
    // The answer is good, yet the read fails when its copy cannot be written: the caller is told
    // at once instead of finding no copy, or an older one, when next offline.
    store.failWrites = true;
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, R"({"groups":[]})"));
    auto api = apiFor(peer, &store);
    QCOMPARE(outcomeOf(api->adminGroups()), QStringLiteral("store"));
}

void OfflineCacheTest::noStoreFailsBeforeAnyRequest()
{
    ScriptedPeer peer;
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->adminDashboard()), QStringLiteral("store"));
    // Nothing is queued on the peer because nothing may reach it: the missing store is noticed
    // before the network is used.
    QCOMPARE(peer.requests.size(), 0);
}

// clang-format off
void OfflineCacheTest::cardsKeptWithoutBeingHeld_data()
{
    // The card list read for the offline copy alone, as the management page reads it: what it
    // writes and how it ends. An empty answer: the server cannot be reached.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("storedBefore");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("storedAfter");
    QTest::newRow("the list as it came") << QByteArray("{\"ok\":true,\n \"cards\" : [ {\"id\":9, \"n\":\"\\u00c9\"},{\"id\":10} ] ,\"count\":2}\n") << 200 << QByteArray("old") << "ok" << QByteArray(R"([ {"id":9, "n":"\u00c9"},{"id":10} ])");
    // The first element is fine and the second has a trailing comma. The list must be checked to
    // its end before the write, or a broken copy would replace "old".
    QTest::newRow("a broken element: refused, copy kept") << QByteArray(R"({"cards":[{"id":9},{"id":1,}]})") << 200 << QByteArray("old") << "format" << QByteArray("old");
    QTest::newRow("no list: refused, copy kept") << QByteArray(R"({"cards":null})") << 200 << QByteArray("old") << "type" << QByteArray("old");
    QTest::newRow("an escaped key, read whole") << QByteArray(R"({"c\u0061rds":[{"id":9}]})") << 200 << QByteArray("old") << "ok" << QByteArray(R"([{"id":9}])");
    QTest::newRow("expired session: copy kept") << QByteArray(R"({"error":"Session expirée."})") << 401 << QByteArray("old") << "api:Session expirée." << QByteArray("old");
    // Status 0 is the mark on which the test picks the closed port. An existing copy makes the
    // refresh end well although nothing was fetched.
    QTest::newRow("unreachable: copy kept") << QByteArray() << 0 << QByteArray("[]") << "ok" << QByteArray("[]");
    QTest::newRow("unreachable, no copy") << QByteArray() << 0 << QByteArray() << nothingStored << QByteArray();
}
// clang-format on

void OfflineCacheTest::cardsKeptWithoutBeingHeld()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QByteArray, storedBefore);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, storedAfter);
    MemoryStore store;
    // Empty bytes mean no entry at all, which is a different case from an entry with empty
    // content.
    if (!storedBefore.isEmpty())
        store.entries[prefix + "cards"] = storedBefore;
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(status, answer));
    auto api = status == 0 ? apiFor(unreachableAddress(), &store) : apiFor(peer, &store);
    QCOMPARE(outcomeOf(api->refreshStoredAdminCards()), outcome);
    // count() is asked first because operator[] would create the missing entry that it is meant to
    // look for.
    QCOMPARE(store.entries.count(prefix + "cards") ? store.entries[prefix + "cards"] : QByteArray(), storedAfter);
}

// Runs the slots under an event loop without a GUI. The .moc include has to follow, since the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(OfflineCacheTest)
#include "offline_cache_test.moc"

#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QNetworkProxy>
#include <QSet>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace {

const QByteArray groupsAnswer = R"({"groups":[]})";

// Deadlines short enough for a test to wait for.
LinkTimings shortLink(std::chrono::seconds idleExpiry = 20s)
{
    return LinkTimings{1500ms, idleExpiry};
}

// Two reads at once, so that each goes out on a connection of its own.
// `count` reads at once, waited for to their ends: their outcomes in the order they started.
std::vector<QString> readsAtOnce(TontineApi& api, int count)
{
    auto outcomes = std::vector<QString>(std::size_t(count));
    bool ignored = false;
    for (QString& outcome : outcomes)
        recordOutcome(api.groups(), outcome, ignored);
    // An outcome still empty after the wait is the caller's to report.
    (void)QTest::qWaitFor([&outcomes] {
        return std::none_of(outcomes.begin(), outcomes.end(), [](const QString& each) { return each.isEmpty(); });
    });
    return outcomes;
}

void twoReadsAtOnce(TontineApi& api, QString& first, QString& second)
{
    const std::vector<QString> outcomes = readsAtOnce(api, 2);
    first = outcomes[0];
    second = outcomes[1];
    QVERIFY(!first.isEmpty() && !second.isEmpty());
}

// A plain HTTP proxy of the test's own that asks for Basic credentials and, given the right ones,
// answers in the service's place. It records what every request carried.
struct AskingProxy {
    ScriptedPeer peer;
    QByteArray accepted = "Basic " + QByteArray("caissier:mot-de-passe").toBase64();

    AskingProxy()
    {
        peer.setFallback([this](const RecordedRequest& request) {
            if (request.header("proxy-authorization") != accepted)
                return ScriptedPeer::raw("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                         "proxy-authenticate: Basic realm=\"Bureau\"\r\n"
                                         "set-cookie: proxy=1\r\ncontent-length: 0\r\nconnection: close\r\n\r\n");
            if (request.path().endsWith("/login"))
                return ScriptedPeer::json(200, R"({"admin":{}})", {"set-cookie: sid=s1"});
            if (request.path().endsWith("/operations") && request.method == "POST")
                return ScriptedPeer::json(200, R"({"operation":{"id":9}})");
            return ScriptedPeer::json(200, groupsAnswer);
        });
    }

    // A client that goes through this proxy to a service it never reaches itself.
    std::unique_ptr<TontineApi> api(std::function<std::optional<ProxyCredentials>()> answer, int& asks)
    {
        auto client = std::make_unique<NetworkClient>(shortLink());
        client->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(QUrl(peer.baseUrl()).port())));
        client->setProxyCredentialsAsk([&asks, answer](const QString& host) -> std::optional<ProxyCredentials> {
            ++asks;
            if (host != u"127.0.0.1")
                return std::nullopt;
            return answer();
        });
        return std::make_unique<TontineApi>(QStringLiteral("http://tontine.example:8080"), std::move(client));
    }

    int carrying(const QByteArray& authorization) const
    {
        return int(std::count_if(peer.requests.begin(), peer.requests.end(), [&](const RecordedRequest& request) {
            return request.header("proxy-authorization") == authorization;
        }));
    }
};

const ProxyCredentials rightPair{QStringLiteral("caissier"), QStringLiteral("mot-de-passe")};
const ProxyCredentials wrongPair{QStringLiteral("caissier"), QStringLiteral("faux")};

}

// The HTTP client's own handling of the link: kept connections that are really alive, reads sent
// again once on a new connection, and an office proxy's credentials.
class NetworkClientTest : public QObject {
    Q_OBJECT
private slots:
    void readOnALostKeptConnectionGoesOutOnceMore_data();
    void readOnALostKeptConnectionGoesOutOnceMore();
    void announcedKeepAliveLimitIsFollowed_data();
    void announcedKeepAliveLimitIsFollowed();
    void connectionIdleWhileAnotherWorkedIsNotReused();
    void connectionsOpenedAheadCarryTheNextReads();
    void readsStartedWhileConnectionsOpenRideOnThem();
    void connectionOpenedAheadIsOpenedAgainOnceStale();
    void proxyAsksOnceAndTheRequestGoesOn_data();
    void proxyAsksOnceAndTheRequestGoesOn();
    void requestsStartedDuringTheQuestionWaitForIt();
    void fourRequestsMeetingTheQuestionAtOnceAskOnce();
    void refusedPairIsForgottenAndNeverSentAgain();
    void declinedQuestionSendsNothingMore();
};

void NetworkClientTest::readOnALostKeptConnectionGoesOutOnceMore_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("read: once more, on a new connection") << false;
    QTest::newRow("write: never again, the outcome is unknown") << true;
}

// The server closes a kept connection just as a request goes out on it, before any answer: a read
// goes out once more on a new connection and is answered; a write is sent once and its outcome is
// unknown.
void NetworkClientTest::readOnALostKeptConnectionGoesOutOnceMore()
{
    QFETCH(bool, write);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::keptOpen(200, groupsAnswer));
    peer.enqueue(ScriptedPeer::closeAfterRequest());
    peer.enqueue(ScriptedPeer::keptOpen(200, R"({"groups":[],"operation":{}})"));
    auto api = apiFor(peer, nullptr, shortLink());
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QString outcome;
    bool afterSending = false;
    if (write)
        recordOutcome(api->createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0), outcome, afterSending);
    else
        recordOutcome(api->groups(), outcome, afterSending);
    QTRY_VERIFY(!outcome.isEmpty());
    if (write) {
        QVERIFY2(outcome == u"connection" || outcome == u"protocol", qPrintable(outcome));
        QVERIFY(afterSending);
        QCOMPARE(peer.requests.size(), 2);
        return;
    }
    QCOMPARE(outcome, QStringLiteral("ok"));
    QCOMPARE(peer.requests.size(), 3);
    QCOMPARE(peer.requests[1].connection, peer.requests[0].connection);
    QVERIFY(peer.requests[2].connection != peer.requests[1].connection);
}

void NetworkClientTest::announcedKeepAliveLimitIsFollowed_data()
{
    QTest::addColumn<QByteArray>("keepAlive");
    QTest::addColumn<bool>("sameConnection");
    QTest::newRow("no limit announced: kept") << QByteArray() << true;
    QTest::newRow("a long limit: kept") << QByteArray("keep-alive: timeout=60, max=100") << true;
    QTest::newRow("a limit too short to use: a new connection") << QByteArray("keep-alive: timeout=1, max=5") << false;
}

// A server that announces it closes idle connections sooner than the client would gets its own
// limit, less a margin for the link.
void NetworkClientTest::announcedKeepAliveLimitIsFollowed()
{
    QFETCH(QByteArray, keepAlive);
    QFETCH(bool, sameConnection);
    ScriptedPeer peer;
    const QList<QByteArray> headers = keepAlive.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{keepAlive};
    peer.setFallback([&](const RecordedRequest&) { return ScriptedPeer::keptOpen(200, groupsAnswer, headers); });
    auto api = apiFor(peer, nullptr, shortLink());
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QCOMPARE(peer.requests.size(), 2);
    QCOMPARE(peer.requests[1].connection == peer.requests[0].connection, sameConnection);
}

// Four connections opened ahead (one of them the lane of a read under way) carry the four reads
// that start at once next, one each, and nothing is sent on them before.
void NetworkClientTest::connectionsOpenedAheadCarryTheNextReads()
{
    ScriptedPeer peer;
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::keptOpen(200, groupsAnswer); });
    auto api = apiFor(peer, nullptr, shortLink());
    QString first;
    bool ignored = false;
    recordOutcome(api->groups(), first, ignored);
    api->openAhead(4);
    QTRY_COMPARE(peer.connections, 4);
    QTRY_VERIFY(!first.isEmpty());
    QCOMPARE(peer.requests.size(), 1);
    // All four are ready: asking again opens none.
    api->openAhead(4);
    QTest::qWait(100);
    QCOMPARE(peer.connections, 4);

    for (const QString& outcome : readsAtOnce(*api, 4))
        QVERIFY(!outcome.isEmpty());
    QSet<int> carried;
    for (qsizetype i = 1; i < peer.requests.size(); ++i)
        carried.insert(peer.requests[i].connection);
    QCOMPARE(peer.requests.size(), 5);
    QCOMPARE(carried.size(), 4);
    QCOMPARE(peer.connections, 4);
}

// Reads that start while the connections opened ahead are still being opened (the tab chosen at
// once) wait for them, one each, rather than open as many again.
void NetworkClientTest::readsStartedWhileConnectionsOpenRideOnThem()
{
    ScriptedPeer peer;
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::keptOpen(200, groupsAnswer); });
    auto api = apiFor(peer, nullptr, shortLink());
    api->openAhead(4);
    for (const QString& outcome : readsAtOnce(*api, 4))
        QCOMPARE(outcome, QStringLiteral("ok"));
    QSet<int> carried;
    for (const RecordedRequest& request : peer.requests)
        carried.insert(request.connection);
    QCOMPARE(peer.requests.size(), 4);
    QCOMPARE(carried.size(), 4);
    QCOMPARE(peer.connections, 4);
}

// Before any answer told the server's limit, a connection opened ahead is taken to last a short
// while (here the link's own shorter expiry): asked again after it, the client opens another, and
// the request goes on the fresh one, never on the stale one.
void NetworkClientTest::connectionOpenedAheadIsOpenedAgainOnceStale()
{
    ScriptedPeer peer;
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::keptOpen(200, groupsAnswer); });
    auto api = apiFor(peer, nullptr, shortLink(1s));
    api->openAhead();
    QTRY_COMPARE(peer.connections, 1);
    api->openAhead();
    QTest::qWait(50);
    QCOMPARE(peer.connections, 1);
    QTest::qWait(1100);
    api->openAhead();
    QTRY_COMPARE(peer.connections, 2);
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QCOMPARE(peer.requests.size(), 1);
    QCOMPARE(peer.requests[0].connection, 2);
    QCOMPARE(peer.connections, 2);
}

// Two connections are open; one keeps working while the other stands idle past the expiry. When
// two requests start at once again, the second does not go out on the idle one, although the
// client as a whole never stood idle. (Real idle time: a little over the one-second expiry.)
void NetworkClientTest::connectionIdleWhileAnotherWorkedIsNotReused()
{
    ScriptedPeer peer;
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::keptOpen(200, groupsAnswer); });
    auto api = apiFor(peer, nullptr, shortLink(1s));
    QString first;
    QString second;
    twoReadsAtOnce(*api, first, second);
    QCOMPARE(first, QStringLiteral("ok"));
    QCOMPARE(second, QStringLiteral("ok"));
    QCOMPARE(peer.connections, 2);
    QElapsedTimer working;
    working.start();
    while (working.elapsed() < 1300) {
        QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
        QTest::qWait(200);
    }
    // The one of the two that the later requests left alone.
    const int idle = peer.requests[0].connection == peer.requests[2].connection ? peer.requests[1].connection
                                                                                : peer.requests[0].connection;
    const qsizetype before = peer.requests.size();
    twoReadsAtOnce(*api, first, second);
    QCOMPARE(first, QStringLiteral("ok"));
    QCOMPARE(second, QStringLiteral("ok"));
    for (qsizetype at = before; at < peer.requests.size(); ++at)
        QVERIFY2(peer.requests[at].connection != idle, "a request went out on the connection idle past the expiry");
    // The working connection's requests all went on it: it was reused while fresh.
    QCOMPARE(peer.requests[before - 1].connection, peer.requests[2].connection);
}

// clang-format off
void NetworkClientTest::proxyAsksOnceAndTheRequestGoesOn_data()
{
    QTest::addColumn<bool>("write");
    QTest::newRow("sign-in, then four reads at once") << false;
    QTest::newRow("a money write meets the question first") << true;
}
// clang-format on

// The first request meets the proxy's question: the user is asked once, the request goes on with
// the pair (a write's body included, which the proxy never passed on), and every later request
// carries the pair from its first byte, on new connections too.
void NetworkClientTest::proxyAsksOnceAndTheRequestGoesOn()
{
    QFETCH(bool, write);
    AskingProxy proxy;
    int asks = 0;
    auto api = proxy.api([] { return rightPair; }, asks);
    if (write) {
        QCOMPARE(outcomeOf(api->createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0)), QStringLiteral("ok"));
        const QList<RecordedRequest> writes =
            proxy.peer.requestsTo("http://tontine.example:8080/api/tontine/admin/operations");
        QCOMPARE(writes.size(), 2);
        QVERIFY(!writes[0].hasHeader("proxy-authorization"));
        QCOMPARE(writes[1].header("proxy-authorization"), proxy.accepted);
        QCOMPARE(writes[1].body, writes[0].body);
    } else {
        QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
        // The proxy's own cookie is no answer of the service's.
        QCOMPARE(api->currentSessionCookie()->value(), QByteArray("s1"));
        for (const QString& outcome : readsAtOnce(*api, 4))
            QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(proxy.peer.requests.size(), 6);
    }
    QCOMPARE(asks, 1);
    QCOMPARE(proxy.carrying({}), 1);
}

// A request that starts while the user is being asked waits for the answer and goes out with the
// pair: it never meets the question itself.
void NetworkClientTest::requestsStartedDuringTheQuestionWaitForIt()
{
    AskingProxy proxy;
    int asks = 0;
    QString during;
    bool ignored = false;
    std::unique_ptr<TontineApi> api;
    api = proxy.api(
        [&] {
            recordOutcome(api->groups(), during, ignored);
            QTest::qWait(100);
            return rightPair;
        },
        asks);
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QTRY_VERIFY(!during.isEmpty());
    QCOMPARE(during, QStringLiteral("ok"));
    QCOMPARE(asks, 1);
    QCOMPARE(proxy.peer.requests.size(), 3);
    QCOMPARE(proxy.carrying({}), 1);
}

// Four reads meet the proxy's question at once, before any pair is known: the user is asked once,
// and each goes out once more with the pair.
void NetworkClientTest::fourRequestsMeetingTheQuestionAtOnceAskOnce()
{
    AskingProxy proxy;
    int asks = 0;
    auto api = proxy.api([] { return rightPair; }, asks);
    for (const QString& outcome : readsAtOnce(*api, 4))
        QCOMPARE(outcome, QStringLiteral("ok"));
    QCOMPARE(asks, 1);
    QCOMPARE(proxy.carrying({}), 4);
    QCOMPARE(proxy.carrying(proxy.accepted), 4);
}

// A wrong pair is sent once: the proxy refuses it, the request fails without having reached the
// service, the pair is forgotten at once, and the next request asks again and goes on with the
// right one.
void NetworkClientTest::refusedPairIsForgottenAndNeverSentAgain()
{
    AskingProxy proxy;
    int asks = 0;
    auto api = proxy.api([&] { return asks == 1 ? wrongPair : rightPair; }, asks);
    const QByteArray wrong = "Basic " + QByteArray("caissier:faux").toBase64();
    try {
        finish(api->repayDirectLoan(4, 2500));
        QFAIL("the repayment went through a refused pair");
    } catch (const ConnectionFailure& failure) {
        QVERIFY(!failure.afterSending);
    }
    QCOMPARE(asks, 1);
    QCOMPARE(proxy.carrying(wrong), 1);
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QCOMPARE(asks, 2);
    QCOMPARE(proxy.carrying(wrong), 1);
    QCOMPARE(proxy.carrying(proxy.accepted), 2);
}

void NetworkClientTest::declinedQuestionSendsNothingMore()
{
    AskingProxy proxy;
    int asks = 0;
    auto api = proxy.api([] { return std::nullopt; }, asks);
    QString outcome;
    bool afterSending = true;
    recordOutcome(api->createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0), outcome, afterSending);
    QTRY_VERIFY(!outcome.isEmpty());
    QCOMPARE(outcome, QStringLiteral("connection"));
    QVERIFY(!afterSending);
    QCOMPARE(asks, 1);
    QCOMPARE(proxy.peer.requests.size(), 1);
}

QTEST_GUILESS_MAIN(NetworkClientTest)
#include "network_client_test.moc"

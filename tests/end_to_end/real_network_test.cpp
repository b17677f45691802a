#include "outcome.h"
#include "real_servers.h"
#include "reference_service.h"
#include "scripted_peer.h"
#include "test_certificates.h"
#include "test_fixtures.h"

#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSet>
#include <QSslConfiguration>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Short enough for a test to wait for, long against the emulated link's delays.
const LinkTimings testLink{2000ms, 20s};

QString throughLink(const LinkProxy& link)
{
    return QStringLiteral("https://127.0.0.1:%1").arg(link.port());
}

int portOf(const ScriptedPeer& peer)
{
    return QUrl(peer.baseUrl()).port();
}

// How many of the service's operations on `cardId` carry `amount`.
int operationsWith(TontineApi& api, qint64 cardId, double amount)
{
    int count = 0;
    for (const Json& operation : finish(api.adminOperations()))
        if (operation["card_id"].is_number_integer() && operation["card_id"].get<qint64>() == cardId
            && operation["amount"].is_number() && operation["amount"].get<double>() == amount)
            ++count;
    return count;
}

}

// The program's client against servers that nobody here wrote, over links that misbehave as mobile
// ones do: nginx in front of the reference service (TLS, HTTP/2 offered, gzip, short keep-alive
// limits), squid as an office's proxy, and the tests' link emulator between them and the client.
class RealNetworkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsAndWritesCrossKeepAliveLimits();
    void compressedAndLargeAnswers();
    void stalls_data();
    void stalls();
    void keptConnectionDroppedWhileIdle_data();
    void keptConnectionDroppedWhileIdle();
    void throughAProxy_data();
    void throughAProxy();

private:
    std::unique_ptr<TestCertificateAuthority> authority;
    TestCertificateAuthority::Issued certificate;
    std::unique_ptr<ReferenceService> service;
    std::unique_ptr<NginxFront> nginx;
    qint64 cardId = 0;
    qint64 clientId = 0;
};

void RealNetworkTest::initTestCase()
{
    authority = std::make_unique<TestCertificateAuthority>(QStringLiteral("Autorité de test du réseau"));
    certificate = authority->issue(QStringLiteral("front"), {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")});
    // The test authority is trusted by this process only.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QVERIFY(tls.addCaCertificates(authority->certificatePath()));
    QSslConfiguration::setDefaultConfiguration(tls);

    // A company large enough that its card list is several TCP windows long.
    service = std::make_unique<ReferenceService>(QStringList{QStringLiteral("--company-size"), QStringLiteral("2000")});
    QVERIFY(service->isRunning());
    nginx = std::make_unique<NginxFront>(certificate, QUrl(service->baseUrl()).port());
    QVERIFY2(nginx->isRunning(), qPrintable(nginx->errorLog()));

    MemoryStore store;
    auto api = apiFor(nginx->baseUrl(), &store, testLink);
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    const Json cards = finish(api->adminCards());
    QVERIFY(!cards.empty());
    cardId = cards.at(size_t(0))["id"].get<qint64>();
    clientId = cards.at(size_t(0))["client_id"].get<qint64>();
}

// Reads and writes in a loop over a slow link, crossing nginx's limit of requests per connection
// and its idle close: every read arrives, every write is recorded exactly once, everything goes over
// HTTP/1.1 although HTTP/2 is offered, and new connections resume the TLS session.
void RealNetworkTest::readsAndWritesCrossKeepAliveLimits()
{
    LinkProxy link(nginx->port(), {QStringLiteral("--delay-ms"), QStringLiteral("20")});
    QVERIFY(link.isRunning());
    MemoryStore store;
    auto api = apiFor(throughLink(link), &store, testLink);
    const qsizetype logged = nginx->log().size();
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    const double base = 70000 + QRandomGenerator::global()->bounded(10000) * 10;
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(outcomeOf(api->adminDashboard()), QStringLiteral("ok"));
        QCOMPARE(outcomeOf(api->createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), base + i, 0)),
                 QStringLiteral("ok"));
        // Once, long enough for nginx to close the idle connection (2 s).
        if (i == 4)
            QTest::qWait(2500);
    }
    for (int i = 0; i < 10; ++i)
        QCOMPARE(operationsWith(*api, cardId, base + i), 1);

    const QList<NginxFront::LoggedRequest> requests = nginx->log().mid(logged);
    QSet<QByteArray> connections;
    int resumed = 0;
    for (const NginxFront::LoggedRequest& request : requests) {
        QCOMPARE(request.protocol, QByteArray("HTTP/1.1"));
        QVERIFY2(request.requestOnConnection <= 4, "nginx's limit of requests per connection holds");
        if (!connections.contains(request.connection) && request.sessionResumed)
            ++resumed;
        connections.insert(request.connection);
    }
    // 31 requests at most 4 a connection, and an idle close between.
    QVERIFY(connections.size() >= 8);
    QVERIFY2(resumed >= connections.size() - 2,
             qPrintable(
                 QStringLiteral("%1 of %2 connections resumed their TLS session").arg(resumed).arg(connections.size())));
}

// nginx compresses the answers and sends them in chunks: the client reads them whole, the card list
// included, which is larger than a TCP window even compressed.
void RealNetworkTest::compressedAndLargeAnswers()
{
    LinkProxy link(nginx->port(), {QStringLiteral("--delay-ms"), QStringLiteral("20"), QStringLiteral("--rate"),
                                   QStringLiteral("2000000")});
    QVERIFY(link.isRunning());
    MemoryStore store;
    auto api = apiFor(throughLink(link), &store, testLink);
    const qsizetype logged = nginx->log().size();
    finish(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    const Json cards = finish(api->adminCards());
    const Json clients = finish(api->adminClients());
    QCOMPARE(int(cards.size()), 2000);
    QCOMPARE(int(clients.size()), 2000);
    bool largeCompressed = false;
    for (const NginxFront::LoggedRequest& request : nginx->log().mid(logged))
        if (request.path == "/api/tontine/admin/cards")
            largeCompressed = request.contentEncoding == "gzip" && request.bodyBytes > 65535;
    QVERIFY(largeCompressed);
}

// clang-format off
void RealNetworkTest::stalls_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<ScriptedPeer::Answer>("answer");
    // Not a type nginx compresses, so that what came before the stall is passed on at once.
    const ScriptedPeer::Answer midway = ScriptedPeer::stallAfter("HTTP/1.1 200 OK\r\ncontent-type: application/octet-stream\r\ncontent-length: 90000\r\n\r\n{\"groups\":[" + QByteArray(30000, ' '));
    QTest::newRow("read, before the first byte") << false << ScriptedPeer::hold();
    QTest::newRow("read, in the middle of the body") << false << midway;
    QTest::newRow("write, before the first byte") << true << ScriptedPeer::hold();
    QTest::newRow("write, in the middle of the body") << true << midway;
}
// clang-format on

// A server behind nginx that goes silent, before answering or midway, over a slow link: the request
// ends at the deadline as a broken connection after sending (a manager's read then falls back to the
// offline copy, a write's outcome is unknown), and it was sent once.
void RealNetworkTest::stalls()
{
    QFETCH(bool, write);
    QFETCH(ScriptedPeer::Answer, answer);
    ScriptedPeer upstream;
    upstream.enqueue(answer);
    NginxFront front(certificate, portOf(upstream));
    QVERIFY2(front.isRunning(), qPrintable(front.errorLog()));
    LinkProxy link(front.port(), {QStringLiteral("--delay-ms"), QStringLiteral("50")});
    QString outcome;
    bool afterSending = false;
    auto api = apiFor(throughLink(link), nullptr, testLink);
    if (write)
        recordOutcome(api->createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), 2500, 0), outcome,
                      afterSending);
    else
        recordOutcome(api->groups(), outcome, afterSending);
    // Far beyond the deadline: only a request that waits forever gets here.
    QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), 20000);
    QCOMPARE(outcome, QStringLiteral("connection"));
    QVERIFY(afterSending);
    QCOMPARE(upstream.requests.size(), 1);
}

void RealNetworkTest::keptConnectionDroppedWhileIdle_data()
{
    QTest::addColumn<bool>("expires");
    QTest::newRow("the client's idle connections expire first") << true;
    QTest::newRow("control: they would be kept") << false;
}

// A carrier forgets an idle connection without a word. The client closes its idle connections
// before that happens, so the next read and write go out on a new one and succeed, the write
// recorded once. The control shows what would happen otherwise: the read meets the deadline.
void RealNetworkTest::keptConnectionDroppedWhileIdle()
{
    QFETCH(bool, expires);
    // nginx keeps the connection much longer than the link, whose drop is then the only end of it.
    NginxFront patient(certificate, QUrl(service->baseUrl()).port(), NginxFront::Settings{60, 100});
    QVERIFY2(patient.isRunning(), qPrintable(patient.errorLog()));
    LinkProxy link(patient.port(), {QStringLiteral("--delay-ms"), QStringLiteral("20"),
                                    QStringLiteral("--drop-idle-after-ms"), QStringLiteral("2000")});
    QVERIFY(link.isRunning());
    MemoryStore store;
    auto api = apiFor(throughLink(link), &store, LinkTimings{2000ms, expires ? 1s : 60s});
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->adminDirectLoans(clientId)), QStringLiteral("ok"));
    // Idle past the carrier's drop: waiting is what this case is about.
    QTest::qWait(2600);
    if (!expires) {
        QCOMPARE(outcomeOf(api->adminDirectLoans(clientId)), QStringLiteral("connection"));
        return;
    }
    const double amount = 60000 + QRandomGenerator::global()->bounded(10000) * 10 + 5;
    QCOMPARE(outcomeOf(api->adminDirectLoans(clientId)), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), amount, 0)),
             QStringLiteral("ok"));
    QCOMPARE(operationsWith(*api, cardId, amount), 1);
}

// clang-format off
void RealNetworkTest::throughAProxy_data()
{
    QTest::addColumn<bool>("proxyAsks");
    QTest::addColumn<bool>("tunnelAllowed");
    QTest::addColumn<QString>("typedPassword");  // empty: the user declines
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("asked");
    QTest::newRow("proxy without credentials") << false << true << "" << "ok" << 0;
    QTest::newRow("credentials asked once for the run") << true << true << "mot-de-passe" << "ok" << 1;
    QTest::newRow("wrong password") << true << true << "faux" << "connection" << 1;
    QTest::newRow("the user declines") << true << true << "" << "connection" << 1;
    QTest::newRow("tunnel refused") << false << false << "" << "connection" << 0;
}
// clang-format on

// An office's proxy between the client and the service: credentials are asked once a run when the
// proxy wants them, and a proxy that refuses ends the request as a connection failure, at once.
void RealNetworkTest::throughAProxy()
{
    QFETCH(bool, proxyAsks);
    QFETCH(bool, tunnelAllowed);
    QFETCH(QString, typedPassword);
    QFETCH(QString, outcome);
    QFETCH(int, asked);
    const QString user = QStringLiteral("caissier");
    SquidProxy squid(tunnelAllowed ? nginx->port() : nginx->port() + 1, proxyAsks ? user : QString(),
                     QStringLiteral("mot-de-passe"));
    QVERIFY2(squid.isRunning(), qPrintable(squid.startupLog()));
    auto client = std::make_unique<NetworkClient>(testLink);
    client->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(squid.port())));
    int asks = 0;
    client->setProxyCredentialsAsk([&](const QString& proxyHost) -> std::optional<ProxyCredentials> {
        ++asks;
        if (proxyHost != u"127.0.0.1" || typedPassword.isEmpty())
            return std::nullopt;
        return ProxyCredentials{user, typedPassword};
    });
    MemoryStore store;
    auto api = std::make_unique<TontineApi>(nginx->baseUrl(), std::move(client),
                                            [&store]() -> KeyValueStore& { return store; });

    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), outcome);
    if (outcome == u"ok") {
        QCOMPARE(outcomeOf(api->adminGroups()), QStringLiteral("ok"));
        QCOMPARE(outcomeOf(api->adminDashboard()), QStringLiteral("ok"));
    }
    QCOMPARE(asks, asked);
    // The proxy logs a tunnel when it closes: the client's connections close with it.
    api.reset();
    const auto tunnelled = [&squid] {
        const QList<QByteArray> lines = squid.log();
        return std::any_of(lines.begin(), lines.end(),
                           [](const QByteArray& line) { return line.contains(" CONNECT 127.0.0.1:"); });
    };
    QTRY_VERIFY(tunnelled());
}

QTEST_MAIN(RealNetworkTest)
#include "real_network_test.moc"

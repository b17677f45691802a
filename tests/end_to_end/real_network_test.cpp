#include "outcome.h"
#include "real_servers.h"
#include "reference_service.h"
#include "scripted_peer.h"
#include "test_certificates.h"
#include "test_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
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

QSslConfiguration serverSide(const TestCertificateAuthority::Issued& issued)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(issued.certificatePath));
    QFile key(issued.keyPath);
    key.open(QIODevice::ReadOnly);
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// Every message the program's output would show, for a test to look through.
QStringList shownMessages;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    shownMessages << message;
}

// How many of squid's log lines carry `text`.
int squidLines(const SquidProxy& squid, const QByteArray& text)
{
    const QList<QByteArray> lines = squid.log();
    return int(std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.contains(text); }));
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
    void proxyCredentialsWorkTheFirstTime_data();
    void proxyCredentialsWorkTheFirstTime();
    void writeAfterAnUnknownOutcomeGoesOnAFreshConnection();
    void readsAcrossTheServersIdleCloseAreAnswered();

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

void RealNetworkTest::proxyCredentialsWorkTheFirstTime_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain http, the proxy reads every request") << false;
    QTest::newRow("https, through the proxy's tunnels") << true;
}

// An office's squid that asks for a password, in front of a service that counts what reaches it.
// A wrong pair is refused and forgotten; the right one, asked once more, lets the sign-in go on at
// once; the four reads that follow at once on new connections, and a money write, go through
// without a question; nothing reached the service twice, and the pair never reached the output.
void RealNetworkTest::proxyCredentialsWorkTheFirstTime()
{
    QFETCH(bool, tls);
    std::unique_ptr<ScriptedPeer> service =
        tls ? std::make_unique<ScriptedPeer>(serverSide(certificate)) : std::make_unique<ScriptedPeer>();
    service->setFallback([](const RecordedRequest& request) {
        if (request.path().endsWith("/login"))
            return ScriptedPeer::json(200, R"({"admin":{}})", {"set-cookie: sid=s1"});
        if (request.method == "POST")
            return ScriptedPeer::json(200, R"({"operation":{"id":9}})");
        return ScriptedPeer::json(200, R"({"groups":[],"clients":[],"cards":[],"operations":[]})");
    });
    const QString user = QStringLiteral("caissier");
    const QString password = QStringLiteral("mot-de-passe");
    SquidProxy squid(portOf(*service), user, password);
    QVERIFY2(squid.isRunning(), qPrintable(squid.startupLog()));

    shownMessages.clear();
    const QtMessageHandler before = qInstallMessageHandler(recordMessage);
    NetworkClient::keepCredentialsOffTheOutput();
    auto client = std::make_unique<NetworkClient>(testLink);
    client->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(squid.port())));
    int asks = 0;
    client->setProxyCredentialsAsk([&](const QString&) -> std::optional<ProxyCredentials> {
        ++asks;
        return ProxyCredentials{user, asks == 1 ? QStringLiteral("faux-mot") : password};
    });
    MemoryStore store;
    auto api = std::make_unique<TontineApi>(service->baseUrl(), std::move(client),
                                            [&store]() -> KeyValueStore& { return store; });

    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))),
             QStringLiteral("connection"));
    QCOMPARE(asks, 1);
    QCOMPARE(service->requests.size(), 0);
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    QCOMPARE(asks, 2);

    std::array<QString, 4> reads;
    bool ignored = false;
    recordOutcome(api->adminGroups(), reads[0], ignored);
    recordOutcome(api->adminClients(), reads[1], ignored);
    recordOutcome(api->adminCards(), reads[2], ignored);
    recordOutcome(api->adminOperations(), reads[3], ignored);
    QTRY_VERIFY(std::none_of(reads.begin(), reads.end(), [](const QString& read) { return read.isEmpty(); }));
    // Nothing was stored before: each came from the service.
    for (const QString& read : reads)
        QCOMPARE(read, QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->createAdminOperation(3, 7, QStringLiteral("DEPOT"), 2500, 0)), QStringLiteral("ok"));
    QCOMPARE(asks, 2);
    QCOMPARE(service->requestsTo("/api/tontine/admin/login").size(), 1);
    QCOMPARE(service->requests.size(), 6);
    QCOMPARE(service->requestsTo("/api/tontine/admin/operations", "POST").size(), 1);
    api.reset();
    qInstallMessageHandler(before);
    for (const QString& message : std::as_const(shownMessages))
        QVERIFY2(!message.contains(user) && !message.contains(password), qPrintable(message));

    // Squid saw the wrong pair once and never again. Over plain http every request after the right
    // pair carried it from its first byte; over https each new tunnel is first asked, and the
    // toolkit answers with the pair before anything of the request goes out.
    const QByteArray named = " " + user.toUtf8() + " ";
    const auto refusedWithPair = [&] {
        const QList<QByteArray> lines = squid.log();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) {
            return line.contains("/407 ") && line.contains(named);
        }));
    };
    QCOMPARE(refusedWithPair(), 1);
    if (tls) {
        QTRY_COMPARE(squidLines(squid, "TCP_TUNNEL/200"), 6);
    } else {
        QCOMPARE(squidLines(squid, "/407 "), 3);
        QCOMPARE(squidLines(squid, "TCP_MISS/200"), 6);
    }
    const QList<QByteArray> lines = squid.log();
    for (const QByteArray& line : lines)
        if (line.contains("/200 "))
            QVERIFY2(line.contains(named), line.constData());
}

// A carrier's relay black-holes connections idle for 2.5 s; the client's expire after 2 s. One of two
// connections works on while the other stands idle past both; then the link goes dark under a write,
// whose outcome is unknown; a second write and a read sent at once right after go out on new
// connections and are answered, the second write recorded once. (Real idle time: about 3 s.)
void RealNetworkTest::writeAfterAnUnknownOutcomeGoesOnAFreshConnection()
{
    NginxFront patient(certificate, QUrl(service->baseUrl()).port(), NginxFront::Settings{60, 100});
    QVERIFY2(patient.isRunning(), qPrintable(patient.errorLog()));
    LinkProxy link(patient.port(), {QStringLiteral("--delay-ms"), QStringLiteral("20"),
                                    QStringLiteral("--drop-idle-after-ms"), QStringLiteral("2500")});
    QVERIFY(link.isRunning());
    MemoryStore store;
    auto api = apiFor(throughLink(link), &store, LinkTimings{2000ms, 2s});
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    QString first;
    QString second;
    bool ignored = false;
    recordOutcome(api->adminDirectLoans(clientId), first, ignored);
    recordOutcome(api->adminDirectLoans(clientId), second, ignored);
    QTRY_VERIFY(!first.isEmpty() && !second.isEmpty());
    QCOMPARE(link.stat(QStringLiteral("open")), qint64(2));
    QElapsedTimer working;
    working.start();
    while (working.elapsed() < 3000) {
        QCOMPARE(outcomeOf(api->adminDirectLoans(clientId)), QStringLiteral("ok"));
        QTest::qWait(300);
    }
    link.command(QStringLiteral("blackhole"));
    const double base = 50000 + QRandomGenerator::global()->bounded(10000) * 10;
    QString lost;
    bool lostAfterSending = false;
    recordOutcome(api->createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), base + 1, 0), lost,
                  lostAfterSending);
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 10000);
    QCOMPARE(lost, QStringLiteral("connection"));
    QVERIFY(lostAfterSending);

    QString write;
    QString read;
    recordOutcome(api->createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), base + 2, 0), write, ignored);
    recordOutcome(api->adminDirectLoans(clientId), read, ignored);
    QTRY_VERIFY_WITH_TIMEOUT(!write.isEmpty() && !read.isEmpty(), 10000);
    QCOMPARE(write, QStringLiteral("ok"));
    QCOMPARE(read, QStringLiteral("ok"));
    QCOMPARE(operationsWith(*api, cardId, base + 2), 1);
    // The dark link swallowed the first write before it reached the service.
    QCOMPARE(operationsWith(*api, cardId, base + 1), 0);
}

// nginx closes connections idle for 2 s and says nothing of it; over a link of 300 ms each way, its
// close reaches the client 2 s after the answer did, and a read sent 1.7 s after it meets a
// connection nginx has already closed. Each read is answered by the service, none from the offline
// copy. (Real idle time: three pauses of 1.7 s.)
void RealNetworkTest::readsAcrossTheServersIdleCloseAreAnswered()
{
    LinkProxy link(nginx->port(), {QStringLiteral("--delay-ms"), QStringLiteral("300")});
    QVERIFY(link.isRunning());
    MemoryStore store;
    auto api = apiFor(throughLink(link), &store, LinkTimings{5000ms, 20s});
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            QTest::qWait(1700);
        const TontineApi::ManagerRead read = finish(api->adminCardsWithOrigin());
        QVERIFY2(!read.fromOfflineCopy, qPrintable(QStringLiteral("read %1 came from the offline copy").arg(i)));
        QCOMPARE(int(read.value.size()), 2000);
    }
}

QTEST_MAIN(RealNetworkTest)
#include "real_network_test.moc"

/*
 * Checks over real TLS connections which server certificates the client accepts, and that no
 * session starts behind one it refuses. initTestCase issues four certificates from two authorities
 * and adds one authority to the process-wide TLS defaults; the tests then pick a certificate by
 * name. Two tests talk to a scripted peer that records handshakes and requests, and the last signs
 * in through the login screen against the reference service. The certificates are issued once and
 * read afterwards, so the tests depend on initTestCase having run.
 */
#include "outcome.h"
#include "reference_service.h"
#include "scripted_peer.h"
#include "shell/login_page.h"
#include "shell/tontine_home_page.h"
#include "test_certificates.h"
#include "test_fixtures.h"
#include "ui/busy_button.h"
#include "ui/navigator.h"
#include "ui/segmented_switch.h"
#include "ui/text_field.h"

#include <QLineEdit>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTest>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

namespace {

// Builds the listening side's TLS settings from the issued files. The result is a copy, so the
// process defaults that the client uses stay as they are.
QSslConfiguration serverSide(const TestCertificateAuthority::Issued& issued)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(issued.certificatePath));
    QFile key(issued.keyPath);
    key.open(QIODevice::ReadOnly);
    // The key's algorithm has to be named: QSslKey comes out null if the file holds another kind
    // than an elliptic curve key.
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    // The server asks the client for no certificate; the check under test is the client's.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

}

// The program over https, as it always speaks to a real service. It sets no certificate rule of its
// own: the system's trusted authorities decide. Here a test authority is trusted for this process
// only, and certificates that must be refused come from another authority, are expired, or name
// another host.
class TlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedCertificate_data();
    void refusedCertificate();
    void trustedCertificateCarriesTheSession();
    void loginScreenOverHttps_data();
    void loginScreenOverHttps();

private:
    std::unique_ptr<TestCertificateAuthority> trusted;
    std::unique_ptr<TestCertificateAuthority> unknown;
    // Keyed by the names used in the data rows. at() throws for an unknown name, so a new row
    // needs an entry made in initTestCase.
    std::map<QString, TestCertificateAuthority::Issued> certificates;
};

void TlsTest::initTestCase()
{
    applyProgramTheme();
    trusted = std::make_unique<TestCertificateAuthority>(QStringLiteral("Autorité de test SAVO-VODARIZ"));
    unknown = std::make_unique<TestCertificateAuthority>(QStringLiteral("Autorité inconnue"));
    certificates.emplace(QStringLiteral("good"), trusted->issue(QStringLiteral("good"), {QStringLiteral("127.0.0.1")}));
    // Each refused certificate departs from the good one in one respect: its issuer here, then its
    // validity period, then the host it names. A refusal can thus be traced to a single cause.
    certificates.emplace(QStringLiteral("unknown authority"),
                         unknown->issue(QStringLiteral("unknown"), {QStringLiteral("127.0.0.1")}));
    certificates.emplace(QStringLiteral("expired"),
                         trusted->issue(QStringLiteral("expired"), {QStringLiteral("127.0.0.1")}, -30, -1));
    certificates.emplace(QStringLiteral("other host"),
                         trusted->issue(QStringLiteral("other"), {QStringLiteral("tontine.example.com")}));

    // The defaults are copied, extended and put back, which keeps the system's authorities and
    // adds the test one. New connections take up the change, so it is made before any test
    // connects; `unknown` is left out on purpose.
    QSslConfiguration process = QSslConfiguration::defaultConfiguration();
    process.addCaCertificates(trusted->certificatePath());
    QSslConfiguration::setDefaultConfiguration(process);
}

void TlsTest::refusedCertificate_data()
{
    QTest::addColumn<QString>("certificate");
    // The name serves both as the row's title and as the key into `certificates`.
    for (const char* name : {"unknown authority", "expired", "other host"})
        QTest::newRow(name) << name;
}

// The handshake fails: a connection failure of a request that never went out, nothing after the
// handshake reaches the peer, and no cookie is kept.
void TlsTest::refusedCertificate()
{
    QFETCH(QString, certificate);
    ScriptedPeer peer(serverSide(certificates.at(certificate)));
    // Any request that got through would be answered with a successful sign-in and a cookie, so a
    // certificate wrongly accepted shows up in the checks below.
    peer.setFallback([](const RecordedRequest&) {
        return ScriptedPeer::json(200, R"({"admin":{"id":1}})", {"set-cookie: sid=stolen; HttpOnly"});
    });
    auto api = apiFor(peer);
    try {
        finish(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
        QFAIL("signed in over a certificate that must be refused");
    } catch (const ConnectionFailure& failure) {
        QVERIFY(!failure.afterSending);
    }
    // At least one rather than exactly one: the client may try the connection again.
    QVERIFY(peer.handshakes >= 1);
    // The peer learns of the failure in its own event handling, possibly after the client has
    // given up, hence the wait.
    QTRY_VERIFY(peer.failedHandshakes >= 1);
    QCOMPARE(peer.requests.size(), 0);
    QVERIFY(!api->currentSessionCookie());
}

void TlsTest::trustedCertificateCarriesTheSession()
{
    ScriptedPeer peer(serverSide(certificates.at(QStringLiteral("good"))));
    // Answers are queued in the order of the calls: sign-in first, then the dashboard. The Secure
    // attribute restricts the cookie to https, which this connection satisfies.
    peer.enqueue(ScriptedPeer::json(200, R"({"admin":{"id":1}})", {"set-cookie: sid=s3ss10n; HttpOnly; Secure"}));
    peer.enqueue(ScriptedPeer::json(200, R"({"clients_count":3})"));
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234"))), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("ok"));
    QCOMPARE(peer.requests.size(), 2);
    QCOMPARE(peer.requests[0].body, QByteArray(R"({"login":"admin","password":"demo1234"})"));
    // The name and value alone go back; HttpOnly and Secure are instructions to the client.
    QCOMPARE(peer.requests[1].header("cookie"), QByteArray("sid=s3ss10n"));
}

void TlsTest::loginScreenOverHttps_data()
{
    QTest::addColumn<QString>("certificate");
    // The one row whose title differs from its key; the test branches on the key "good".
    QTest::newRow("trusted") << "good";
    for (const char* name : {"unknown authority", "expired", "other host"})
        QTest::newRow(name) << name;
}

// The reference service over https, signed in through the login screen's widgets.
void TlsTest::loginScreenOverHttps()
{
    QFETCH(QString, certificate);
    ReferenceService service(certificates.at(certificate));
    QVERIFY(service.isRunning());
    QVERIFY(service.baseUrl().startsWith(u"https://"));
    // Locals are destroyed in reverse order: the navigator with its page goes first, then the API
    // it was given, then the store the API points to.
    MemoryStore store;
    auto api = apiFor(service.baseUrl(), &store);
    Navigator navigator;
    navigator.resize(1280, 720);
    auto* login = new LoginPage(*api, roleTabs());
    navigator.push(login);
    navigator.show();
    QTest::mouseClick(login->roleSwitch()->segment(1), Qt::LeftButton);
    QTest::keyClicks(login->identifierField()->edit(), QStringLiteral("admin"));
    QTest::keyClicks(login->passwordField()->edit(), QStringLiteral("demo1234"));
    QTest::mouseClick(login->signInButton(), Qt::LeftButton);

    // All three refused certificates must end alike: the page idle again and still on top, with
    // the general connection message and no cookie.
    if (certificate != u"good") {
        QTRY_VERIFY_WITH_TIMEOUT(!login->isBusy(), 15000);
        QCOMPARE(login->errorText(), QStringLiteral("Connexion au serveur impossible."));
        QCOMPARE(navigator.top(), login);
        QVERIFY(!api->currentSessionCookie());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TontineHomePage*>(navigator.top()), 15000);
    QVERIFY(api->currentSessionCookie());
    // The session cookie goes back over https: a manager's read is answered.
    const Json dashboard = finish(api->adminDashboard());
    QVERIFY(dashboard.is_object());
    // Signing out comes last because the read above needs the session.
    QCOMPARE(outcomeOf(api->logout()), QStringLiteral("ok"));
    QVERIFY(!api->currentSessionCookie());
}

QTEST_MAIN(TlsTest)
#include "tls_test.moc"

#include "outcome.h"
#include "real_servers.h"
#include "reference_service.h"
#include "test_fixtures.h"
#include "tontine_api/tontine_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

// The program's client against the real service started with --gzip, which gzips its answers for a
// client that accepts it: the manager's card list crosses the link compressed and reads as the
// plain answer.
class CompressedAnswersTest : public QObject {
    Q_OBJECT
private slots:
    void cardListComesGzippedAndReadsAsThePlainOne();
};

namespace {

// The answer to a GET of `path` with the session's cookie, asked without compression.
QByteArray plainAnswer(const QString& baseUrl, const QNetworkCookie& cookie, const QString& path)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(baseUrl + path));
    request.setRawHeader("accept-encoding", "identity");
    request.setRawHeader("cookie", cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(15000))
        return {};
    if (!reply->rawHeader("content-encoding").isEmpty())
        return {};
    return reply->readAll();
}

} // namespace

void CompressedAnswersTest::cardListComesGzippedAndReadsAsThePlainOne()
{
    ReferenceService service(QStringList{QStringLiteral("--demo"), QStringLiteral("--gzip")});
    QVERIFY(service.isRunning());
    LinkProxy link(QUrl(service.baseUrl()).port());
    QVERIFY(link.isRunning());
    MemoryStore store;
    auto api = apiFor(QStringLiteral("http://127.0.0.1:%1").arg(link.port()), &store);
    finish(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    QVERIFY(api->currentSessionCookie().has_value());

    const QByteArray plain =
        plainAnswer(service.baseUrl(), *api->currentSessionCookie(), QStringLiteral("/api/tontine/admin/cards"));
    QVERIFY2(plain.size() > 10000, plain.constData());
    const Json expected = Json::parse(plain.toStdString())["cards"];
    QVERIFY(expected.size() > 0);

    link.command(QStringLiteral("reset-stats"));
    const Json cards = finish(api->adminCards());
    const qint64 carried = link.stat(QStringLiteral("down_bytes"));
    // The answer's head and its gzipped body: a fraction of the plain body alone.
    QVERIFY2(carried > 0 && carried * 4 < plain.size(),
             qPrintable(QStringLiteral("%1 bytes came for a plain answer of %2").arg(carried).arg(plain.size())));
    QCOMPARE(cards.size(), expected.size());
    QVERIFY(cards == expected);
}

QTEST_GUILESS_MAIN(CompressedAnswersTest)
#include "compressed_answers_test.moc"

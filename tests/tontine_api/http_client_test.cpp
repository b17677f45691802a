/*
 * Runs HttpClient against a small server in the same thread and checks when a connection is kept,
 * replaced or closed, and when a request may be sent twice. KeepAlivePeer records each request
 * head and answers it with the next entry of its script, while finished and idleConnectionsClosed
 * run the event loop that lets both sides progress. Most tests then compare the peer's counts of
 * connections and requests with the reply's error and body. The rest cover refused headers,
 * aborting, joined headers and gzip answers.
 */
#include "tontine_api/http_client.h"

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <deque>
#include <map>
#include <memory>

namespace {

// A peer that keeps each connection open after answering, unless the answer says it closes. A
// request with nothing scripted for it is held unanswered.
class KeepAlivePeer : public QObject {
public:
    // Empty bytes together with thenClose stand for a peer that hangs up without answering.
    struct Answer {
        QByteArray bytes;
        bool thenClose = false;
    };

    // The length is worked out from the body, which is sent as it is. Extra headers must each end
    // with their own line end, since they are placed directly before Content-Length.
    static Answer json(const QByteArray& body, const QByteArray& extraHeaders = {})
    {
        return {"HTTP/1.1 200 OK\r\n" + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                    + body,
                false};
    }

    KeepAlivePeer()
    {
        // Port 0 lets the system pick a free one, and url reads it back, so the server has to be
        // listening before an address is built.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    void closeAll()
    {
        // The QPointer turns null when its socket is destroyed, so a connection already gone is
        // skipped.
        for (const QPointer<QTcpSocket>& socket : sockets)
            if (socket)
                socket->disconnectFromHost();
    }

    // One queue for all connections: answers go out in the order the requests are read, whichever
    // socket they came on.
    std::deque<Answer> script;
    // Request heads only, without the blank line that ends them.
    QList<QByteArray> requests;
    // Connections accepted since the start; closing one does not lower the count.
    int connections = 0;

private:
    // A head may arrive in pieces or several at once, so bytes are gathered per socket and cut at
    // each blank line.
    void read(QTcpSocket* socket)
    {
        QByteArray& pending = buffers[socket];
        pending += socket->readAll();
        for (qsizetype end; (end = pending.indexOf("\r\n\r\n")) >= 0;) {
            requests.append(pending.left(end));
            pending.remove(0, end + 4);
            // The request is already recorded at this point, so a test can see that it arrived
            // even though no answer follows.
            if (script.empty())
                continue;
            // Copied, because pop_front destroys the entry.
            const Answer answer = script.front();
            script.pop_front();
            socket->write(answer.bytes);
            if (answer.thenClose)
                socket->disconnectFromHost();
        }
    }

    QTcpServer server;
    QList<QPointer<QTcpSocket>> sockets;
    std::map<QTcpSocket*, QByteArray> buffers;
};

// The reply, once finished; null if it never finishes.
std::unique_ptr<QNetworkReply> finished(QNetworkReply* reply)
{
    // Ownership is taken before the wait, so that a reply that times out is deleted too.
    std::unique_ptr<QNetworkReply> owned(reply);
    // The peer lives in this thread and is served only while the event loop runs, which this wait
    // does for up to five seconds.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        return nullptr;
    return owned;
}

// Finds the client's sockets among its child objects, so it becomes true once the client has let
// go of every one.
bool idleConnectionsClosed(HttpClient& client)
{
    return QTest::qWaitFor([&] { return client.findChildren<QAbstractSocket*>().isEmpty(); }, 5000);
}

}

// Needed for the table column that holds an answer. The macro must be used at global scope, which
// is why the unnamed namespace is closed and opened again around it.
Q_DECLARE_METATYPE(KeepAlivePeer::Answer)

namespace {

// "{}" compressed with gzip.
const QByteArray gzippedEmptyObject = QByteArray::fromHex("1f8b08000000000002ffabae050043bfa6a302000000");

}

class HttpClientTest : public QObject {
    Q_OBJECT
private slots:
    void reusesAnOpenConnection();
    void opensANewConnectionWhenTheLastCannotCarryMore_data();
    void opensANewConnectionWhenTheLastCannotCarryMore();
    void requestsUnderWayAtOnceEachHaveTheirConnection();
    void readIsSentAgainWhenItsKeptConnectionClosesUnderIt();
    void writeNeverGoesOnAKeptConnectionNorTwice();
    void headerThatWouldSplitTheRequestIsNeverSent();
    void abortEndsTheExchangeOnce();
    void repeatedCookiesReadOnePerLine();
    void compressedAnswersAreAskedForAndDecoded();
};

void HttpClientTest::reusesAnOpenConnection()
{
    KeepAlivePeer peer;
    peer.script = {KeepAlivePeer::json("first"), KeepAlivePeer::json("second")};
    HttpClient client;
    for (const QByteArray& expected : {QByteArray("first"), QByteArray("second")}) {
        // Each reply is destroyed at the end of its turn of the loop, so the connection has to
        // outlive the reply that used it.
        const auto reply = finished(client.get(QNetworkRequest(peer.url())));
        QVERIFY(reply);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), expected);
    }
    QCOMPARE(peer.connections, 1);
    QCOMPARE(peer.requests.size(), 2);
    QVERIFY(peer.requests[0].startsWith("GET / HTTP/1.1\r\nHost: 127.0.0.1:"));
}

void HttpClientTest::opensANewConnectionWhenTheLastCannotCarryMore_data()
{
    QTest::addColumn<KeepAlivePeer::Answer>("first");
    QTest::addColumn<bool>("peerClosesWhileIdle");

    QTest::newRow("close asked") << KeepAlivePeer::json("a", "Connection: close\r\n") << false;
    // No length is given, so the body ends with the close and there is no connection left to keep.
    QTest::newRow("body until the close") << KeepAlivePeer::Answer{"HTTP/1.1 200 OK\r\n\r\na", true} << false;
    // Unexpected bytes after a complete answer could be taken for the start of the next one, so
    // the connection is given up although the first reply succeeds.
    QTest::newRow("bytes after the answer")
        << KeepAlivePeer::Answer{KeepAlivePeer::json("a").bytes + "junk", false} << false;
    QTest::newRow("peer closed while idle") << KeepAlivePeer::json("a") << true;
}

void HttpClientTest::opensANewConnectionWhenTheLastCannotCarryMore()
{
    QFETCH(KeepAlivePeer::Answer, first);
    QFETCH(bool, peerClosesWhileIdle);

    KeepAlivePeer peer;
    peer.script = {first, KeepAlivePeer::json("b")};
    HttpClient client;
    const auto one = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(one);
    QCOMPARE(one->error(), QNetworkReply::NoError);
    QCOMPARE(one->readAll(), QByteArray("a"));
    if (peerClosesWhileIdle) {
        peer.closeAll();
        // The client lets go of a connection closed under it rather than sending on it.
        QVERIFY(idleConnectionsClosed(client));
    }

    const auto two = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(two);
    QCOMPARE(two->error(), QNetworkReply::NoError);
    QCOMPARE(two->readAll(), QByteArray("b"));
    // In each row the second request must have come on a connection of its own.
    QCOMPARE(peer.connections, 2);
}

void HttpClientTest::requestsUnderWayAtOnceEachHaveTheirConnection()
{
    KeepAlivePeer peer;
    peer.script = {KeepAlivePeer::json("1"), KeepAlivePeer::json("2"), KeepAlivePeer::json("3")};
    HttpClient client;
    // Both requests are started before the event loop runs again, so the second cannot find the
    // first one's connection free.
    QNetworkReply* first = client.get(QNetworkRequest(peer.url()));
    QNetworkReply* second = client.get(QNetworkRequest(peer.url()));
    const auto a = finished(first);
    const auto b = finished(second);
    QVERIFY(a && b);
    // Compared as a set, because which request gets which answer depends on the order in which the
    // peer reads them.
    QCOMPARE(QSet<QByteArray>({a->readAll(), b->readAll()}), QSet<QByteArray>({"1", "2"}));
    QCOMPARE(peer.connections, 2);

    // Both went back to the client: the next request takes one of them.
    const auto c = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(c);
    QCOMPARE(c->readAll(), QByteArray("3"));
    QCOMPARE(peer.connections, 2);
}

void HttpClientTest::readIsSentAgainWhenItsKeptConnectionClosesUnderIt()
{
    // The peer closes the kept connection as the second read arrives on it, without a byte of answer,
    // as a server does when its idle time-out ends just then.
    KeepAlivePeer peer;
    // The empty middle entry is used up by the second read on the kept connection; the same read,
    // sent again, then receives "b".
    peer.script = {KeepAlivePeer::json("a"), KeepAlivePeer::Answer{{}, true}, KeepAlivePeer::json("b")};
    HttpClient client;
    const auto one = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(one);
    QCOMPARE(one->readAll(), QByteArray("a"));

    const auto two = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(two);
    QCOMPARE(two->error(), QNetworkReply::NoError);
    QCOMPARE(two->readAll(), QByteArray("b"));
    // Three requests for two calls: the first read, the second on the kept connection, and its
    // repeat on a new one.
    QCOMPARE(peer.requests.size(), 3);
    QCOMPARE(peer.connections, 2);
}

void HttpClientTest::writeNeverGoesOnAKeptConnectionNorTwice()
{
    KeepAlivePeer peer;
    // The script is the same as for the repeated read but without a third answer, as no third
    // request should come.
    peer.script = {KeepAlivePeer::json("a"), KeepAlivePeer::Answer{{}, true}};
    HttpClient client;
    const auto read = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(read);
    QCOMPARE(read->readAll(), QByteArray("a"));

    // A connection is open and idle, yet the write opens its own; when that one closes without an
    // answer, the write fails and is not sent again.
    const auto write = finished(client.post(QNetworkRequest(peer.url()), QByteArray("{}")));
    QVERIFY(write);
    // The client cannot know whether the peer acted on the write before closing, so repeating it
    // might carry it out twice; the caller gets the error instead.
    QCOMPARE(write->error(), QNetworkReply::RemoteHostClosedError);
    QCOMPARE(peer.connections, 2);
    QCOMPARE(peer.requests.size(), 2);
    QVERIFY(peer.requests[1].startsWith("POST / HTTP/1.1\r\n"));
}

void HttpClientTest::headerThatWouldSplitTheRequestIsNeverSent()
{
    KeepAlivePeer peer;
    HttpClient client;
    QNetworkRequest request(peer.url());
    // The line break inside the value would end the cookie header and begin another one of the
    // value's choosing.
    request.setRawHeader("cookie", "sid=1\r\nX-Injected: 1");
    const auto reply = finished(client.get(request));
    QVERIFY(reply);
    // The refusal comes as an ordinary finished reply with an error, so callers handle it like
    // other failures.
    QCOMPARE(reply->error(), QNetworkReply::ProtocolInvalidOperationError);
    QCOMPARE(peer.connections, 0);
}

void HttpClientTest::abortEndsTheExchangeOnce()
{
    KeepAlivePeer peer; // nothing scripted: the request is held
    HttpClient client;
    QNetworkReply* reply = client.get(QNetworkRequest(peer.url()));
    QSignalSpy ends(reply, &QNetworkReply::finished);
    // Waits until the peer holds the request, so that the abort strikes an exchange truly under
    // way.
    QTRY_COMPARE(peer.requests.size(), 1);
    reply->abort();
    // The second abort must change nothing: the count of finished signals below stays at one.
    reply->abort();
    QTRY_COMPARE(ends.size(), 1);
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    // The connection of an aborted exchange is closed, never offered to the next request.
    QVERIFY(idleConnectionsClosed(client));
    // Counted again because the wait above ran the event loop, which would have delivered a late
    // second signal.
    QCOMPARE(ends.size(), 1);
    delete reply;
}

void HttpClientTest::repeatedCookiesReadOnePerLine()
{
    KeepAlivePeer peer;
    peer.script = {KeepAlivePeer::json("{}", "Set-Cookie: a=1\r\nX-List: x\r\nset-cookie: b=2\r\nX-List: y\r\n")};
    HttpClient client;
    const auto reply = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(reply);
    // Cookies are joined by line ends, since a cookie may itself contain a comma, for instance in
    // its expiry date. Other repeated headers are joined by a comma and a space.
    QCOMPARE(reply->rawHeader("set-cookie"), QByteArray("a=1\nb=2"));
    QCOMPARE(reply->rawHeader("x-list"), QByteArray("x, y"));
}

void HttpClientTest::compressedAnswersAreAskedForAndDecoded()
{
    QByteArray broken = gzippedEmptyObject;
    // Byte 12 lies beyond the ten-byte gzip header, so the answer still looks like gzip but its
    // content no longer decodes properly.
    broken[12] = char(broken[12] ^ 0x20);
    KeepAlivePeer peer;
    peer.script = {KeepAlivePeer::json(gzippedEmptyObject, "Content-Encoding: gzip\r\n"),
                   KeepAlivePeer::json(broken, "Content-Encoding: gzip\r\n")};
    HttpClient client;
    const auto decoded = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(decoded);
    QCOMPARE(decoded->error(), QNetworkReply::NoError);
    QCOMPARE(decoded->readAll(), QByteArray("{}"));
    // The request set no such header, so the client added it by itself.
    QVERIFY(peer.requests[0].contains("\r\nAccept-Encoding: gzip"));

    const auto unreadable = finished(client.get(QNetworkRequest(peer.url())));
    QVERIFY(unreadable);
    // The status is 200 and the length is right, yet a body that cannot be decoded must surface as
    // an error rather than as empty or partial data.
    QCOMPARE(unreadable->error(), QNetworkReply::ProtocolFailure);
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "http_client_test.moc"

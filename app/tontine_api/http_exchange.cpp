/*
 * Writes one request as an HTTP/1.1 message, sends it over a socket and presents the answer as a
 * QNetworkReply. The constructor composes the message and starts; from then on socket signals
 * drive the exchange. A connected or encrypted socket leads to send(), arriving bytes pass through
 * readAnswer() into the reader, and the outcome is settled in finish() or fail(). Both set
 * `ended`, which makes the signal handlers return at once, and both let go of the connection
 * before reportEnd() queues the final signals.
 */
#include "http_exchange.h"

#include "gzip_body.h"
#include "http_client.h"

#include <QHash>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstring>

namespace {

// Accepts visible ASCII other than HTTP's delimiters, so neither a method nor a header name can
// break the line it is written into. "X-Id" passes; "X Id" fails on its blank and "X:Id" on its
// colon.
bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || std::strchr("()<>@,;:\\\"/[]?={}", c))
            return false;
    }
    return true;
}

// An unknown operation, or a custom one without its attribute, yields an empty verb.
// composeRequest() refuses that through isToken(), so the exchange fails before any connection is
// opened.
QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest& request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    case QNetworkAccessManager::CustomOperation:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    case QNetworkAccessManager::UnknownOperation: break;
    }
    return {};
}

// The error code the toolkit's client gives an answer of this status, so that callers read an
// exchange's outcome as they would read the toolkit's.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    // Only statuses from 400 up are passed in. An unlisted 502 becomes UnknownServerError and an
    // unlisted 402 becomes UnknownContentError.
    default: return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError errorOfSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyProtocolError: return QNetworkReply::UnknownProxyError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

// Headers the exchange writes itself, from the address and the body.
bool isOwnHeader(const QByteArray& name)
{
    // A caller's value for one of these is dropped by composeRequest(), not refused. A length that
    // disagreed with the body, for instance, would make the server misjudge where the request
    // ends.
    for (const char* own : {"host", "content-length", "connection", "transfer-encoding"})
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}

HttpExchange::HttpExchange(HttpClient& client, QNetworkAccessManager::Operation operation,
                           const QNetworkRequest& request, QByteArray body)
    : QNetworkReply(&client), client(&client), reader(operation == QNetworkAccessManager::HeadOperation)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const QByteArray verb = verbOf(operation, request);
    const QString problem = composeRequest(verb, body);
    // Even this early failure is reported from the event loop, so the caller has the reply in hand
    // and can connect to its signals first.
    if (!problem.isEmpty()) {
        fail(ProtocolInvalidOperationError, problem);
        return;
    }
    // This decides both whether an open connection may be used and whether the request may be sent
    // again. The comparison is exact, so a custom verb "get" does not count as a read.
    isRead = verb == "GET" || verb == "HEAD";
    start(isRead);
}

// Returns an empty text on success, otherwise the reason for refusing. On the way it fills
// `secure`, `port`, `origin` and `message`; the message is kept whole so that a retry can write
// the same bytes again.
QString HttpExchange::composeRequest(const QByteArray& verb, const QByteArray& body)
{
    const QUrl address = url();
    if (!address.isValid() || address.host().isEmpty())
        return QStringLiteral("unusable address");
    if (!isToken(verb))
        return QStringLiteral("unusable method");
    secure = address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    port = quint16(address.port(secure ? 443 : 80));
    origin = (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + address.host().toLower() + u':'
             + QString::number(port);

    QByteArray target = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    // The request line needs a path. An address that has only the query "?a=1" is asked for as
    // "/?a=1".
    if (!target.startsWith('/'))
        target.prepend('/');
    // The user name and password are left out of the Host header; a port written in the address
    // stays in it.
    message = verb + ' ' + target
              + " HTTP/1.1\r\nHost: " + address.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    const QNetworkRequest& asked = request();
    for (const QByteArray& name : asked.rawHeaderList()) {
        if (isOwnHeader(name))
            continue;
        const QByteArray value = asked.rawHeader(name);
        // A line end or a NUL in a header would split the request or end it early.
        if (!isToken(name) || value.contains('\r') || value.contains('\n') || value.contains('\0'))
            return QStringLiteral("a header that cannot be sent");
        message += name + ": " + value + "\r\n";
    }
    // Answers may come compressed; long lists shrink several times over.
    if (!asked.hasRawHeader("accept-encoding"))
        message += "Accept-Encoding: gzip\r\n";
    // An empty POST still states "Content-Length: 0", which tells the server that no body follows.
    // A GET without a body says nothing.
    if (!body.isEmpty() || verb == "POST" || verb == "PUT" || verb == "PATCH")
        message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    message += "\r\n" + body;
    return {};
}

void HttpExchange::start(bool mayReuse)
{
    const QUrl address = url();
    connection = mayReuse ? client->takeIdleConnection(origin) : nullptr;
    // This connection is already open, so no connected or encrypted signal will come to trigger
    // send(); it is called directly. The new parent takes the socket over from the client.
    if (connection) {
        reused = true;
        connection->setParent(this);
        watch();
        send();
        return;
    }
    if (secure) {
        auto* tls = new QSslSocket(this);
        connection = tls;
        // The TLS settings must be in place before the handshake starts. Sending waits for
        // `encrypted`, not `connected`, so nothing of the request leaves unencrypted.
        tls->setSslConfiguration(request().sslConfiguration());
        watch();
        connect(tls, &QSslSocket::encrypted, this, &HttpExchange::send);
        tls->connectToHostEncrypted(address.host(), port);
    } else {
        connection = new QTcpSocket(this);
        watch();
        connect(connection, &QAbstractSocket::connected, this, &HttpExchange::send);
        connection->connectToHost(address.host(), port);
    }
}

void HttpExchange::watch()
{
    connect(connection, &QAbstractSocket::readyRead, this, &HttpExchange::readAnswer);
    connect(connection, &QAbstractSocket::disconnected, this, &HttpExchange::connectionClosed);
    connect(connection, &QAbstractSocket::errorOccurred, this, &HttpExchange::connectionFailed);
    // Once any byte of the request is written, the server may act on it.
    connect(connection, &QAbstractSocket::bytesWritten, this, [this] {
        // A retry leaves `sentShown` set, so requestSent is emitted at most once per exchange,
        // even when the message is written twice.
        if (!sentShown && !ended) {
            sentShown = true;
            emit requestSent();
        }
    });
}

void HttpExchange::send()
{
    if (ended)
        return;
    // Turns off the delay that gathers small writes. A reused connection had this set by the
    // exchange that opened it.
    if (!reused)
        connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connection->write(message);
}

void HttpExchange::readAnswer()
{
    if (ended || !connection)
        return;
    const QByteArray bytes = connection->readAll();
    // One byte of an answer is enough to rule out a retry, whether or not the reader can make
    // sense of it.
    answerBegan = answerBegan || !bytes.isEmpty();
    const qsizetype taken = reader.feed(bytes.constData(), bytes.size());
    if (reader.headRead() && !headShown)
        showHead();
    switch (reader.state()) {
    case HttpAnswerReader::State::Failed: fail(ProtocolFailure, reader.failure); break;
    // If 120 bytes arrived and the reader took 100, the other 20 belong to no request, and
    // finish() will not keep the connection.
    case HttpAnswerReader::State::Done: finish(taken < bytes.size()); break;
    default:
        // A compressed body can be read only once it is whole and decoded.
        if (headShown && bytes.size() > 0 && !isCompressed())
            emit readyRead();
        break;
    }
}

void HttpExchange::showHead()
{
    headShown = true;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, reader.status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reader.reason);
    // A repeated header reads as one, as the toolkit's client joins them: cookies one per line,
    // others separated by commas.
    QList<QByteArray> order;
    // The hash has no order of its own, so `order` remembers when each name first came. Names
    // match in any case and keep their first spelling: "Vary: a" and "vary: b" become "Vary" with
    // "a, b".
    QHash<QByteArray, QPair<QByteArray, QByteArray>> joined;
    for (const auto& [name, value] : reader.headers) {
        const QByteArray key = name.toLower();
        auto found = joined.find(key);
        if (found == joined.end()) {
            order.append(key);
            joined.insert(key, {name, value});
        } else {
            // Cookies cannot be joined by commas, because their expiry dates contain commas.
            found->second += (key == "set-cookie" ? "\n" : ", ") + value;
        }
    }
    for (const QByteArray& key : order)
        setRawHeader(joined[key].first, joined[key].second);
    emit metaDataChanged();
}

// Recognises gzip only as the sole coding. With a list such as "gzip, br" the body is handed over
// as it was received.
bool HttpExchange::isCompressed() const
{
    const QByteArray coding = reader.headerValue("content-encoding").trimmed();
    return coding.compare("gzip", Qt::CaseInsensitive) == 0 || coding.compare("x-gzip", Qt::CaseInsensitive) == 0;
}

void HttpExchange::connectionClosed()
{
    if (ended)
        return;
    // What the peer sent before closing may still wait to be read.
    readAnswer();
    if (ended)
        return;
    // Must follow the last read: a body without a stated length is complete only now, while one
    // cut short makes the reader fail.
    reader.peerClosed();
    if (reader.state() == HttpAnswerReader::State::Done)
        finish(false);
    else if (!retryOnANewConnection())
        fail(RemoteHostClosedError, QStringLiteral("the peer closed the connection before the end of the answer"));
}

bool HttpExchange::retryOnANewConnection()
{
    // A failure on a fresh connection is a real one, so only a reused connection qualifies.
    // Clearing `reused` below limits the exchange to a single retry.
    if (!isRead || !reused || answerBegan || !client)
        return false;
    dropConnection();
    // The old reader may already have been told of the close and have failed, after which it would
    // take no more bytes.
    reader = HttpAnswerReader(operation() == QNetworkAccessManager::HeadOperation);
    reused = false;
    start(false);
    return true;
}

void HttpExchange::connectionFailed(QAbstractSocket::SocketError error)
{
    if (ended)
        return;
    // A close by the peer is not yet an error, since it may be the proper end of a body that runs
    // until the close.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        connectionClosed();
        return;
    }
    if (!retryOnANewConnection())
        fail(errorOfSocket(error), connection->errorString());
}

void HttpExchange::finish(bool bytesAfterTheAnswer)
{
    // Decoding comes before `ended` is set, because fail() does nothing once it is. A HEAD answer
    // may name gzip and have no body, hence the check for emptiness.
    if (isCompressed() && !reader.body.isEmpty()) {
        GunzippedBody decoded = gunzipBody(reader.body, HttpAnswerReader::maxBody);
        if (!decoded.failure.isEmpty()) {
            fail(ProtocolFailure, decoded.failure);
            return;
        }
        reader.body = std::move(decoded.bytes);
    }
    ended = true;
    if (reader.status >= 400)
        setError(errorOfStatus(reader.status), QString::fromLatin1(reader.reason));
    // The connection must be quiet in both directions. Unwritten bytes remain when the server
    // answers, say with 413, before it has taken the whole upload.
    const bool reusable = !bytesAfterTheAnswer && reader.connectionReusable() && client
                          && connection->state() == QAbstractSocket::ConnectedState && connection->bytesAvailable() == 0
                          && connection->bytesToWrite() == 0;
    if (reusable) {
        // The exchange's handlers go first; keepIdle() then installs its own and becomes the
        // owner, so the socket outlives this reply.
        QObject::disconnect(connection, nullptr, this, nullptr);
        client->keepIdle(origin, connection);
        connection = nullptr;
    } else {
        dropConnection();
    }
    setFinished(true);
    reportEnd();
}

// The first outcome stands: an abort() or a late socket error after the end changes nothing.
void HttpExchange::fail(NetworkError error, const QString& text)
{
    if (ended)
        return;
    ended = true;
    dropConnection();
    setError(error, text);
    setFinished(true);
    reportEnd();
}

void HttpExchange::dropConnection()
{
    if (!connection)
        return;
    // Disconnecting comes before abort(), which can itself emit `disconnected` and would lead back
    // into connectionClosed().
    QObject::disconnect(connection, nullptr, this, nullptr);
    connection->abort();
    // It may be the connection whose signal is being delivered.
    connection->deleteLater();
    connection = nullptr;
}

void HttpExchange::reportEnd()
{
    // From the event loop, never from inside the connection's own signal or the constructor: whoever
    // waits may start the next request on the same connection, or delete the client.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If the reply is deleted before the event loop gets here, the queued call is
            // discarded with it.
            if (error() != NoError)
                emit errorOccurred(error());
            emit finished();
            if (client)
                emit client->finished(this);
        },
        Qt::QueuedConnection);
}

void HttpExchange::abort()
{
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

// Closing an unfinished reply cancels it; a finished one keeps its result.
void HttpExchange::close()
{
    abort();
    QNetworkReply::close();
}

qint64 HttpExchange::bytesAvailable() const
{
    return reader.body.size() - readOffset + QNetworkReply::bytesAvailable();
}

qint64 HttpExchange::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, reader.body.size() - readOffset);
    // Zero means that nothing is there yet, -1 that nothing more will come. With 10 body bytes, 6
    // already read and room for 8, the call copies 4 and the next one gets here.
    if (count <= 0)
        return ended ? -1 : 0;
    std::memcpy(data, reader.body.constData() + readOffset, size_t(count));
    readOffset += count;
    return count;
}

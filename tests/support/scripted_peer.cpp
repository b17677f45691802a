#include "scripted_peer.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Index just past the end of a complete request in `buffer`, or -1 while it is incomplete.
qsizetype completeRequestEnd(const QByteArray& buffer, RecordedRequest& request)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request = RecordedRequest{first.value(0), first.value(1), {}, {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    if (request.header("transfer-encoding").toLower() == "chunked") {
        qsizetype at = bodyStart;
        QByteArray body;
        while (true) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", at);
            if (lineEnd < 0)
                return -1;
            bool ok = false;
            const qsizetype size = buffer.mid(at, lineEnd - at).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return -1;
            at = lineEnd + 2;
            if (size == 0) {
                if (buffer.size() < at + 2)
                    return -1;
                request.body = body;
                return at + 2;
            }
            if (buffer.size() < at + size + 2)
                return -1;
            body += buffer.mid(at, size);
            at += size + 2;
        }
    }
    const qsizetype length = request.header("content-length").toLongLong();
    if (buffer.size() < bodyStart + length)
        return -1;
    request.body = buffer.mid(bodyStart, length);
    return bodyStart + length;
}

}

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key == name.toLower())
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers)
        if (entry.first == name.toLower())
            return true;
    return false;
}

ScriptedPeer::Answer ScriptedPeer::json(int status, const QByteArray& body, const QList<QByteArray>& headers)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    bool typed = false;
    for (const QByteArray& header : headers) {
        bytes += header + "\r\n";
        typed = typed || header.toLower().startsWith("content-type:");
    }
    if (!typed)
        bytes += "content-type: application/json; charset=utf-8\r\n";
    bytes += "content-length: " + QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n" + body;
    return {Answer::Kind::Bytes, bytes};
}

ScriptedPeer::Answer ScriptedPeer::keptOpen(int status, const QByteArray& body, const QList<QByteArray>& headers)
{
    QByteArray bytes = json(status, body, headers).bytes;
    bytes.replace("connection: close\r\n", "");
    return {Answer::Kind::KeepOpen, bytes};
}

ScriptedPeer::Answer ScriptedPeer::raw(const QByteArray& bytes)
{
    return {Answer::Kind::Bytes, bytes};
}

ScriptedPeer::Answer ScriptedPeer::closeAfterRequest()
{
    return {Answer::Kind::CloseAfterRequest, {}};
}

ScriptedPeer::Answer ScriptedPeer::hold()
{
    return {Answer::Kind::Hold, {}};
}

ScriptedPeer::Answer ScriptedPeer::stallAfter(const QByteArray& bytes)
{
    return {Answer::Kind::StallAfter, bytes};
}

ScriptedPeer::Answer ScriptedPeer::trickle(const QByteArray& bytes, int pieces, int interval)
{
    return {Answer::Kind::Trickle, bytes, pieces, interval};
}

ScriptedPeer::Answer ScriptedPeer::reset()
{
    return {Answer::Kind::Reset, {}};
}

ScriptedPeer::Answer ScriptedPeer::lost()
{
    return {Answer::Kind::Lost, {}};
}

ScriptedPeer::ScriptedPeer() : server(std::make_unique<QTcpServer>())
{
    listen();
}

ScriptedPeer::ScriptedPeer(const QSslConfiguration& tls) : secure(true)
{
    auto tlsServer = std::make_unique<QSslServer>();
    tlsServer->setSslConfiguration(tls);
    connect(tlsServer.get(), &QSslServer::startedEncryptionHandshake, this, [this] { ++handshakes; });
    connect(tlsServer.get(), &QSslServer::errorOccurred, this, [this] { ++failedHandshakes; });
    server = std::move(tlsServer);
    listen();
}

ScriptedPeer::~ScriptedPeer() = default;

void ScriptedPeer::listen()
{
    // Over TLS a connection is handed over once its handshake has succeeded.
    if (secure)
        connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &ScriptedPeer::onConnection);
    else
        connect(server.get(), &QTcpServer::newConnection, this, &ScriptedPeer::onConnection);
    server->listen(QHostAddress::LocalHost, 0);
}

QString ScriptedPeer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(secure ? u"https" : u"http").arg(server->serverPort());
}

void ScriptedPeer::enqueue(const Answer& answer)
{
    script.push_back(answer);
}

void ScriptedPeer::setFallback(std::function<Answer(const RecordedRequest&)> handler)
{
    fallback = std::move(handler);
}

void ScriptedPeer::releaseHeld(const Answer& answer)
{
    while (!held.empty()) {
        QPointer<QTcpSocket> socket = held.front();
        held.pop_front();
        if (socket) {
            send(socket, answer.bytes);
            return;
        }
    }
}

void ScriptedPeer::onConnection()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        ++connections;
        socket->setParent(this);
        socket->setProperty("buffer", QByteArray());
        socket->setProperty("connection", connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedPeer::onData(QTcpSocket* socket)
{
    if (socket->property("lost").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    RecordedRequest request;
    const qsizetype end = completeRequestEnd(buffer, request);
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", buffer.mid(end));
    request.connection = socket->property("connection").toInt();
    requests.append(request);
    answer(socket, request);
}

void ScriptedPeer::answer(QTcpSocket* socket, const RecordedRequest& request)
{
    Answer next;
    if (!script.empty()) {
        next = script.front();
        script.pop_front();
    } else if (fallback) {
        next = fallback(request);
    } else {
        next = json(500, R"({"error":"Aucune réponse prévue."})");
    }
    switch (next.kind) {
    case Answer::Kind::Bytes: send(socket, next.bytes); break;
    case Answer::Kind::CloseAfterRequest: socket->disconnectFromHost(); break;
    case Answer::Kind::Hold: held.push_back(socket); break;
    case Answer::Kind::StallAfter:
        socket->write(next.bytes);
        held.push_back(socket);
        break;
    case Answer::Kind::Trickle: trickle(socket, next.bytes, next.pieces, next.interval); break;
    case Answer::Kind::KeepOpen:
        socket->write(next.bytes);
        socket->flush();
        break;
    case Answer::Kind::Reset: {
        // A zero linger makes the close a reset rather than an orderly end.
        const linger now{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        socket->abort();
        break;
    }
    case Answer::Kind::Lost:
        lostRequests.append(requests.takeLast());
        socket->setProperty("lost", true);
        break;
    }
}

void ScriptedPeer::trickle(QPointer<QTcpSocket> socket, QByteArray bytes, int pieces, int interval)
{
    const qsizetype size = (bytes.size() + pieces - 1) / pieces;
    if (!socket)
        return;
    if (pieces <= 1 || bytes.size() <= size) {
        send(socket, bytes);
        return;
    }
    socket->write(bytes.left(size));
    socket->flush();
    QTimer::singleShot(interval, this, [this, socket, rest = bytes.mid(size), pieces, interval] {
        trickle(socket, rest, pieces - 1, interval);
    });
}

void ScriptedPeer::send(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    socket->flush();
    socket->disconnectFromHost();
}

QList<RecordedRequest> ScriptedPeer::requestsTo(const QByteArray& path, const QByteArray& method) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : requests)
        if (request.path() == path && (method.isEmpty() || request.method == method))
            found.append(request);
    return found;
}

ScriptedPeer::Answer PathRoutes::answer(const RecordedRequest& request)
{
    const QByteArray path = request.path();
    auto& queue = queued[path];
    if (!queue.empty()) {
        ScriptedPeer::Answer next = queue.front();
        queue.pop_front();
        return next;
    }
    const auto found = standing.find(path);
    return found != standing.end() ? found->second : ScriptedPeer::json(404, R"({"error":"Introuvable"})");
}

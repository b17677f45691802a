#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QSslConfiguration;
class QTcpSocket;

// One request as the peer received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in wire order
    QByteArray body;
    // Which of the peer's connections carried it, counted from 1.
    int connection = 0;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The target without its query.
    QByteArray path() const { return target.split('?').first(); }
};

// An HTTP peer on loopback that records every request and answers from a script: exact bytes, a
// close after reading the request, or no answer until the test releases it. Over TLS when given a
// server configuration (certificate and key).
class ScriptedPeer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        enum class Kind { Bytes, CloseAfterRequest, Hold, StallAfter, Trickle, KeepOpen, Reset, Lost };
        Kind kind = Kind::Bytes;
        QByteArray bytes;
        // Trickle: the bytes go in this many pieces, one every `interval` milliseconds.
        int pieces = 1;
        int interval = 0;
    };
    // A complete answer with a JSON (or any) body; `headers` are extra "name: value" lines.
    static Answer json(int status, const QByteArray& body, const QList<QByteArray>& headers = {});
    // Exactly these bytes, then the connection closes.
    static Answer raw(const QByteArray& bytes);
    // A complete JSON answer after which the connection stays open for the next request.
    static Answer keptOpen(int status, const QByteArray& body, const QList<QByteArray>& headers = {});
    static Answer closeAfterRequest();
    static Answer hold();
    // These bytes, then silence with the connection left open (an answer that stalls midway).
    static Answer stallAfter(const QByteArray& bytes);
    // These bytes in `pieces` pieces, `interval` ms apart, then the connection closes (a slow link).
    static Answer trickle(const QByteArray& bytes, int pieces, int interval);
    // The connection reset (RST) as soon as the request is read, without an answer.
    static Answer reset();
    // The request never arrives: it goes to `lost` instead of `requests`, nothing more is read from
    // its connection and no answer comes, the connection left open (a NAT that forgot it).
    static Answer lost();

    ScriptedPeer();
    explicit ScriptedPeer(const QSslConfiguration& tls);
    ~ScriptedPeer() override;

    QString baseUrl() const;
    void enqueue(const Answer& answer);
    // Answers every request that the queue does not cover.
    void setFallback(std::function<Answer(const RecordedRequest&)> fallback);
    // Answers the oldest request still held.
    void releaseHeld(const Answer& answer);
    int heldCount() const { return int(held.size()); }
    // From now on a connection is refused: nothing listens on the port any more.
    void stopListening() { server->close(); }

    // The requests received for `path` (query left out), with `method` when one is given, in order.
    QList<RecordedRequest> requestsTo(const QByteArray& path, const QByteArray& method = {}) const;

    QList<RecordedRequest> requests;
    QList<RecordedRequest> lostRequests;
    int connections = 0;
    // Over TLS: the handshakes begun and the ones that failed.
    int handshakes = 0;
    int failedHandshakes = 0;

private:
    void onConnection();
    void onData(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);
    static void send(QTcpSocket* socket, const QByteArray& bytes);
    void trickle(QPointer<QTcpSocket> socket, QByteArray bytes, int pieces, int interval);

    void listen();

    std::unique_ptr<QTcpServer> server;
    bool secure = false;
    std::deque<Answer> script;
    std::function<Answer(const RecordedRequest&)> fallback;
    std::deque<QPointer<QTcpSocket>> held;
};

Q_DECLARE_METATYPE(ScriptedPeer::Answer)

// Answers by path, the query left out: first what is queued for that path, in order, then the path's
// standing answer, else 404. Install with `peer.setFallback(routes.handler())`.
struct PathRoutes {
    std::map<QByteArray, std::deque<ScriptedPeer::Answer>> queued;
    std::map<QByteArray, ScriptedPeer::Answer> standing;

    ScriptedPeer::Answer answer(const RecordedRequest& request);
    std::function<ScriptedPeer::Answer(const RecordedRequest&)> handler()
    {
        return [this](const RecordedRequest& request) { return answer(request); };
    }
};

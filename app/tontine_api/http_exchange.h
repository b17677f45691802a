#pragma once

#include "http_answer_reader.h"

#include <QAbstractSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

class HttpClient;

// One request and its answer over HTTP/1.1, on the thread that made it: it opens a connection (TLS
// for https, with the request's TLS settings and the host's name checked) or, for a read, takes an
// open one to the same origin; writes the request; reads the answer with HttpAnswerReader and gives
// the connection back when the answer ended cleanly. It asks for gzip answers and decodes them. It
// reports as the toolkit's replies do: status and headers when the head is read, then finished,
// with the toolkit's error codes.
//
// A connection kept open can be closed by the server just as a request goes out on it. A read (GET,
// HEAD) that meets this before any byte of its answer is sent once more on a new connection; every
// other request always goes on a new connection, so it cannot meet this, and is never sent twice.
class HttpExchange : public QNetworkReply {
public:
    HttpExchange(HttpClient& client, QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                 QByteArray body);

    void abort() override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QString composeRequest(const QByteArray& verb, const QByteArray& body);
    void start(bool mayReuse);
    bool retryOnANewConnection();
    void watch();
    void send();
    void readAnswer();
    void showHead();
    // The answer's body is gzip: it is decoded once whole.
    bool isCompressed() const;
    void connectionClosed();
    void connectionFailed(QAbstractSocket::SocketError error);
    void finish(bool bytesAfterTheAnswer);
    void fail(NetworkError error, const QString& text);
    void dropConnection();
    void reportEnd();

    QPointer<HttpClient> client;
    bool secure = false;
    quint16 port = 0;
    QString origin;
    QByteArray message;
    QAbstractSocket* connection = nullptr;
    bool isRead = false;
    bool reused = false;
    bool answerBegan = false;
    HttpAnswerReader reader;
    bool headShown = false;
    bool sentShown = false;
    bool ended = false;
    qint64 readOffset = 0;
};

#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>

class QAbstractSocket;

// The program's HTTP client. It is the toolkit's network manager, except that http and https
// requests are carried by HttpExchange on the calling thread, over the toolkit's own sockets. The
// manager's own HTTP engine runs on a thread of its own: every exchange with it took dozens of
// cross-thread wake-ups, and over plain http one system call per byte of the answer's head. This
// client never sends a request twice, follows no redirect and keeps no cookie jar.
class HttpClient : public QNetworkAccessManager {
public:
    explicit HttpClient(QObject* parent = nullptr);

    // An open connection to `origin` ("scheme://host:port") left by a finished exchange, or null.
    QAbstractSocket* takeIdleConnection(const QString& origin);
    // Keeps a connection whose last answer ended cleanly for the next request to `origin`; it is
    // closed if the peer sends anything or closes it while it waits.
    void keepIdle(const QString& origin, QAbstractSocket* connection);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    void forget(const QString& origin, QAbstractSocket* connection);

    QHash<QString, QList<QAbstractSocket*>> idle;
};

#include "http_client.h"

#include "http_exchange.h"

#include <QAbstractSocket>

namespace {

// Connections kept open per origin; the program rarely has more requests than this under way.
constexpr qsizetype maxIdlePerOrigin = 6;

}

HttpClient::HttpClient(QObject* parent) : QNetworkAccessManager(parent) {}

QNetworkReply* HttpClient::createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(operation, request, body);
    return new HttpExchange(*this, operation, request, body ? body->readAll() : QByteArray());
}

QAbstractSocket* HttpClient::takeIdleConnection(const QString& origin)
{
    const auto found = idle.find(origin);
    if (found == idle.end())
        return nullptr;
    QList<QAbstractSocket*>& open = *found;
    while (!open.isEmpty()) {
        QAbstractSocket* connection = open.takeLast();
        QObject::disconnect(connection, nullptr, this, nullptr);
        if (connection->state() == QAbstractSocket::ConnectedState && connection->bytesAvailable() == 0)
            return connection;
        connection->abort();
        connection->deleteLater();
    }
    return nullptr;
}

void HttpClient::keepIdle(const QString& origin, QAbstractSocket* connection)
{
    connection->setParent(this);
    QList<QAbstractSocket*>& open = idle[origin];
    if (open.size() >= maxIdlePerOrigin)
        forget(origin, open.first());
    open.append(connection);
    // Between requests the peer has nothing to say: anything it sends, or its closing, ends the
    // connection.
    const auto end = [this, origin, connection] { forget(origin, connection); };
    connect(connection, &QAbstractSocket::readyRead, this, end);
    connect(connection, &QAbstractSocket::disconnected, this, end);
    connect(connection, &QAbstractSocket::errorOccurred, this, end);
}

void HttpClient::forget(const QString& origin, QAbstractSocket* connection)
{
    idle[origin].removeOne(connection);
    QObject::disconnect(connection, nullptr, this, nullptr);
    connection->abort();
    // The connection may be the one whose signal is being delivered.
    connection->deleteLater();
}

/*
 * Plays one scripted answer through the signals of a network reply. The constructor only queues
 * the delivery; when it runs, head, failure and end follow in that order, unless an abort has
 * ended the reply first. Reads then draw on the body from a shared position.
 */
#include "fake_reply.h"

#include <QTimer>

#include <cstring>

FakeReply::FakeReply(const QNetworkRequest& request, QByteArray method, FakeAnswer answer, QObject* parent)
    : QNetworkReply(parent), answer(std::move(answer))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::CustomOperation);
    setAttribute(QNetworkRequest::CustomVerbAttribute, method);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The delivery waits for the event loop, so the caller can connect its slots first; with the
    // reply as context, it is dropped if the reply is destroyed earlier.
    QTimer::singleShot(0, this, &FakeReply::deliver);
}

void FakeReply::deliver()
{
    // An abort leaves the queued delivery pending, and this keeps it from finishing the reply
    // twice.
    if (isFinished())
        return;
    if (answer.requestSent)
        emit requestSent();
    if (answer.headArrived && answer.status > 0) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, answer.status);
        if (!answer.setCookie.isEmpty())
            setRawHeader("set-cookie", answer.setCookie);
        emit metaDataChanged();
    }
    // A scripted failure wins over the status; otherwise 503 becomes a server error and 404 a
    // content error, both with their body kept.
    QNetworkReply::NetworkError error = answer.error;
    // As the HTTP client does, an error status is reported as an error of the content or server range.
    if (error == QNetworkReply::NoError && answer.status >= 400)
        error = answer.status >= 500 ? QNetworkReply::InternalServerError : QNetworkReply::ContentAccessDenied;
    if (error != QNetworkReply::NoError) {
        setError(error, QStringLiteral("scripted failure"));
        emit errorOccurred(error);
    }
    if (error != QNetworkReply::NoError && !answer.headArrived)
        answer.body.clear();
    // Set before the signals, so that slots reading to the end get -1 instead of 0.
    setFinished(true);
    emit readyRead();
    emit finished();
}

void FakeReply::abort()
{
    if (isFinished())
        return;
    answer.body.clear();
    setError(QNetworkReply::OperationCanceledError, QStringLiteral("aborted"));
    setFinished(true);
    emit errorOccurred(QNetworkReply::OperationCanceledError);
    emit finished();
}

qint64 FakeReply::bytesAvailable() const
{
    return answer.body.size() - position + QIODevice::bytesAvailable();
}

qint64 FakeReply::readData(char* data, qint64 maxSize)
{
    // With 10 bytes and position 8, a large read gets 2; the next finds none left.
    const qint64 count = qMin(maxSize, qint64(answer.body.size()) - position);
    if (count <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, answer.body.constData() + position, size_t(count));
    position += count;
    return count;
}

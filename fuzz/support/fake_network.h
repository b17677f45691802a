#pragma once

#include "fake_answer.h"

#include <QList>
#include <QNetworkAccessManager>

// An HTTP client that never touches the network: every request gets `answer`, delivered through
// the event loop as a real reply would be.
class FakeNetwork : public QNetworkAccessManager {
public:
    FakeAnswer answer;
    // The raw "cookie" header of each request, in order.
    QList<QByteArray> sentCookies;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;
};

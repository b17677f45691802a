#pragma once

#include "fake_answer.h"

#include <QNetworkReply>

// A reply that delivers a scripted answer through the event loop, as the HTTP client would: the head
// (status, cookies) first, then the end with the body readable or a failure.
class FakeReply : public QNetworkReply {
    Q_OBJECT
public:
    FakeReply(const QNetworkRequest& request, QByteArray method, FakeAnswer answer, QObject* parent);

    void abort() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void deliver();

    FakeAnswer answer;
    qint64 position = 0;
};

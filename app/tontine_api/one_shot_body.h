#pragma once

#include <QIODevice>

// A request body that can be read exactly once. The toolkit's network manager resends a request by
// itself when a connection closes before the answer, rewinding the body to do so; a device that
// refuses to rewind makes it fail the request instead, so a POST that records money never reaches
// the server twice, whichever network manager TontineApi is given.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray content;
    qint64 position = 0;
};

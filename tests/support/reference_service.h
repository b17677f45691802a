#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real reference service, started on a free loopback port with a fresh demo database.
class ReferenceService {
public:
    explicit ReferenceService(const QString& dataSet = QStringLiteral("--demo"));
    ~ReferenceService();

    bool isRunning() const { return port != 0; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

private:
    QTemporaryDir folder;
    QProcess process;
    int port = 0;
};

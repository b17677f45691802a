#pragma once

#include "test_certificates.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real reference service, started on a free loopback port with a fresh demo database; over https
// with the certificate given.
class ReferenceService {
public:
    explicit ReferenceService(const QString& dataSet = QStringLiteral("--demo"));
    // With the data set given by these options ("--company-size", "2000").
    explicit ReferenceService(const QStringList& dataSet);
    explicit ReferenceService(const TestCertificateAuthority::Issued& certificate);
    ~ReferenceService();

    bool isRunning() const { return port != 0; }
    QString baseUrl() const { return QStringLiteral("%1://127.0.0.1:%2").arg(secure ? u"https" : u"http").arg(port); }
    // The service's own SQLite file, for a test that counts what it holds.
    QString databasePath() const { return folder.filePath(QStringLiteral("tontine.sqlite")); }

private:
    void start(const QStringList& arguments);

    QTemporaryDir folder;
    QProcess process;
    int port = 0;
    bool secure = false;
};

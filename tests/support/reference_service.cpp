#include "reference_service.h"

#include <QRegularExpression>

ReferenceService::ReferenceService(const QString& dataSet)
{
    start({dataSet});
}

ReferenceService::ReferenceService(const QStringList& dataSet)
{
    start(dataSet);
}

ReferenceService::ReferenceService(const TestCertificateAuthority::Issued& certificate) : secure(true)
{
    start({QStringLiteral("--demo"), QStringLiteral("--tls-cert"), certificate.certificatePath,
           QStringLiteral("--tls-key"), certificate.keyPath});
}

void ReferenceService::start(const QStringList& arguments)
{
    process.setProgram(QStringLiteral(TONTINE_SERVER_PATH));
    process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-port"),
                                     QStringLiteral("--db"), databasePath()}
                         + arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return;
    // The service says which port it took once it listens.
    QByteArray output;
    const QRegularExpression portLine(QStringLiteral("^PORT (\\d+)$"), QRegularExpression::MultilineOption);
    while (process.state() == QProcess::Running && process.waitForReadyRead(30000)) {
        output += process.readAllStandardOutput();
        const auto match = portLine.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            port = match.captured(1).toInt();
            break;
        }
    }
}

ReferenceService::~ReferenceService()
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

#pragma once

#include "test_certificates.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Real servers that nobody on this project wrote, started for a test in a folder of their own and
// stopped with it: Debian's nginx in front of a service as a company would put it, Debian's squid as
// an office's forward proxy, and a link that delays, throttles, stalls and drops like a mobile one.

// A free TCP port on loopback at the time of the call.
int freeLoopbackPort();

// nginx in front of an http service on loopback: https with a certificate of the test authority,
// HTTP/2 offered, gzip on, short keep-alive limits, answers passed on as they come. Its access log
// records, per request, the connection, the protocol and whether the TLS session was resumed.
class NginxFront {
public:
    struct Settings {
        int keepaliveTimeoutSeconds = 2;
        int keepaliveRequests = 4;
    };
    struct LoggedRequest {
        QByteArray connection;
        int requestOnConnection = 0;
        bool sessionResumed = false;
        QByteArray protocol;
        QByteArray method;
        QByteArray path;
        int status = 0;
        qint64 bodyBytes = 0;
        QByteArray contentEncoding;
    };

    NginxFront(const TestCertificateAuthority::Issued& certificate, int upstreamPort);
    NginxFront(const TestCertificateAuthority::Issued& certificate, int upstreamPort, Settings settings);
    ~NginxFront();

    bool isRunning() const { return listening; }
    int port() const { return listenPort; }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(listenPort); }
    QString errorLog() const;
    QList<LoggedRequest> log() const;

private:
    QTemporaryDir folder;
    QProcess process;
    int listenPort = 0;
    bool listening = false;
};

// squid as a forward proxy on loopback that lets tunnels (CONNECT) and plain HTTP requests through
// to `allowedPort` only, with Basic authentication when a user is given.
class SquidProxy {
public:
    explicit SquidProxy(int allowedPort, const QString& user = {}, const QString& password = {});
    ~SquidProxy();

    bool isRunning() const { return listening; }
    int port() const { return listenPort; }
    QString startupLog() const;
    // The access log's lines, one a request (CONNECTs included).
    QList<QByteArray> log() const;

private:
    QTemporaryDir folder;
    QProcess process;
    int listenPort = 0;
    bool listening = false;
};

// The tests' own link emulator (link_proxy.py) in front of `targetPort`: latency, a rate, stalls,
// resets and silent drops, set at start with its command-line options and changed with `command`.
class LinkProxy {
public:
    LinkProxy(int targetPort, const QStringList& options = {});
    ~LinkProxy();

    bool isRunning() const { return listenPort != 0; }
    int port() const { return listenPort; }
    // Sends one control line ("stats", "set delay-ms 100", "blackhole" ...) and returns its answer.
    QString command(const QString& line);
    // A count from "stats": "connections", "open", "tls_hellos", "up_bytes", "down_bytes".
    qint64 stat(const QString& name);

private:
    QProcess process;
    int listenPort = 0;
};

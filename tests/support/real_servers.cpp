/*
 * Runs nginx, Squid and a Python link emulator as child processes on loopback, so that tests talk
 * to real servers. For nginx and Squid, a constructor picks a free port, writes a configuration
 * into the object's folder, then blocks until the port accepts connections; their logs are read
 * back from files in that folder. The link emulator reports its own port on its standard output
 * and afterwards answers commands over the same pipes. A failed start throws nothing here: it
 * shows only in the listening state or port the constructor leaves. Destructors end the process
 * before the members are destroyed.
 */
#include "real_servers.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

namespace {

// Upper limit for a server's port to accept and for the link emulator's PORT line; both waits end
// as soon as the awaited thing happens.
constexpr int startSeconds = 20;

// A short write counts as failure. The file is closed on return, before any server is started on
// it.
bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// An unreadable or absent file reads as empty, so a log that does not exist yet gives no lines.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until something accepts connections on the port, or the process ends, or time runs out.
bool waitUntilListening(QProcess& process, int port)
{
    const QDeadlineTimer deadline(startSeconds * 1000);
    while (!deadline.hasExpired()) {
        if (process.state() == QProcess::NotRunning)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (probe.waitForConnected(200))
            return true;
        // Spaces the attempts, since a refused loopback connection fails at once, and lets
        // QProcess notice an exit without an event loop; the state check above relies on that.
        process.waitForFinished(50);
    }
    return false;
}

// Starts a server in the foreground and waits until it listens on `port`.
bool launch(QProcess& process, const QString& program, const QStringList& arguments, int port)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    return process.waitForStarted(10000) && waitUntilListening(process, port);
}

// Asks first and kills after five seconds. The last wait collects a killed process and returns at
// once for one that has already ended.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// Servers that drop to an unprivileged user when started as root must be able to write here.
void openToAll(const QString& folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

}

int freeLoopbackPort()
{
    // Port 0 lets the system choose. The listener closes on return, which frees the number for the
    // server about to bind it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

NginxFront::NginxFront(const TestCertificateAuthority::Issued& certificate, int upstreamPort)
    : NginxFront(certificate, upstreamPort, Settings{})
{
}

NginxFront::NginxFront(const TestCertificateAuthority::Issued& certificate, int upstreamPort, Settings settings)
{
    listenPort = freeLoopbackPort();
    const QString dir = folder.path();
    QByteArray config;
    QTextStream out(&config);
    // With no daemon and no master process, the child started here is the server itself, so its
    // state and its termination are nginx's own. The temporary paths keep nginx's files inside the
    // folder. The order of the fields in `log_format` is the one log() reads by index: change both
    // together. HTTP/1.1 and the emptied Connection header are what let `keepalive 4` reuse
    // upstream connections, and with buffering off an answer is passed on as it arrives.
    out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log warn;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n"
        << "  log_format tontine '$connection $connection_requests $ssl_session_reused $server_protocol "
           "$request_method $uri $status $body_bytes_sent $sent_http_content_encoding';\n"
        << "  access_log " << dir << "/access.log tontine;\n"
        << "  client_body_temp_path " << dir << "/body;\n  proxy_temp_path " << dir << "/proxy;\n"
        << "  fastcgi_temp_path " << dir << "/fastcgi;\n  uwsgi_temp_path " << dir << "/uwsgi;\n"
        << "  scgi_temp_path " << dir << "/scgi;\n"
        << "  keepalive_timeout " << settings.keepaliveTimeoutSeconds << "s;\n"
        << "  keepalive_requests " << settings.keepaliveRequests << ";\n"
        << "  gzip on;\n  gzip_types application/json;\n  gzip_min_length 256;\n"
        << "  upstream tontine { server 127.0.0.1:" << upstreamPort << "; keepalive 4; }\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << listenPort << " ssl http2;\n"
        << "    ssl_certificate " << certificate.certificatePath << ";\n"
        << "    ssl_certificate_key " << certificate.keyPath << ";\n"
        << "    ssl_session_cache shared:tontine:1m;\n"
        << "    location / {\n"
        << "      proxy_pass http://tontine;\n      proxy_http_version 1.1;\n"
        << "      proxy_set_header Connection \"\";\n      proxy_set_header Host $host;\n"
        << "      proxy_buffering off;\n"
        << "    }\n  }\n}\n";
    // The stream holds text back until flushed; without this the configuration could be written
    // without its end.
    out.flush();
    if (!writeFile(dir + QStringLiteral("/nginx.conf"), config))
        return;
    // `-e` names the error log used before the configuration has been read, so early failures also
    // reach errorLog().
    listening = launch(process, QStringLiteral("/usr/sbin/nginx"),
                       {QStringLiteral("-p"), dir, QStringLiteral("-c"), dir + QStringLiteral("/nginx.conf"),
                        QStringLiteral("-e"), dir + QStringLiteral("/error.log")},
                       listenPort);
}

NginxFront::~NginxFront()
{
    stop(process);
}

QString NginxFront::errorLog() const
{
    return QString::fromUtf8(readFile(folder.filePath(QStringLiteral("error.log"))));
}

// nginx logs a request when it ends, so one still in progress is not in the list. Entries with the
// same `connection` shared one client connection.
QList<NginxFront::LoggedRequest> NginxFront::log() const
{
    QList<LoggedRequest> requests;
    for (const QByteArray& line : readFile(folder.filePath(QStringLiteral("access.log"))).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Skips the empty piece after the final newline, as well as any line without the nine
        // fields.
        if (fields.size() < 9)
            continue;
        LoggedRequest request;
        request.connection = fields[0];
        request.requestOnConnection = fields[1].toInt();
        request.sessionResumed = fields[2] == "r";
        request.protocol = fields[3];
        request.method = fields[4];
        request.path = fields[5];
        request.status = fields[6].toInt();
        request.bodyBytes = fields[7].toLongLong();
        // nginx writes "-" for a header that was not sent.
        request.contentEncoding = fields[8] == "-" ? QByteArray() : fields[8];
        requests.append(request);
    }
    return requests;
}

// An empty user gives a proxy without sign-in. `shutdown_lifetime 0` lets Squid end without
// waiting for open connections, within the time stop() allows.
SquidProxy::SquidProxy(int allowedPort, const QString& user, const QString& password)
{
    listenPort = freeLoopbackPort();
    const QString dir = folder.path();
    openToAll(dir);
    QByteArray config;
    QTextStream out(&config);
    out << "http_port 127.0.0.1:" << listenPort << "\n"
        << "pid_filename " << dir << "/squid.pid\n"
        << "cache_log " << dir << "/cache.log\n"
        << "access_log stdio:" << dir << "/access.log\n"
        << "coredump_dir " << dir << "\n"
        << "cache deny all\ncache_mem 8 MB\nshutdown_lifetime 0 seconds\n"
        << "acl CONNECT method CONNECT\n"
        << "acl allowed_port port " << allowedPort << "\n";
    if (!user.isEmpty()) {
        // The password file holds a salted hash, as an office's would.
        QProcess hash;
        hash.start(QStringLiteral("openssl"),
                   {QStringLiteral("passwd"), QStringLiteral("-apr1"), QStringLiteral("-stdin")});
        hash.write(password.toUtf8() + '\n');
        // openssl reads passwords until its input ends; left open, it would keep waiting and use
        // up the ten seconds below.
        hash.closeWriteChannel();
        hash.waitForFinished(10000);
        const QByteArray hashed = hash.readAllStandardOutput().trimmed();
        // Empty output covers both an openssl that did not start and one that failed.
        if (hashed.isEmpty() || !writeFile(dir + QStringLiteral("/passwords"), user.toUtf8() + ':' + hashed + '\n'))
            return;
        // The helper may run as another user than this process and must still read the file.
        QFile::setPermissions(dir + QStringLiteral("/passwords"),
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Squid applies the first `http_access` rule that matches, so this refusal must come
        // before the port rule: a request without valid credentials is asked for them even when
        // its port is allowed.
        out << "auth_param basic program /usr/lib/squid/basic_ncsa_auth " << dir << "/passwords\n"
            << "auth_param basic realm Proxy de test\n"
            << "acl signed_in proxy_auth REQUIRED\n"
            << "http_access deny !signed_in\n";
    }
    // Tunnels (CONNECT) and plain HTTP requests alike, to that port only.
    out << "http_access allow allowed_port\nhttp_access deny all\n";
    out.flush();
    if (!writeFile(dir + QStringLiteral("/squid.conf"), config))
        return;
    // `-N` keeps Squid in the foreground; otherwise the child would exit and launch() would take
    // that for a failed start.
    listening = launch(process, QStringLiteral("/usr/sbin/squid"),
                       {QStringLiteral("-N"), QStringLiteral("-f"), dir + QStringLiteral("/squid.conf")}, listenPort);
}

SquidProxy::~SquidProxy()
{
    stop(process);
}

QString SquidProxy::startupLog() const
{
    return QString::fromUtf8(readFile(folder.filePath(QStringLiteral("cache.log"))));
}

QList<QByteArray> SquidProxy::log() const
{
    QList<QByteArray> lines = readFile(folder.filePath(QStringLiteral("access.log"))).split('\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece, which is dropped here.
    lines.removeAll(QByteArray());
    return lines;
}

LinkProxy::LinkProxy(int targetPort, const QStringList& options)
{
    process.setProgram(QStringLiteral("python3"));
    process.setArguments(QStringList{QStringLiteral(SAVO_TEST_SUPPORT_DIR "/link_proxy.py"), QStringLiteral("--target"),
                                     QStringLiteral("127.0.0.1:%1").arg(targetPort)}
                         + options);
    process.start();
    if (!process.waitForStarted(10000))
        return;
    const QRegularExpression portLine(QStringLiteral("^PORT (\\d+)$"));
    const QDeadlineTimer deadline(startSeconds * 1000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        // A line already buffered is taken without waiting, since no new data may follow it.
        if (!process.canReadLine() && !process.waitForReadyRead(200))
            continue;
        const auto match = portLine.match(QString::fromUtf8(process.readLine()).trimmed());
        if (match.hasMatch()) {
            listenPort = match.captured(1).toInt();
            return;
        }
    }
}

LinkProxy::~LinkProxy()
{
    // Its standard input closing ends it; a stuck one is ended all the same.
    process.closeWriteChannel();
    if (!process.waitForFinished(3000))
        stop(process);
}

// Sends one line and returns the one line that answers it, or an empty string if the process ends
// or stays silent for ten seconds.
QString LinkProxy::command(const QString& line)
{
    process.write(line.toUtf8() + '\n');
    process.waitForBytesWritten(5000);
    const QDeadlineTimer deadline(10000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return QString::fromUtf8(process.readLine()).trimmed();
}

qint64 LinkProxy::stat(const QString& name)
{
    // The word boundary keeps a name from matching the tail of a longer one: in "unsent=3
    // sent=12", `sent` gives 12. A missing field or an empty answer gives -1, which no counter can
    // hold as the pattern takes digits only.
    const QRegularExpression field(QStringLiteral("\\b%1=(\\d+)").arg(name));
    const auto match = field.match(command(QStringLiteral("stats")));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Sequential reads of the client dashboard through TontineApi against curl making the same requests
// over one kept-alive connection, in turns: "api_reads_ms" is the median time of the reads in this
// process (request, answer, parse), "curl_reads_ms" the median of the sum of curl's own transfer
// times (its start and its first connection left out), "curl_connections" the connections curl
// opened for one turn. "client_reads_ms" is the same reads made with the program's HTTP client alone
// (no parse), to tell the client's share from TontineApi's own; "qt_manager_reads_ms" the same with
// the toolkit's network manager as it comes, without the program's settings. With --ca, the address
// is an https one whose certificate that authority signed; --prefix goes before every figure's name.
#include "bench_support.h"
#include "tontine_api/network_client.h"
#include "tontine_api/reply_finished.h"
#include "tontine_api/tontine_api.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString baseUrl = argument(arguments, QStringLiteral("--base-url"), QString());
    const int count = argument(arguments, QStringLiteral("--count"), QStringLiteral("1000")).toInt();
    const int rounds = argument(arguments, QStringLiteral("--rounds"), QStringLiteral("5")).toInt();
    if (baseUrl.isEmpty() || count < 1 || rounds < 1) {
        std::fprintf(
            stderr,
            "usage: request_bench --base-url http://127.0.0.1:PORT [--count N] [--rounds N] [--ca FILE] [--prefix NAME]\n");
        return 2;
    }

    const QString authority = argument(arguments, QStringLiteral("--ca"), QString());
    const std::string prefix = argument(arguments, QStringLiteral("--prefix"), QString()).toStdString();
    const auto print = [&prefix](const char* name, double value) { printValue((prefix + name).c_str(), value); };
    if (!authority.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!tls.addCaCertificates(authority)) {
            std::fprintf(stderr, "no certificate in %s\n", qPrintable(authority));
            return 2;
        }
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    TontineApi api(baseUrl, std::make_unique<NetworkClient>());
    runToEnd(api.loginWithCode(QStringLiteral("CL-0001")));
    const auto& cookie = api.currentSessionCookie();
    if (!cookie) {
        std::fprintf(stderr, "the service gave no session\n");
        return 1;
    }

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("requests.curl"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&file);
        out << "silent\nshow-error\n";
        if (!authority.isEmpty())
            out << "cacert = \"" << authority << "\"\n";
        out << "header = \"cookie: " << cookie->name() << '=' << cookie->value() << "\"\n";
        out << "header = \"accept: application/json\"\n";
        out << "write-out = \"%{stderr}%{time_total} %{num_connects}\\n\"\n";
        for (int i = 0; i < count; ++i)
            out << "url = \"" << baseUrl << "/api/tontine/dashboard\"\n";
    }

    NetworkClient programClient;
    QNetworkAccessManager toolkitClient;
    QNetworkRequest read(QUrl(baseUrl + QStringLiteral("/api/tontine/dashboard")));
    read.setRawHeader("cookie", cookie->name() + '=' + cookie->value());
    read.setRawHeader("accept", "application/json");
    const auto plainRead = [&](QNetworkAccessManager& client) -> QCoro::Task<bool> {
        QNetworkReply* reply = client.get(read);
        co_await ReplyFinished(reply);
        const bool whole = reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty();
        reply->deleteLater();
        co_return whole;
    };

    std::vector<double> ours, theirs, library, toolkit;
    int connections = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            const Json answer = runToEnd(api.dashboard());
            if (!answer.contains("cards")) {
                std::fprintf(stderr, "the dashboard came without its cards\n");
                return 1;
            }
        }
        ours.push_back(timer.nsecsElapsed() / 1e6);

        const std::pair<QNetworkAccessManager*, std::vector<double>*> clients[] = {{&programClient, &library},
                                                                                   {&toolkitClient, &toolkit}};
        for (auto [client, times] : clients) {
            timer.start();
            for (int i = 0; i < count; ++i)
                if (!runToEnd(plainRead(*client))) {
                    std::fprintf(stderr, "a plain read failed\n");
                    return 1;
                }
            times->push_back(timer.nsecsElapsed() / 1e6);
        }

        QProcess curl;
        curl.setStandardOutputFile(QProcess::nullDevice());
        curl.start(QStringLiteral("curl"), {QStringLiteral("--config"), config});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return 1;
        }
        double total = 0;
        int lines = 0;
        connections = 0;
        for (const QByteArray& line : curl.readAllStandardError().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() != 2)
                continue;
            total += fields[0].toDouble() * 1e3;
            connections += fields[1].toInt();
            ++lines;
        }
        if (lines != count) {
            std::fprintf(stderr, "curl made %d requests instead of %d\n", lines, count);
            return 1;
        }
        theirs.push_back(total);
    }
    print("api_reads_ms", median(ours));
    print("curl_reads_ms", median(theirs));
    print("client_reads_ms", median(library));
    print("qt_manager_reads_ms", median(toolkit));
    print("curl_connections", connections);
    return 0;
}

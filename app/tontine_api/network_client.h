#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QAuthenticator;
class QNetworkProxy;

// How long the client waits, and how long it keeps what it opened, on links that stall and drop.
struct LinkTimings {
    // A request during which no byte moves for this long ends as a connection failure. A slow
    // answer that keeps moving is never cut.
    std::chrono::milliseconds silence{30'000};
    // A connection left unused this long is closed: mobile carriers forget idle connections
    // silently, and a request sent on a forgotten one would only meet the silence deadline.
    std::chrono::seconds idleExpiry{20};
};

struct ProxyCredentials {
    QString user;
    QString password;
};

// The program's HTTP client: the toolkit's network manager set up for real links. Every request
// has a deadline of silence; connections are kept between requests but expire before carriers
// drop them; HTTP/1.1 only; TLS sessions are resumed; the system's proxy settings apply, and a
// proxy that asks for credentials gets them from `askProxyCredentials` once a run. An answer larger
// than `answerLimit` is cut off.
class NetworkClient : public QNetworkAccessManager {
    Q_OBJECT
public:
    // Asked for a proxy's user name and password; nothing when the user declines.
    using CredentialsAsk = std::function<std::optional<ProxyCredentials>(const QString& proxyHost)>;

    static constexpr qint64 defaultAnswerLimit = qint64(1) << 30;

    explicit NetworkClient(LinkTimings timings = {}, QObject* parent = nullptr);

    const LinkTimings& timings() const { return linkTimings; }
    void setAnswerLimit(qint64 bytes) { answerLimit = bytes; }
    void setProxyCredentialsAsk(CredentialsAsk ask) { askProxyCredentials = std::move(ask); }

    // Opens a connection to `base` ahead of the first request, unless one is likely open already.
    void openAhead(const QUrl& base);

    // Whether the reply was cut off because its answer grew past the limit.
    static bool wasCutForSize(const QNetworkReply& reply);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    void watch(QNetworkReply* reply);
    void onProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* authenticator);

    LinkTimings linkTimings;
    qint64 answerLimit = defaultAnswerLimit;
    CredentialsAsk askProxyCredentials;
    // Held in memory for the run only: never stored, never written anywhere.
    std::optional<ProxyCredentials> proxyCredentials;
    // The last TLS session the server handed out, offered again when a new connection opens.
    QByteArray tlsSession;
    int underWay = 0;
    QElapsedTimer sinceLastUse;
};

#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAuthenticator;
class QNetworkProxy;
class QNetworkProxyQuery;

// How long the client waits, and how long it keeps what it opened, on links that stall and drop.
struct LinkTimings {
    // A request during which no byte moves for this long ends as a connection failure. A slow
    // answer that keeps moving is never cut.
    std::chrono::milliseconds silence{30'000};
    // A connection left unused this long is closed: mobile carriers forget idle connections
    // silently, and a request sent on a forgotten one would only meet the silence deadline. A
    // server that announces a shorter keep-alive gets its own limit, less a margin.
    std::chrono::seconds idleExpiry{20};
};

struct ProxyCredentials {
    QString user;
    QString password;
};

// The program's HTTP client: the toolkit's network manager set up for real links. Every request
// has a deadline of silence; HTTP/1.1 only; TLS sessions are resumed; the system's proxy settings
// apply. An answer larger than `answerLimit` is cut off.
//
// Each request goes through a lane of its own: a network manager of the toolkit that carries one
// request at a time, so that it holds at most one connection and the client knows how long that
// connection has stood idle. A lane whose connection stood idle past the expiry (or whose last
// request failed) drops it before its next request, whatever the other lanes did.
//
// A proxy that asks for credentials gets the pair typed in `askProxyCredentials`, once for every
// request that meets the question: the pair is then given to every request from its first byte
// (on the proxy for tunnels, as a Basic header for plain HTTP). A pair the proxy refuses is
// forgotten at once; the next request asks again. The toolkit's own credential cache is never fed.
class NetworkClient : public QNetworkAccessManager {
    Q_OBJECT
public:
    // Asked for a proxy's user name and password; nothing when the user declines.
    using CredentialsAsk = std::function<std::optional<ProxyCredentials>(const QString& proxyHost)>;

    static constexpr qint64 defaultAnswerLimit = qint64(1) << 30;
    // Set (true) on a request that must go out on a connection opened for it.
    static constexpr QNetworkRequest::Attribute newConnectionAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);

    explicit NetworkClient(LinkTimings timings = {}, QObject* parent = nullptr);
    ~NetworkClient() override;

    const LinkTimings& timings() const { return linkTimings; }
    void setAnswerLimit(qint64 bytes) { answerLimit = bytes; }
    void setProxyCredentialsAsk(CredentialsAsk ask) { askProxyCredentials = std::move(ask); }

    // Opens connections to `base` ahead of the requests to come, so that `count` requests can start
    // at once on connections already open: as many as are missing beside those under way (which
    // stay open after their answer) and those idle and still within their expiry. Nothing is sent on
    // them. Before any answer has told the server's keep-alive limit, a connection opened ahead is
    // taken to last `unannouncedExpiry` (servers commonly close idle connections after 5 s).
    void openAhead(const QUrl& base, int count = 1);
    static constexpr std::chrono::milliseconds unannouncedExpiry{4000};

    // Whether the reply was cut off because its answer grew past the limit.
    static bool wasCutForSize(const QNetworkReply& reply);
    // Whether the request went out on a connection kept from an earlier request and that
    // connection ended before any byte of an answer: the server had closed it meanwhile, so a read
    // may go out once more on a new one.
    static bool lostKeptConnection(const QNetworkReply& reply);
    // Whether a proxy turned the request away for want of credentials: it passed nothing on.
    static bool refusedByProxy(const QNetworkReply& reply);

    // Resumes once no question about a proxy's credentials is open. False when the client went
    // away meanwhile.
    QCoro::Task<bool> proxyQuestionSettled();
    // After the proxy turned `reply` away: true when a pair to send it again with is now held
    // (typed now, or for another request since this one left). False when the user declined, the
    // client went away, or the proxy refused the very pair the request carried; that pair is then
    // forgotten, and the next request asks again.
    QCoro::Task<bool> credentialsAfterRefusal(const QNetworkReply& reply);

    // Keeps the toolkit's warnings that print connection and credential cache keys (which hold a
    // proxy's user name) off the program's output; every other message goes on as before.
    static void keepCredentialsOffTheOutput();

signals:
    // A question about a proxy's credentials has ended (also when the client goes away).
    void proxyQuestionEnded();

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    struct Lane;
    friend class LaneProxies;

    Lane& laneForNextRequest(bool newConnection);
    // Whether the lane holds a connection kept from its last exchange and still within its expiry.
    static bool isFresh(const Lane& lane);
    void watch(QNetworkReply* reply, Lane& lane);
    void onProxyAuthentication(Lane& lane, const QNetworkProxy& proxy);
    void ask(QString proxyHost);
    // The proxies the system (or `setProxy`) gives for `query`, with the held pair on those that
    // carry a tunnel.
    QList<QNetworkProxy> proxiesFor(const QNetworkProxyQuery& query) const;

    LinkTimings linkTimings;
    qint64 answerLimit = defaultAnswerLimit;
    std::vector<std::unique_ptr<Lane>> lanes;

    CredentialsAsk askProxyCredentials;
    // Held in memory for the run only: never stored, never written anywhere. Each pair held gets a
    // number of its own, so that a refusal names the pair it refused.
    std::optional<ProxyCredentials> proxyCredentials;
    int credentialsNumber = 0;
    // The Basic header made of the held pair, for requests to a plain HTTP proxy.
    QByteArray basicProxyAuthorization;
    bool questionOpen = false;
    std::shared_ptr<bool> gone = std::make_shared<bool>(false);

    // The last TLS session the server handed out, offered again when a new connection opens.
    QByteArray tlsSession;
    // How long the server keeps an idle connection, as its last answer told (its Keep-Alive limit, or
    // ours when it announced none); nothing before any answer.
    std::optional<std::chrono::milliseconds> learntExpiry;
};

#include "network_client.h"

#include <QAuthenticator>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <mutex>

namespace {

const char* const cutForSizeProperty = "savoCutForSize";
const char* const onKeptConnectionProperty = "savoOnKeptConnection";
const char* const refusedByProxyProperty = "savoRefusedByProxy";
const char* const proxyHostProperty = "savoProxyHost";
// The number of the pair the request carried, or one of these.
const char* const pairSentProperty = "savoPairSent";
constexpr int noPairSent = -1;
constexpr int olderPairSent = -2;

// The proxy settings of the system this runs on (environment and desktop settings on Linux, the
// Internet settings on Windows), for this client alone rather than for the whole process.
class SystemProxies : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return systemProxyForQuery(query); }
};

bool isTls(const QUrl& url)
{
    return url.scheme() == u"https" || url.scheme() == u"preconnect-https";
}

// How a request to `url` reaches its server through the first of `proxies` the toolkit would take:
// directly, through a plain HTTP proxy that reads the request, or through a tunnel the proxy opens.
enum class Route { direct, plainProxy, tunnel };

Route routeThrough(const QList<QNetworkProxy>& proxies, const QUrl& url)
{
    const bool tls = isTls(url);
    for (const QNetworkProxy& proxy : proxies) {
        const bool http = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
        if (!tls && http && (proxy.capabilities() & QNetworkProxy::CachingCapability))
            return Route::plainProxy;
        if (proxy.isTransparentProxy())
            return proxy.type() == QNetworkProxy::NoProxy ? Route::direct : Route::tunnel;
    }
    return Route::direct;
}

bool isConnectionOpenedAhead(const QNetworkReply& reply)
{
    return reply.url().scheme().startsWith(u"preconnect-");
}

// Whether the connection that carried the finished reply stays open for the next request: only
// after a whole answer that did not announce its close.
bool leavesConnectionOpen(const QNetworkReply& reply, bool preconnect)
{
    if (preconnect)
        return reply.error() == QNetworkReply::NoError;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int error = reply.error();
    // Content (2xx) and server (4xx) errors are whole answers with an error status.
    const bool whole = error == QNetworkReply::NoError || (error > 200 && error < 300) || (error > 400 && error < 500);
    return whole && !reply.rawHeader("connection").toLower().contains("close");
}

// A request must reach the server before its own keep-alive limit runs out, over a link that
// takes its time.
constexpr std::chrono::milliseconds keepAliveMargin{1000};

std::chrono::milliseconds expiryAfter(const QNetworkReply& reply, std::chrono::milliseconds ours)
{
    static const QRegularExpression timeout(QStringLiteral("(?:^|[,;\\s])timeout\\s*=\\s*(\\d{1,6})"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = timeout.match(QString::fromLatin1(reply.rawHeader("keep-alive")));
    if (!match.hasMatch())
        return ours;
    const std::chrono::milliseconds announced = std::chrono::seconds(match.captured(1).toInt()) - keepAliveMargin;
    return std::clamp(announced, std::chrono::milliseconds(0), ours);
}

QtMessageHandler nextHandler = nullptr;

void withoutCacheKeys(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The toolkit's connection and credential caches print their keys, which hold a proxy's user name.
    if (message.startsWith(u"QNetworkAccessCache"))
        return;
    nextHandler(type, context, message);
}

}

// The proxies of a lane: the client's, with the pair it holds on those that carry a tunnel.
class LaneProxies : public QNetworkProxyFactory {
public:
    explicit LaneProxies(const NetworkClient& client) : client(client) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override { return client.proxiesFor(query); }

private:
    const NetworkClient& client;
};

// One request at a time, so at most one connection, whose idle time is known.
struct NetworkClient::Lane {
    QNetworkAccessManager* manager = nullptr;
    QPointer<QNetworkReply> current;
    // Whether it ever opened a connection, and whether the last request left it open.
    bool used = false;
    bool kept = false;
    QElapsedTimer idleSince;
    std::chrono::milliseconds expiry{0};
};

NetworkClient::NetworkClient(LinkTimings timings, QObject* parent) : QNetworkAccessManager(parent), linkTimings(timings)
{
    setTransferTimeout(int(linkTimings.silence.count()));
    setProxyFactory(new SystemProxies);
}

NetworkClient::~NetworkClient()
{
    // Whoever waits for an answer about credentials resumes now and lets go.
    *gone = true;
    emit proxyQuestionEnded();
}

void NetworkClient::keepCredentialsOffTheOutput()
{
    static std::once_flag installed;
    std::call_once(installed, [] { nextHandler = qInstallMessageHandler(withoutCacheKeys); });
}

QList<QNetworkProxy> NetworkClient::proxiesFor(const QNetworkProxyQuery& query) const
{
    // As the toolkit's manager reads its own settings: a factory, else the one proxy set, else the
    // application's.
    QList<QNetworkProxy> proxies;
    if (QNetworkProxyFactory* factory = proxyFactory())
        proxies = factory->queryProxy(query);
    else if (proxy().type() != QNetworkProxy::DefaultProxy)
        proxies = {proxy()};
    else
        proxies = QNetworkProxyFactory::proxyForQuery(query);
    if (proxies.isEmpty())
        proxies = {QNetworkProxy(QNetworkProxy::NoProxy)};
    // A tunnel's proxy gets the pair from its first request on: the toolkit then answers the
    // proxy's question itself, before anything of the request goes out. A plain proxy reads the
    // pair from the request's header instead (see createRequest).
    if (proxyCredentials && routeThrough(proxies, query.url()) == Route::tunnel)
        for (QNetworkProxy& each : proxies)
            if (each.type() != QNetworkProxy::NoProxy) {
                each.setUser(proxyCredentials->user);
                each.setPassword(proxyCredentials->password);
            }
    return proxies;
}

bool NetworkClient::isFresh(const Lane& lane)
{
    return lane.kept && std::chrono::milliseconds(lane.idleSince.elapsed()) < lane.expiry;
}

NetworkClient::Lane& NetworkClient::laneForNextRequest(bool newConnection)
{
    // The free lane whose connection was used last, if it has not stood idle past its expiry.
    Lane* fresh = nullptr;
    for (const auto& lane : lanes)
        if (!newConnection && !lane->current && isFresh(*lane)
            && (!fresh || lane->idleSince.elapsed() < fresh->idleSince.elapsed()))
            fresh = lane.get();
    if (fresh)
        return *fresh;
    // Else a lane whose connection is still being opened ahead: the toolkit gives it to the first
    // request that comes, which so waits for less than a connection of its own would take.
    if (!newConnection)
        for (const auto& lane : lanes)
            if (lane->current && isConnectionOpenedAhead(*lane->current))
                return *lane;
    // Else a free lane starts afresh: whatever connection it still holds may be dead.
    // A lane whose connection is still fresh is left to a later request (a connection opened ahead
    // is one): a new connection goes on a lane that holds none.
    for (const auto& lane : lanes)
        if (!lane->current && !isFresh(*lane)) {
            if (lane->used)
                lane->manager->clearConnectionCache();
            lane->used = lane->kept = false;
            return *lane;
        }
    auto lane = std::make_unique<Lane>();
    lane->manager = new QNetworkAccessManager(this);
    lane->manager->setProxyFactory(new LaneProxies(*this));
    lane->manager->setTransferTimeout(int(linkTimings.silence.count()));
    lane->manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    Lane* raw = lane.get();
    // The toolkit's network thread waits until this returns; the credentials are not given here but
    // to the request sent again (see credentialsAfterRefusal), so this never waits for the user.
    connect(
        lane->manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
        [this, raw](const QNetworkProxy& proxy, QAuthenticator*) { onProxyAuthentication(*raw, proxy); },
        Qt::DirectConnection);
    lanes.push_back(std::move(lane));
    return *raw;
}

QNetworkReply* NetworkClient::createRequest(Operation operation, const QNetworkRequest& original, QIODevice* body)
{
    QNetworkRequest request(original);
    // HTTP/1.1 only: a screen makes one to four requests, and this toolkit's HTTP/2 code carries a
    // published advisory.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                         int(linkTimings.idleExpiry.count()));
    // Compressed answers are decoded up to the answer limit, which is checked below; the toolkit's
    // own ratio check would refuse a large, very regular list.
    request.setDecompressedSafetyCheckThreshold(answerLimit);
    if (isTls(request.url())) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        // A new connection resumes the last session: one round trip less on a slow link.
        tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        if (tls.sessionTicket().isEmpty() && !tlsSession.isEmpty())
            tls.setSessionTicket(tlsSession);
        request.setSslConfiguration(tls);
    }
    // A plain proxy reads the request itself: the pair goes in its header from the first byte on, so
    // that no request meets the proxy's question once the pair is known. (The toolkit would only
    // answer the question by sending the request a second time, which a write's body forbids.)
    int pairSent = noPairSent;
    if (proxyCredentials
        && routeThrough(proxiesFor(QNetworkProxyQuery(request.url())), request.url()) == Route::plainProxy) {
        request.setRawHeader("proxy-authorization", basicProxyAuthorization);
        pairSent = credentialsNumber;
    }

    // A connection opened ahead is a new one, beside those already open.
    const bool preconnect = request.url().scheme().startsWith(u"preconnect-");
    Lane& lane = laneForNextRequest(preconnect || request.attribute(newConnectionAttribute).toBool());
    const bool onKeptConnection = lane.kept;
    QNetworkAccessManager& manager = *lane.manager;
    QNetworkReply* reply = nullptr;
    switch (operation) {
    case HeadOperation: reply = manager.head(request); break;
    case GetOperation: reply = manager.get(request); break;
    case PutOperation: reply = manager.put(request, body); break;
    case PostOperation: reply = manager.post(request, body); break;
    case DeleteOperation: reply = manager.deleteResource(request); break;
    default:
        reply = manager.sendCustomRequest(request,
                                          request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(), body);
    }
    reply->setProperty(onKeptConnectionProperty, onKeptConnection);
    reply->setProperty(pairSentProperty, pairSent);
    lane.current = reply;
    lane.used = true;
    lane.kept = false;
    watch(reply, lane);
    return reply;
}

void NetworkClient::watch(QNetworkReply* reply, Lane& lane)
{
    const bool preconnect = isConnectionOpenedAhead(*reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, preconnect, &lane] {
        // A connection opened ahead has had no answer to tell the server's limit: it lasts as long as
        // the last answer said, or a short while when none has yet.
        if (!preconnect && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            learntExpiry = expiryAfter(*reply, linkTimings.idleExpiry);
        if (lane.current == reply) {
            lane.current.clear();
            lane.kept = leavesConnectionOpen(*reply, preconnect);
            lane.expiry = !preconnect ? expiryAfter(*reply, linkTimings.idleExpiry)
                                      : std::min<std::chrono::milliseconds>(learntExpiry.value_or(unannouncedExpiry),
                                                                            linkTimings.idleExpiry);
            lane.idleSince.start();
        }
        // Only an encrypted connection has a session to resume; asking a plain one would start the
        // TLS library for nothing.
        if (isTls(reply->url())) {
            const QByteArray session = reply->sslConfiguration().sessionTicket();
            if (!session.isEmpty())
                tlsSession = session;
        }
        // The lane's manager made the reply; whoever listens to this client hears of its end.
        emit finished(reply);
        // Nobody else holds the reply that opened a connection ahead.
        if (preconnect)
            reply->deleteLater();
    });
    const auto cut = [reply] {
        reply->setProperty(cutForSizeProperty, true);
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply, cut] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > answerLimit)
            cut();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, cut](qint64 received, qint64) {
        if (received > answerLimit)
            cut();
    });
}

bool NetworkClient::wasCutForSize(const QNetworkReply& reply)
{
    return reply.property(cutForSizeProperty).toBool();
}

bool NetworkClient::lostKeptConnection(const QNetworkReply& reply)
{
    // A connection closed under a request shows as a close, or as the toolkit's refusal to send the
    // request again on a new one by itself.
    const QNetworkReply::NetworkError error = reply.error();
    return reply.property(onKeptConnectionProperty).toBool()
           && (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError)
           && !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && reply.bytesAvailable() == 0;
}

bool NetworkClient::refusedByProxy(const QNetworkReply& reply)
{
    return reply.error() == QNetworkReply::ProxyAuthenticationRequiredError
           && reply.property(refusedByProxyProperty).toBool();
}

void NetworkClient::openAhead(const QUrl& base, int count)
{
    if (base.scheme() != u"https" && base.scheme() != u"http")
        return;
    // Each lane under way or holding a fresh connection will carry one of the requests to come.
    int ready = 0;
    for (const auto& lane : lanes)
        ready += (lane->current || isFresh(*lane)) ? 1 : 0;
    for (; ready < count; ++ready) {
        if (base.scheme() == u"https")
            connectToHostEncrypted(base.host(), quint16(base.port(443)));
        else
            connectToHost(base.host(), quint16(base.port(80)));
    }
}

void NetworkClient::onProxyAuthentication(Lane& lane, const QNetworkProxy& proxy)
{
    QNetworkReply* reply = lane.current;
    if (!reply || proxy.type() == QNetworkProxy::NoProxy)
        return;
    // A tunnel's proxy carries the pair it was given; a plain proxy's request carried it in its header.
    int pairSent = reply->property(pairSentProperty).toInt();
    if (!proxy.user().isEmpty() || !proxy.password().isEmpty()) {
        const bool held = proxyCredentials && proxy.user() == proxyCredentials->user
                          && proxy.password() == proxyCredentials->password;
        pairSent = held ? credentialsNumber : olderPairSent;
    }
    reply->setProperty(refusedByProxyProperty, true);
    reply->setProperty(pairSentProperty, pairSent);
    reply->setProperty(proxyHostProperty, proxy.hostName());
    // A refused pair is forgotten at once: no request sends it again.
    if (proxyCredentials && pairSent == credentialsNumber) {
        proxyCredentials.reset();
        basicProxyAuthorization.clear();
        ++credentialsNumber;
    }
}

QCoro::Task<bool> NetworkClient::proxyQuestionSettled()
{
    const std::shared_ptr<bool> clientGone = gone;
    while (!*clientGone && questionOpen)
        co_await qCoro(this, &NetworkClient::proxyQuestionEnded);
    co_return !*clientGone;
}

QCoro::Task<bool> NetworkClient::credentialsAfterRefusal(const QNetworkReply& reply)
{
    const int pairSent = reply.property(pairSentProperty).toInt();
    // The request carried a pair, which onProxyAuthentication forgot if it is the one held: only a
    // pair typed since is worth sending.
    if (pairSent != noPairSent)
        co_return proxyCredentials.has_value() && pairSent != credentialsNumber;
    if (proxyCredentials)
        co_return true;
    if (!questionOpen)
        ask(reply.property(proxyHostProperty).toString());
    const std::shared_ptr<bool> clientGone = gone;
    if (!co_await proxyQuestionSettled())
        co_return false;
    co_return !*clientGone && proxyCredentials.has_value();
}

void NetworkClient::ask(QString proxyHost)
{
    questionOpen = true;
    // Asked from the event loop rather than from inside a request's handling: the question waits
    // for the user while the rest of the program goes on, and the client may be gone when it
    // returns.
    QTimer::singleShot(0, this, [this, proxyHost] {
        QPointer<NetworkClient> alive(this);
        std::optional<ProxyCredentials> answer =
            askProxyCredentials ? askProxyCredentials(proxyHost) : std::optional<ProxyCredentials>();
        if (!alive)
            return;
        if (answer) {
            proxyCredentials = std::move(answer);
            ++credentialsNumber;
            basicProxyAuthorization =
                "Basic " + (proxyCredentials->user.toLatin1() + ':' + proxyCredentials->password.toLatin1()).toBase64();
        }
        questionOpen = false;
        emit proxyQuestionEnded();
    });
}

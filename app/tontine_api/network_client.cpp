#include "network_client.h"

#include <QAuthenticator>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>

namespace {

const char* const cutForSizeProperty = "savoCutForSize";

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

}

NetworkClient::NetworkClient(LinkTimings timings, QObject* parent) : QNetworkAccessManager(parent), linkTimings(timings)
{
    setTransferTimeout(int(linkTimings.silence.count()));
    setProxyFactory(new SystemProxies);
    // The toolkit's network thread waits until the handler has filled in the credentials.
    connect(this, &QNetworkAccessManager::proxyAuthenticationRequired, this, &NetworkClient::onProxyAuthentication,
            Qt::DirectConnection);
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
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, body);
    watch(reply);
    return reply;
}

void NetworkClient::watch(QNetworkReply* reply)
{
    ++underWay;
    sinceLastUse.start();
    const bool preconnect = reply->url().scheme().startsWith(u"preconnect-");
    connect(reply, &QNetworkReply::finished, this, [this, reply, preconnect] {
        --underWay;
        sinceLastUse.start();
        // Only an encrypted connection has a session to resume; asking a plain one would start the
        // TLS library for nothing.
        if (isTls(reply->url())) {
            const QByteArray session = reply->sslConfiguration().sessionTicket();
            if (!session.isEmpty())
                tlsSession = session;
        }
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

void NetworkClient::openAhead(const QUrl& base)
{
    // A connection is likely still open from a request under way or made a moment ago.
    const auto margin = std::chrono::seconds(2);
    if (underWay > 0
        || (sinceLastUse.isValid() && std::chrono::milliseconds(sinceLastUse.elapsed()) < linkTimings.idleExpiry - margin))
        return;
    if (base.scheme() == u"https")
        connectToHostEncrypted(base.host(), quint16(base.port(443)));
    else if (base.scheme() == u"http")
        connectToHost(base.host(), quint16(base.port(80)));
}

void NetworkClient::onProxyAuthentication(const QNetworkProxy& proxy, QAuthenticator* authenticator)
{
    // The toolkit remembers the credentials given here and asks again only when the proxy refused
    // them: those are forgotten, this request fails, and the next one asks the user again.
    if (proxyCredentials) {
        proxyCredentials.reset();
        return;
    }
    if (!askProxyCredentials)
        return;
    // The question waits for the user while the rest of the program goes on; the client may be gone
    // when it returns.
    QPointer<NetworkClient> alive(this);
    std::optional<ProxyCredentials> answer = askProxyCredentials(proxy.hostName());
    if (!alive || !answer)
        return;
    proxyCredentials = std::move(answer);
    authenticator->setUser(proxyCredentials->user);
    authenticator->setPassword(proxyCredentials->password);
}

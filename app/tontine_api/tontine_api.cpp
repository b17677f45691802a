#include "tontine_api.h"

#include "failures.h"
#include "json_read.h"
#include "key_value_store.h"
#include "network_client.h"
#include "one_shot_body.h"
#include "reply_finished.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

const QString cachePrefix = QStringLiteral("savo_vodariz_responsable_");

// What the JSON reader may read past the end of a text it reads in place.
constexpr qsizetype answerReadingRoom = 64;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// An answer announced up to this length gets all its room with its first bytes; a longer one grows
// as it comes, so that a length announced and never sent holds little.
constexpr qint64 announcedRoomLimit = qint64(64) << 20;

// Moves what has arrived of the reply's answer to the end of `text`.
void takeArrived(QNetworkReply& reply, QByteArray& text)
{
    const qint64 arrived = reply.bytesAvailable();
    if (arrived <= 0)
        return;
    if (text.isEmpty()) {
        // The whole text in one block, the reader's room included: grown piece by piece, it would
        // leave freed blocks as large as itself behind in the process's memory.
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        text.reserve(qsizetype(std::min(std::max(announced, arrived), announcedRoomLimit) + answerReadingRoom));
    }
    const qsizetype had = text.size();
    text.resize(had + arrived);
    const qint64 read = reply.read(text.data() + had, arrived);
    text.resize(had + std::max<qint64>(read, 0));
}

// Ids go in paths and queries in decimal.
QString decimal(qint64 id)
{
    return QString::number(id);
}

// Year-month-day of the local calendar.
QString dayText(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// Amounts go out as JSON reals; a non-finite one fails the call before anything is sent.
JsonBody amount(double value, const char* name)
{
    if (!std::isfinite(value))
        throw TypeFailure(std::string("amount \"") + name + "\" is not a finite number");
    return JsonBody(value);
}

QString withQuery(const QString& path, const QUrlQuery& query)
{
    return query.isEmpty() ? path : path + u'?' + query.toString(QUrl::FullyEncoded);
}

bool isHttpStatusError(const QNetworkReply& reply)
{
    // The HTTP client reports an error status (400 and up) as an error of the content, protocol or
    // server range; the answer itself is complete and is read like any other. Failures of the
    // connection itself, or of the exchange, stay failures.
    const QNetworkReply::NetworkError error = reply.error();
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400
           && error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ContentReSendError
           && error != QNetworkReply::ProtocolFailure && error != QNetworkReply::TooManyRedirectsError
           && error != QNetworkReply::InsecureRedirectError;
}

[[noreturn]] void throwTransportFailure(QNetworkReply& reply, bool answerBegan)
{
    const std::string detail = reply.errorString().toStdString();
    switch (reply.error()) {
    case QNetworkReply::RemoteHostClosedError:
        // Closed before an answer began: the connection broke. Closed in the middle of one: the
        // answer was cut short.
        if (answerBegan)
            throw HttpProtocolFailure(detail);
        throw ConnectionFailure(detail);
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: throw HttpProtocolFailure(detail);
    default:
        if (answerBegan && reply.error() >= QNetworkReply::ProtocolUnknownError)
            throw HttpProtocolFailure(detail);
        throw ConnectionFailure(detail);
    }
}

}

TontineApi::TontineApi(QString baseUrl, std::unique_ptr<QNetworkAccessManager> client, StoreOpener store)
    : baseUrl(std::move(baseUrl)), client(std::move(client)), openStore(std::move(store)),
      keyHeader(SAVO_VODARIZ_IDEMPOTENCY_HEADER)
{
    // Redirects are answered as they are, so the session cookie never follows one elsewhere.
    this->client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void TontineApi::openAhead(int count)
{
    if (auto* network = qobject_cast<NetworkClient*>(client.get()))
        network->openAhead(QUrl(baseUrl), count);
}

TontineApi::~TontineApi()
{
    // Requests still under way end now, as failures, so that whoever waits for them resumes and lets
    // go instead of waiting forever.
    const QList<QNetworkReply*> pending = client->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : pending)
        reply->abort();
    // The client reports the end of an aborted request through its event queue: deliver it now.
    for (QNetworkReply* reply : pending)
        QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
}

QCoro::Task<Json> TontineApi::request(QByteArray method, QString path)
{
    return objectOf(exchange(std::move(method), std::move(path)));
}

QCoro::Task<Json> TontineApi::request(QByteArray method, QString path, const JsonBody& body, QString idempotencyKey)
{
    return objectOf(exchange(std::move(method), std::move(path), QByteArray::fromStdString(body.dump()),
                             std::move(idempotencyKey)));
}

QCoro::Task<Json> TontineApi::objectOf(QCoro::Task<Answer> exchanged)
{
    co_return (co_await std::move(exchanged)).object;
}

QCoro::Task<TontineApi::Answer> TontineApi::exchange(QByteArray method, QString path, QByteArray bodyText,
                                                     QString idempotencyKey, std::string_view checkedListKey)
{
    const QUrl url(baseUrl + path, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatFailure("unusable address for " + path.toStdString());
    auto* network = qobject_cast<NetworkClient*>(client.get());
    // A request goes out again at most once for each of two reasons, both of which mean the server
    // never saw it: a proxy turned it away for want of credentials, or (for a read only) the server
    // had closed the kept connection it went out on before any answer.
    bool sentAgainForProxy = false;
    bool sentAgainOnNewConnection = false;
    while (true) {
        // While the user is asked for a proxy's credentials, a request waits for the answer rather
        // than meet the same question.
        if (network && !co_await network->proxyQuestionSettled())
            throw ConnectionFailure("the HTTP client went away");

        QNetworkRequest request(url);
        request.setRawHeader("content-type", "application/json; charset=utf-8");
        request.setRawHeader("accept", "application/json");
        // The client's own cookie jar stays out of the way: only the one session cookie goes out.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (sessionCookie)
            request.setRawHeader("cookie", sessionCookie->name() + '=' + sessionCookie->value());
        // The same key each time the same write goes out, so that the service carries it out once.
        if (!keyHeader.isEmpty() && !idempotencyKey.isEmpty())
            request.setRawHeader(keyHeader, idempotencyKey.toLatin1());
        if (sentAgainOnNewConnection)
            request.setAttribute(NetworkClient::newConnectionAttribute, true);

        // Every request, with or without a body, carries a body device that cannot be rewound, so the
        // client fails it rather than sending it a second time by itself.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, bodyText.size());
        auto* device = new OneShotBody(bodyText);
        std::unique_ptr<QNetworkReply, DeleteLater> reply(client->sendCustomRequest(request, method, device));
        device->setParent(reply.get());

        // The session cookie is taken as soon as the answer's head arrives, whatever the status and
        // even if the body then fails, so the last answer carrying a cookie wins. A proxy's refusal
        // is no answer of the server's.
        bool headSeen = false;
        const auto takeCookie = [this, &headSeen, r = reply.get()] {
            const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (headSeen || !status.isValid() || (status.toInt() == 407 && r->hasRawHeader("proxy-authenticate")))
                return;
            headSeen = true;
            rememberCookie(r->rawHeader("set-cookie"));
        };
        QByteArray answerText;
        // The handlers read this frame's locals, and the reply is only deleted later (an aborted one
        // may still signal after the frame has ended): they are cut off with the frame.
        QObject frameScope;
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &frameScope, takeCookie);
        // The answer is taken from the client's buffers as it arrives: a long list is then copied out
        // while the rest of it is on its way rather than after its last byte, and it is never held
        // twice, in those buffers and in its text.
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &frameScope,
                         [&answerText, r = reply.get()] { takeArrived(*r, answerText); });
        // Whether the request went out decides what a failure means for a write: nothing reached the
        // server, or the server may have acted on it.
        bool sent = false;
        QObject::connect(reply.get(), &QNetworkReply::requestSent, &frameScope, [&sent] { sent = true; });

        co_await ReplyFinished(reply.get());
        if (network && NetworkClient::refusedByProxy(*reply)) {
            // The proxy passed nothing on, a write's body included: once the user has typed a pair,
            // the request goes out again with it.
            if (!sentAgainForProxy) {
                sentAgainForProxy = true;
                if (co_await network->credentialsAfterRefusal(*reply))
                    continue;
            }
            ConnectionFailure refused("the proxy wants credentials the client does not have");
            refused.afterSending = false;
            throw refused;
        }
        takeCookie();
        if (network && !sentAgainOnNewConnection && method == "GET" && !headSeen && answerText.isEmpty()
            && NetworkClient::lostKeptConnection(*reply)) {
            sentAgainOnNewConnection = true;
            continue;
        }
        answerDate = headSeen ? reply->rawHeader("date") : QByteArray();
        try {
            takeArrived(*reply, answerText);
            co_return readAnswer(*reply, headSeen, std::move(answerText), checkedListKey);
        } catch (Failure& failure) {
            // The client tells when a body went out, but not when a request without one did: a
            // request without a body that met the deadline may well have reached the server.
            const bool cutByDeadline = reply->error() == QNetworkReply::OperationCanceledError;
            failure.afterSending = sent || headSeen || (cutByDeadline && bodyText.isEmpty());
            // What the manager is told: by whether an answer's head had come, as the client tells a
            // close before it from a garbled one no better.
            if (cutByDeadline)
                failure.exchange = headSeen ? Failure::Exchange::AnswerCut : Failure::Exchange::NoAnswerInTime;
            else if (!headSeen)
                failure.exchange = Failure::Exchange::ConnectionCut;
            else if (dynamic_cast<HttpProtocolFailure*>(&failure) || dynamic_cast<ConnectionFailure*>(&failure))
                failure.exchange = Failure::Exchange::AnswerCut;
            else
                failure.exchange = Failure::Exchange::Unreadable;
            throw;
        }
    }
}

TontineApi::Answer TontineApi::readAnswer(QNetworkReply& reply, bool headSeen, QByteArray bytes,
                                          std::string_view checkedListKey)
{
    if (NetworkClient::wasCutForSize(reply))
        throw HttpProtocolFailure("the answer is larger than the client takes");
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply.error() != QNetworkReply::NoError && !(headSeen && isHttpStatusError(reply)))
        throwTransportFailure(reply, headSeen);

    const int status = statusAttribute.toInt();
    // Room past the end lets the reader read the text where it is, without a copy.
    bytes.reserve(bytes.size() + answerReadingRoom);
    if (status < 400 && !checkedListKey.empty()) {
        const auto list =
            json_read::checkedListText(std::string_view(bytes.constData(), size_t(bytes.size())), checkedListKey);
        if (list)
            return Answer{Json(), std::move(bytes), list};
    }
    Json answer = json_read::parse(std::string_view(bytes.constData(), size_t(bytes.size())), size_t(bytes.capacity()));
    if (!answer.is_object())
        throw TypeFailure("the answer is not a JSON object");
    if (status < 400)
        return Answer{std::move(answer), std::move(bytes), std::nullopt};

    const Json error = answer["error"];
    if (error.is_null())
        throw TontineApiException(QStringLiteral("Erreur serveur"), status);
    if (!error.is_string())
        throw TypeFailure("\"error\" is not a text");
    throw TontineApiException(QString::fromStdString(error.get<std::string>()), status);
}

namespace {

// A name or value with a control character (a NUL, a lone carriage return) would go back as a
// broken or split "cookie" header line.
bool isClean(const QByteArray& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

// The cookie a set-cookie line sets, if it sets one: a line without a name=value pair before its
// attributes ("garbage", "=value") sets none.
std::optional<QNetworkCookie> cookieOf(const QByteArray& line)
{
    const qsizetype attributes = line.indexOf(';');
    const QByteArray pair = attributes < 0 ? line : line.left(attributes);
    const qsizetype equals = pair.indexOf('=');
    if (equals < 0 || pair.left(equals).trimmed().isEmpty())
        return std::nullopt;
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(line);
    if (parsed.isEmpty() || parsed.first().name().isEmpty() || !isClean(parsed.first().name())
        || !isClean(parsed.first().value()))
        return std::nullopt;
    return parsed.first();
}

}

void TontineApi::rememberCookie(const QByteArray& setCookieHeader)
{
    // Several cookies arrive joined by line ends, in the order the server sent them; the first line
    // that sets a cookie counts, and one that sets none is passed over.
    for (const QByteArray& line : setCookieHeader.split('\n')) {
        if (std::optional<QNetworkCookie> cookie = cookieOf(line)) {
            sessionCookie = std::move(cookie);
            return;
        }
    }
}

QCoro::Task<Json> TontineApi::loginWithCode(QString code)
{
    JsonBody body = {{"code", code.toStdString()}};
    co_return co_await request("POST", QStringLiteral("/api/tontine/login"), body);
}

QCoro::Task<Json> TontineApi::loginAsAdmin(QString login, QString password)
{
    JsonBody body = {{"login", login.toStdString()}, {"password", password.toStdString()}};
    co_return co_await request("POST", QStringLiteral("/api/tontine/admin/login"), body);
}

QCoro::Task<> TontineApi::logout()
{
    co_await request("POST", QStringLiteral("/api/tontine/logout"));
    sessionCookie.reset();
}

QCoro::Task<QUrl> TontineApi::webSessionUri()
{
    const Json answer = co_await request("POST", QStringLiteral("/api/tontine/mobile/web-link"));
    const Json url = answer["url"];
    if (!url.is_null() && !url.is_string())
        throw TypeFailure("\"url\" is not a text");
    if (url.is_null() || url.get<std::string_view>().empty())
        throw TontineApiException(QStringLiteral("Lien Web indisponible."));
    const QUrl address(QString::fromStdString(url.get<std::string>()), QUrl::StrictMode);
    // Only a web address is opened in the browser: a server must not make this program start
    // another kind of handler (files, custom schemes).
    if (!address.isValid() || address.host().isEmpty() || (address.scheme() != u"https" && address.scheme() != u"http"))
        throw FormatFailure("the web link is not a web address");
    co_return address;
}

QCoro::Task<Json> TontineApi::dashboard()
{
    co_return co_await request("GET", QStringLiteral("/api/tontine/dashboard"));
}

QCoro::Task<Json> TontineApi::groups()
{
    co_return json_read::requireList(co_await request("GET", QStringLiteral("/api/tontine/groups")), "groups");
}

QCoro::Task<Json> TontineApi::operations(std::optional<qint64> cardId, std::optional<QDate> dateStart,
                                         std::optional<QDate> dateEnd)
{
    QUrlQuery query;
    if (cardId)
        query.addQueryItem(QStringLiteral("card_id"), decimal(*cardId));
    if (dateStart)
        query.addQueryItem(QStringLiteral("date_start"), dayText(*dateStart));
    if (dateEnd)
        query.addQueryItem(QStringLiteral("date_end"), dayText(*dateEnd));
    const Json answer = co_await request("GET", withQuery(QStringLiteral("/api/tontine/operations"), query));
    co_return json_read::requireList(answer, "operations");
}

QCoro::Task<Json> TontineApi::directLoans()
{
    co_return json_read::requireList(co_await request("GET", QStringLiteral("/api/tontine/direct-loans")), "loans");
}

QCoro::Task<TontineApi::Taken> TontineApi::takeWhole(QString path)
{
    Answer answer = co_await exchange("GET", std::move(path));
    const std::string_view text(answer.text.constData(), size_t(answer.text.size()));
    co_return Taken{std::move(answer.object), std::move(answer.text), text};
}

QCoro::Task<TontineApi::Taken> TontineApi::takeList(QString path, std::string_view key, bool held)
{
    Answer answer = co_await exchange("GET", std::move(path), {}, {}, held ? std::string_view() : key);
    if (answer.checkedList)
        co_return Taken{Json(), std::move(answer.text), answer.checkedList};
    Json list = json_read::requireList(answer.object, key);
    // The offline copy keeps the list's own text as it came, so it is neither written out again nor
    // held twice.
    const std::optional<std::string_view> text =
        json_read::memberText(std::string_view(answer.text.constData(), size_t(answer.text.size())), answer.object, key);
    co_return Taken{std::move(list), std::move(answer.text), text};
}

QCoro::Task<Json> TontineApi::adminDashboard()
{
    co_return co_await cachedAdminMap(QStringLiteral("dashboard"),
                                      [this] { return takeWhole(QStringLiteral("/api/tontine/admin/dashboard")); });
}

TontineApi::Load TontineApi::managerList(const char* name)
{
    // Each list's path, answer key and cache name are one word.
    return [this, name] { return takeList(QStringLiteral("/api/tontine/admin/") + QLatin1String(name), name); };
}

QCoro::Task<Json> TontineApi::adminOperations()
{
    co_return (co_await adminOperationsWithOrigin()).value;
}

QCoro::Task<Json> TontineApi::adminGroups()
{
    co_return co_await cachedAdminList(QStringLiteral("groups"), managerList("groups"));
}

QCoro::Task<Json> TontineApi::adminClients()
{
    co_return (co_await adminClientsWithOrigin()).value;
}

QCoro::Task<Json> TontineApi::adminCards()
{
    co_return (co_await adminCardsWithOrigin()).value;
}

QCoro::Task<TontineApi::ManagerRead> TontineApi::adminClientsWithOrigin()
{
    co_return co_await cached(QStringLiteral("clients"), managerList("clients"), true);
}

QCoro::Task<TontineApi::ManagerRead> TontineApi::adminCardsWithOrigin()
{
    co_return co_await cached(QStringLiteral("cards"), managerList("cards"), true);
}

QCoro::Task<TontineApi::ManagerRead> TontineApi::adminOperationsWithOrigin()
{
    co_return co_await cached(QStringLiteral("operations"), managerList("operations"), true);
}

QCoro::Task<> TontineApi::decideOperation(qint64 operationId, bool approve, QString idempotencyKey)
{
    JsonBody body = {{"action", approve ? "approve" : "reject"}};
    co_await request("POST", "/api/tontine/admin/operations/" + decimal(operationId) + "/decision", body,
                     std::move(idempotencyKey));
}

QCoro::Task<Json> TontineApi::createAdminOperation(qint64 cardId, qint64 clientId, QString type, double amountValue,
                                                   double interest, QString idempotencyKey)
{
    JsonBody body = {{"type", type.toStdString()},
                     {"client_id", clientId},
                     {"card_id", cardId},
                     {"amount", amount(amountValue, "amount")},
                     {"interest", amount(interest, "interest")}};
    co_return co_await request("POST", QStringLiteral("/api/tontine/admin/operations"), body, std::move(idempotencyKey));
}

QCoro::Task<Json> TontineApi::adminDirectLoans(qint64 clientId, QString status, std::optional<QDate> dateStart,
                                               std::optional<QDate> dateEnd)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), decimal(clientId));
    if (!status.isEmpty())
        query.addQueryItem(QStringLiteral("status"), QString::fromLatin1(QUrl::toPercentEncoding(status)));
    if (dateStart)
        query.addQueryItem(QStringLiteral("date_start"), dayText(*dateStart));
    if (dateEnd)
        query.addQueryItem(QStringLiteral("date_end"), dayText(*dateEnd));
    const Json answer = co_await request("GET", withQuery(QStringLiteral("/api/tontine/admin/direct-loans"), query));
    co_return json_read::requireList(answer, "loans");
}

QCoro::Task<Json> TontineApi::createDirectLoan(qint64 clientId, QString contractDate, QString dueDate,
                                               QString interestMode, double interestValue, double openingFee,
                                               double principal, QString idempotencyKey)
{
    JsonBody body = {{"client_id", clientId},
                     {"principal", amount(principal, "principal")},
                     {"opening_fee", amount(openingFee, "opening_fee")},
                     {"interest_mode", interestMode.toStdString()},
                     {"interest_value", amount(interestValue, "interest_value")},
                     {"contract_date", contractDate.toStdString()},
                     {"due_date", dueDate.toStdString()},
                     {"notes", nullptr}};
    const Json answer =
        co_await request("POST", QStringLiteral("/api/tontine/admin/direct-loans"), body, std::move(idempotencyKey));
    try {
        co_return json_read::requireObject(answer, "loan");
    } catch (Failure& failure) {
        // The server answered the write: the loan may well exist.
        failure.afterSending = true;
        failure.exchange = Failure::Exchange::Unreadable;
        throw;
    }
}

QCoro::Task<Json> TontineApi::repayDirectLoan(qint64 loanId, double amountValue, QString idempotencyKey)
{
    JsonBody body = {{"amount", amount(amountValue, "amount")}};
    co_return co_await request("POST", "/api/tontine/admin/direct-loans/" + decimal(loanId) + "/repayments", body,
                               std::move(idempotencyKey));
}

std::optional<Json> TontineApi::storedAdminCards()
{
    if (!openStore)
        return std::nullopt;
    try {
        return readCachedList(openStore(), cachePrefix + QStringLiteral("cards"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<Json> TontineApi::cachedAdminMap(QString name, Load load)
{
    co_return (co_await cached(std::move(name), std::move(load), false)).value;
}

QCoro::Task<Json> TontineApi::cachedAdminList(QString name, Load load)
{
    co_return (co_await cached(std::move(name), std::move(load), true)).value;
}

QCoro::Task<TontineApi::ManagerRead> TontineApi::cached(QString name, Load load, bool wantList)
{
    if (!openStore)
        throw StoreFailure("no key/value store");
    KeyValueStore& store = openStore();
    const QString key = cachePrefix + name;
    try {
        Taken taken = co_await load();
        co_await keep(store, key, taken);
        co_return ManagerRead{std::move(taken.value), false};
    } catch (const ConnectionFailure&) {
    } catch (const HttpProtocolFailure&) {
    }
    // Only an unreachable server gets here: the last good copy answers instead.
    co_return ManagerRead{wantList ? readCachedList(store, key) : readCachedMap(store, key), true};
}

QCoro::Task<> TontineApi::keep(KeyValueStore& store, QString key, const Taken& taken)
{
    const std::string written = taken.storedText ? std::string() : taken.value.dump();
    const std::string_view text = taken.storedText ? *taken.storedText : std::string_view(written);
    co_await store.write(std::move(key), QByteArrayView(text.data(), qsizetype(text.size())));
}

QCoro::Task<> TontineApi::refreshStoredAdminCards()
{
    if (!openStore)
        throw StoreFailure("no key/value store");
    KeyValueStore& store = openStore();
    const QString key = cachePrefix + QStringLiteral("cards");
    try {
        const Taken taken = co_await takeList(QStringLiteral("/api/tontine/admin/cards"), "cards", false);
        co_await keep(store, key, taken);
        co_return;
    } catch (const ConnectionFailure&) {
    } catch (const HttpProtocolFailure&) {
    }
    // Unreachable: the copy must be there and readable, as for a read that shows it.
    readCachedList(store, key);
}

namespace {

Json readCached(KeyValueStore& store, const QString& key, bool wantList)
{
    std::optional<QByteArray> text = store.read(key);
    if (!text)
        throw TontineApiException(
            QStringLiteral("Aucune donnée enregistrée. Connectez-vous une première fois à Internet."));
    text->reserve(text->size() + answerReadingRoom);
    Json value = json_read::parse(std::string_view(text->constData(), size_t(text->size())), size_t(text->capacity()));
    if (wantList ? !value.is_array() : !value.is_object())
        throw TypeFailure("the stored copy is of the wrong kind");
    return value;
}

}

Json TontineApi::readCachedMap(KeyValueStore& store, const QString& key)
{
    return readCached(store, key, false);
}

Json TontineApi::readCachedList(KeyValueStore& store, const QString& key)
{
    return readCached(store, key, true);
}

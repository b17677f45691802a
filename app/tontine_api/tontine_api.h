#pragma once

#include "json.h"
#include "json_body.h"

#include <QByteArray>
#include <QDate>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QNetworkAccessManager;
class QNetworkReply;
class KeyValueStore;

// The one client of the tontine service for the whole run. Every exchange with the server is one of
// its operations; the session cookie it keeps is the signed-in state.
class TontineApi {
public:
    // `store` opens the key/value store that keeps the manager's reads for offline use.
    using StoreOpener = std::function<KeyValueStore&()>;

    // A manager's read and where it came from: the server, or the offline copy because the server
    // could not be reached. Screens that only show data never ask; a screen that records money from
    // what it shows must not send while it works from the copy.
    struct ManagerRead {
        Json value;
        bool fromOfflineCopy = false;
    };

    TontineApi(QString baseUrl, std::unique_ptr<QNetworkAccessManager> client, StoreOpener store = {});
    ~TontineApi();
    TontineApi(const TontineApi&) = delete;
    TontineApi& operator=(const TontineApi&) = delete;

    // Opens connections to the service ahead of the requests to come (while the login screen is
    // shown; for the next tab's reads after a sign-in; while a dialog is filled in), so that `count`
    // of them can start at once on a connection already open. Sends nothing.
    void openAhead(int count = 1);

    // Session
    QCoro::Task<Json> loginWithCode(QString code);
    QCoro::Task<Json> loginAsAdmin(QString login, QString password);
    QCoro::Task<> logout();
    QCoro::Task<QUrl> webSessionUri();

    // Client reads
    QCoro::Task<Json> dashboard();
    QCoro::Task<Json> groups();
    QCoro::Task<Json> operations(std::optional<qint64> cardId = {}, std::optional<QDate> dateStart = {},
                                 std::optional<QDate> dateEnd = {});
    QCoro::Task<Json> directLoans();

    // Manager reads, kept for offline use
    QCoro::Task<Json> adminDashboard();
    QCoro::Task<Json> adminOperations();
    QCoro::Task<Json> adminGroups();
    QCoro::Task<Json> adminClients();
    QCoro::Task<Json> adminCards();
    // The company's card list as the offline copy holds it: what the last `adminCards` that reached
    // the server wrote (the management page's read a moment ago), read from the disk, not the link.
    // Nothing when the copy holds none or cannot be read.
    std::optional<Json> storedAdminCards();
    // The company's card list read into the offline copy alone, for a page that shows none of it: the
    // read of `adminCards`, without holding the list's parsed form (a large company's is tens of
    // megabytes). When the server cannot be reached the copy stays as it was, and it fails as
    // `adminCards` would then when there is no readable copy.
    QCoro::Task<> refreshStoredAdminCards();
    // The same reads, saying whether they came from the offline copy.
    QCoro::Task<ManagerRead> adminClientsWithOrigin();
    QCoro::Task<ManagerRead> adminCardsWithOrigin();
    QCoro::Task<ManagerRead> adminOperationsWithOrigin();

    // Manager actions and reads that always go to the server. A write's `idempotencyKey` goes in the
    // idempotency header when one is set (below); otherwise it is not sent.
    QCoro::Task<> decideOperation(qint64 operationId, bool approve, QString idempotencyKey = {});
    // The recorded operation, as the server answers it ({"operation": {…}}).
    QCoro::Task<Json> createAdminOperation(qint64 cardId, qint64 clientId, QString type, double amount, double interest,
                                           QString idempotencyKey = {});
    QCoro::Task<Json> adminDirectLoans(qint64 clientId, QString status = {}, std::optional<QDate> dateStart = {},
                                       std::optional<QDate> dateEnd = {});
    QCoro::Task<Json> createDirectLoan(qint64 clientId, QString contractDate, QString dueDate, QString interestMode,
                                       double interestValue, double openingFee, double principal,
                                       QString idempotencyKey = {});
    // The loan after the repayment, as the server answers it ({"loan": {…}}).
    QCoro::Task<Json> repayDirectLoan(qint64 loanId, double amount, QString idempotencyKey = {});

    // The header that carries a write's idempotency key, for a service that deduplicates on it: the
    // build's setting, empty by default (no write carries a key, and the requests are as always).
    const QByteArray& idempotencyHeader() const { return keyHeader; }
    void setIdempotencyHeader(QByteArray name) { keyHeader = std::move(name); }

    const QString baseUrl;

    // Read-only view of the session, for tests and diagnostics; the value is never logged.
    const std::optional<QNetworkCookie>& currentSessionCookie() const { return sessionCookie; }
    // The Date header of the last answer whose head came, as sent; empty when it had none. Read at
    // once after a request ends, it is that request's.
    const QByteArray& lastAnswerDate() const { return answerDate; }
    // The HTTP client every request goes through: its `finished` tells a screen whether the service
    // answered. Nothing may be sent through it but by this class.
    QNetworkAccessManager& httpClient() const { return *client; }

private:
    // An answer object and the text it was read from.
    // When the list asked for was checked without being held, `object` is null and `checkedList` is
    // the list's text.
    struct Answer {
        Json object;
        QByteArray text;
        std::optional<std::string_view> checkedList;
    };
    // What a manager's read gives, and the text of it that the offline copy keeps: a view into
    // `answerText`, or empty when the value is to be written out instead.
    struct Taken {
        Json value;
        QByteArray answerText;
        std::optional<std::string_view> storedText;
    };

    QCoro::Task<Json> request(QByteArray method, QString path);
    // The body is written out at the call, so the caller's object need not outlive the request.
    QCoro::Task<Json> request(QByteArray method, QString path, const JsonBody& body, QString idempotencyKey = {});
    // `bodyText` empty: no body. `checkedListKey` set: a successful answer's list under that key is
    // checked, not held (see Answer).
    QCoro::Task<Answer> exchange(QByteArray method, QString path, QByteArray bodyText = {}, QString idempotencyKey = {},
                                 std::string_view checkedListKey = {});
    static QCoro::Task<Json> objectOf(QCoro::Task<Answer> exchanged);
    void rememberCookie(const QByteArray& setCookieHeader);
    // The finished reply's answer object, read from `bytes`, its whole text; or the failure it
    // amounts to.
    static Answer readAnswer(QNetworkReply& reply, bool headSeen, QByteArray bytes, std::string_view checkedListKey);
    // A manager's read of the whole answer, or of the list under `key` (only checked, its value left
    // null, unless `held`).
    QCoro::Task<Taken> takeWhole(QString path);
    QCoro::Task<Taken> takeList(QString path, std::string_view key, bool held = true);

    using Load = std::function<QCoro::Task<Taken>()>;
    // The read of the manager's list `name` ("clients", "cards", …).
    Load managerList(const char* name);
    QCoro::Task<Json> cachedAdminMap(QString name, Load load);
    QCoro::Task<Json> cachedAdminList(QString name, Load load);
    QCoro::Task<ManagerRead> cached(QString name, Load load, bool wantList);
    // Writes a read into the offline copy under `key`.
    static QCoro::Task<> keep(KeyValueStore& store, QString key, const Taken& taken);
    static Json readCachedMap(KeyValueStore& store, const QString& key);
    static Json readCachedList(KeyValueStore& store, const QString& key);

    std::unique_ptr<QNetworkAccessManager> client;
    std::optional<QNetworkCookie> sessionCookie;
    QByteArray answerDate;
    StoreOpener openStore;
    QByteArray keyHeader;
};

/*
 * Checks how the API client sends a request and what it makes of the answer, by playing byte-exact
 * replies from a scripted peer on the same event loop. Tests queue answers in the order of the
 * calls, or set a fallback when a resend must be caught, then compare the outcome text and the
 * requests the peer recorded. They cover reading and refusing bodies, the session cookie carried
 * from one answer to the next request, deadlines, size limits, and whether a failed write may have
 * reached the server. The client shares no state between tests: each test or data row builds its
 * own peer and client.
 */
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QTcpServer>
#include <QTest>

#include <nlohmann/json.hpp>

using Answer = ScriptedPeer::Answer;

// Qt Test runs the private slots in order of declaration. A slot with a _data twin runs once for
// each row of it, and QFETCH finds the columns by name and type, so both must be changed together.
class RequestCoreTest : public QObject {
    Q_OBJECT
private slots:
    void answerOutcomes_data();
    void answerOutcomes();
    void deepNesting_data();
    void deepNesting();
    void sendsJsonHeadersAndNoCookieBeforeSignIn();
    void keepsFirstCookieOfAnyAnswer();
    void passesQueryThroughUnchanged();
    void connectionRefused();
    void closedAfterRequestIsSentOnce_data();
    void closedAfterRequestIsSentOnce();
    void failureSaysWhetherTheRequestWentOut_data();
    void failureSaysWhetherTheRequestWentOut();
    void logoutClearsCookieOnlyOnSuccess();
    void webLink_data();
    void webLink();
    void pendingRequestEndsWithTheClient();
    void cookieLinesThatSetNone_data();
    void cookieLinesThatSetNone();
    void silentServerEndsWithinTheDeadline_data();
    void silentServerEndsWithinTheDeadline();
    void slowAnswerThatKeepsMovingIsNotCut();
    void answerIsTakenAsItArrives();
    void largeAnswerIsReadWhole();
    void answerLargerThanTheLimitFails_data();
    void answerLargerThanTheLimitFails();
    void compressedAnswerIsDecoded();
};

namespace {

// Deadlines short enough for a test to wait for.
const LinkTimings shortLink{std::chrono::milliseconds(600), std::chrono::seconds(1)};

}

// Destroying the client must end a request still in flight by throwing into the coroutine that
// awaits it, or that coroutine would stay suspended for good.
void RequestCoreTest::pendingRequestEndsWithTheClient()
{
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::hold());
    auto api = apiFor(peer);
    QString outcome;
    // A coroutine lambda reaches its captures through the closure object, so the lambda is kept in
    // a named variable that lives until the coroutine has ended. The task is a parameter, and so
    // lives in the coroutine's own frame.
    auto waiter = [&](QCoro::Task<Json> task) -> QCoro::Task<> {
        try {
            co_await std::move(task);
            outcome = QStringLiteral("ok");
        } catch (const ConnectionFailure&) {
            outcome = QStringLiteral("connection");
        } catch (...) {
            outcome = QStringLiteral("other");
        }
    };
    waiter(api->dashboard());
    // The client may go only once the peer holds the request; earlier, the test would cover a
    // request that had not been sent.
    QTRY_COMPARE(peer.heldCount(), 1);
    api.reset();
    // A plain comparison, with no event loop turn in between: the failure has to be delivered
    // while the client is being destroyed.
    QCOMPARE(outcome, QStringLiteral("connection"));
}

// clang-format off
void RequestCoreTest::answerOutcomes_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QString>("expected");
    // Yields the complete response as bytes, so that these rows share one column with the
    // hand-written broken responses below.
    const auto json = [](int status, const QByteArray& body, const QList<QByteArray>& headers = {}) {
        return ScriptedPeer::json(status, body, headers).bytes;
    };
    // 399 and 400 are the two sides of the line between success and error.
    QTest::newRow("399 is a success") << json(399, R"({"client":{}})") << "ok";
    // Without an "error" text, or with null as in the 500 row, a general message takes its place.
    QTest::newRow("400 without error") << json(400, "{}") << "api:Erreur serveur";
    QTest::newRow("400 with error") << json(400, R"({"error":"Code client inconnu."})") << "api:Code client inconnu.";
    QTest::newRow("500 error null") << json(500, R"({"error":null})") << "api:Erreur serveur";
    // An "error" that is present but not a text is a malformed answer, and gets no general
    // message.
    QTest::newRow("error not a text") << json(401, R"({"error":{"code":1}})") << "type";
    QTest::newRow("list body, success") << json(200, "[1,2]") << "type";
    // The body's shape is judged before the status: a list under a 500 ends as "type", not as a
    // server error. In the same way the HTML page under a 502 ends as "format".
    QTest::newRow("list body, error status") << json(500, "[]") << "type";
    QTest::newRow("number body") << json(200, "42") << "type";
    QTest::newRow("empty body") << json(200, "") << "format";
    QTest::newRow("html error page") << json(502, "<html>Bad gateway</html>") << "format";
    // The bytes 0xff and 0xfe do not occur in valid UTF-8.
    QTest::newRow("invalid utf-8") << json(200, "{\"a\":\"\xff\xfe\"}") << "format";
    // 1e400 is beyond the largest double, about 1.8e308, and is refused rather than read as
    // infinity.
    QTest::newRow("number out of range") << json(200, R"({"a":1e400})") << "format";
    // The length is given because a plain literal would stop at the NUL and leave a valid object:
    // 13 bytes of object, the NUL, then 4 more make 18. What follows the NUL must be seen and
    // refused.
    QTest::newRow("NUL byte after the object") << json(200, QByteArray("{\"client\":{}}\0{\"x\"", 18)) << "format";
    // 0xc3 0xa9 is "é" in UTF-8 but two characters in ISO-8859-1, so the expected text shows that
    // the declared charset is ignored.
    QTest::newRow("utf-8 whatever the charset")
        << json(400, "{\"error\":\"Refus\xc3\xa9 ici.\"}", {"content-type: application/json; charset=iso-8859-1"})
        << QString::fromUtf8("api:Refusé ici.");
    // 200 bytes are announced and 5 sent. The exchange itself failed, so the outcome is
    // "protocol", although the fragment would not parse either.
    QTest::newRow("body cut short")
        << ScriptedPeer::raw("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 200\r\n\r\n{\"a\":")
               .bytes
        << "protocol";
    QTest::newRow("garbage instead of an answer") << QByteArray("garbage\r\n\r\n") << "protocol";
}
// clang-format on

void RequestCoreTest::answerOutcomes()
{
    QFETCH(QByteArray, response);
    QFETCH(QString, expected);
    ScriptedPeer peer;
    // A fallback answers any number of requests, so a resend would get its answer too and show up
    // in the count below.
    peer.setFallback([&](const RecordedRequest&) { return ScriptedPeer::raw(response); });
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->loginWithCode(QStringLiteral("CL-1"))), expected);
    QCOMPARE(peer.requests.size(), 1);
}

// clang-format off
void RequestCoreTest::deepNesting_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QString>("expected");
    // Gives depth opening brackets, then as many closing ones. The object around the list adds a
    // level: nested(511) makes 512, the deepest accepted, and nested(512) makes 513.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    QTest::newRow("512 levels") << nested(511) << "ok";
    QTest::newRow("513 levels") << nested(512) << "format";
    // Deep enough to exhaust the stack if it were ever copied.
    QTest::newRow("100000 levels") << nested(100000) << "format";
    // The real depth is 2, the object and its list. Brackets inside a text must not be counted,
    // and the escaped quote must not be taken for the end of that text.
    QTest::newRow("brackets inside texts") << "[\"" + QByteArray(2000, '[') + "\\\"{\"]" << "ok";
}
// clang-format on

// A list read copies what it returns, level by level: nesting beyond any real answer is refused.
void RequestCoreTest::deepNesting()
{
    QFETCH(QByteArray, groups);
    QFETCH(QString, expected);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, "{\"groups\":" + groups + "}"));
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->groups()), expected);
}

void RequestCoreTest::sendsJsonHeadersAndNoCookieBeforeSignIn()
{
    ScriptedPeer peer;
    // The login answer sets no cookie, so the request after it must go without one as well.
    peer.enqueue(ScriptedPeer::json(200, R"({"client":{}})"));
    peer.enqueue(ScriptedPeer::json(200, R"({"balance":0})"));
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->loginWithCode(QStringLiteral("CL-0001"))), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("ok"));
    // The headers are the same for both requests: the GET, which has no body, still carries the
    // content type.
    for (const RecordedRequest& request : peer.requests) {
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("cookie"));
    }
    QCOMPARE(peer.requests[0].method, QByteArray("POST"));
    QCOMPARE(peer.requests[0].target, QByteArray("/api/tontine/login"));
    QCOMPARE(peer.requests[0].body, QByteArray(R"({"code":"CL-0001"})"));
    QCOMPARE(peer.requests[1].method, QByteArray("GET"));
    // A default QByteArray is empty: the GET sends no body at all.
    QCOMPARE(peer.requests[1].body, QByteArray());
}

// A cookie set by one answer shows in the next request, so requests[n] tells what answer n-1 left
// behind. The first request has none, the next two carry "first", and the last carries "third",
// although that one came with a 401.
void RequestCoreTest::keepsFirstCookieOfAnyAnswer()
{
    ScriptedPeer peer;
    // Two cookies: the first one wins, attributes are never sent back.
    peer.enqueue(ScriptedPeer::json(200, R"({"admin":{}})",
                                    {"set-cookie: sid=first; Path=/; HttpOnly", "set-cookie: other=second; Path=/"}));
    peer.enqueue(ScriptedPeer::json(200, R"({"balance":1})")); // no cookie: kept
    peer.enqueue(ScriptedPeer::json(401, R"({"error":"Session expirée."})", {"set-cookie: sid=third"})); // error answer
    peer.enqueue(ScriptedPeer::json(200, R"({"balance":2})"));
    auto api = apiFor(peer);
    // The spaces around the password must arrive as typed; the body check below would catch
    // trimming.
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral(" secret "))), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("api:Session expirée."));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("ok"));
    QCOMPARE(peer.requests[0].body, QByteArray(R"({"login":"admin","password":" secret "})"));
    QVERIFY(!peer.requests[0].hasHeader("cookie"));
    QCOMPARE(peer.requests[1].header("cookie"), QByteArray("sid=first"));
    QCOMPARE(peer.requests[2].header("cookie"), QByteArray("sid=first"));
    QCOMPARE(peer.requests[3].header("cookie"), QByteArray("sid=third"));
}

void RequestCoreTest::passesQueryThroughUnchanged()
{
    ScriptedPeer peer;
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::json(200, R"({"operations":[]})"); });
    auto api = apiFor(peer);
    // March and the 9th test the zero padding: the dates go out as 2024-03-09, not 2024-3-9.
    QCOMPARE(outcomeOf(api->operations(7, QDate(2024, 3, 9), QDate(2024, 12, 31))), QStringLiteral("ok"));
    QCOMPARE(peer.requests[0].target,
             QByteArray("/api/tontine/operations?card_id=7&date_start=2024-03-09&date_end=2024-12-31"));
}

void RequestCoreTest::connectionRefused()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    // Read before close(): a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    auto api = apiFor(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("connection"));
}

void RequestCoreTest::closedAfterRequestIsSentOnce_data()
{
    // The POST matters most: if the client quietly sent it again, the deposit could be recorded
    // twice.
    QTest::addColumn<bool>("post");
    QTest::newRow("POST that records money") << true;
    QTest::newRow("GET") << false;
}

void RequestCoreTest::closedAfterRequestIsSentOnce()
{
    QFETCH(bool, post);
    ScriptedPeer peer;
    // A resend would be closed as well, so the outcome alone cannot reveal it; the count of
    // recorded requests does.
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::closeAfterRequest(); });
    auto api = apiFor(peer);
    const QString outcome =
        post ? outcomeOf(api->createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0)) : outcomeOf(api->groups());
    // The close may surface as either kind. What matters here is that the call fails and that one
    // copy went out.
    QVERIFY2(outcome == u"connection" || outcome == u"protocol", qPrintable(outcome));
    // The client reports the failure only after any resend it would make, and the peer runs on the
    // same event loop, so a second copy would already be recorded here.
    QCOMPARE(peer.requests.size(), 1);
    // The arguments are card 3 and then client 7, while the body names the client first: swapped
    // ids would go unnoticed if both were the same number. Whole amounts are written as 5000.0.
    if (post)
        QCOMPARE(peer.requests[0].body,
                 QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})"));
}

// clang-format off
void RequestCoreTest::failureSaysWhetherTheRequestWentOut_data()
{
    QTest::addColumn<Answer>("answer");
    // Kinds separated by "|" are alternatives, for endings that may surface in more than one way.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("afterSending");
    QTest::addColumn<QString>("told"); // what a manager is told happened
    QTest::newRow("closed after the request") << ScriptedPeer::closeAfterRequest() << "connection|protocol" << true << "Connexion coupée avant la réponse";
    // 6 of 50 bytes arrive before the end. The head did come, so the text speaks of a cut answer
    // and not of a connection lost before one.
    QTest::newRow("body cut short")
        << ScriptedPeer::raw("HTTP/1.1 200 OK\r\ncontent-length: 50\r\n\r\n{\"ok\":") << "protocol" << true << "Réponse du serveur coupée";
    // The exchange is complete and only the body is unreadable. The repayment may well have been
    // recorded, so afterSending is true here too.
    QTest::newRow("unreadable 200") << ScriptedPeer::json(200, "<html>") << "format" << true << "Réponse du serveur illisible";
    QTest::newRow("200 not an object") << ScriptedPeer::json(200, "[]") << "type" << true << "Réponse du serveur illisible";
    // No status line: the client tells garbage from a close no better.
    QTest::newRow("garbage") << ScriptedPeer::raw("garbage\r\n\r\n") << "protocol" << true << "Connexion coupée avant la réponse";
    // Silence before any answer and a stall after the head (next row) are told apart in the text,
    // even though both can be of the kind "connection".
    QTest::newRow("silence") << ScriptedPeer::hold() << "connection" << true << "Aucune réponse du serveur dans le délai";
    QTest::newRow("stall after the head") << ScriptedPeer::stallAfter("HTTP/1.1 201 Created\r\ncontent-length: 11\r\n\r\n{\"o") << "connection|protocol" << true << "Réponse du serveur coupée";
    // The answer is a placeholder, since no connection is accepted. The empty text is not compared
    // either: nothing went out, so there is no exchange to describe.
    QTest::newRow("connection refused") << Answer{} << "connection" << false << "";
}
// clang-format on

// A write whose request went out may have been recorded; one refused before anything was sent was not.
// The failure's kind stays what the offline copy goes by, and it says what the exchange came to.
void RequestCoreTest::failureSaysWhetherTheRequestWentOut()
{
    QFETCH(Answer, answer);
    QFETCH(QString, kind);
    QFETCH(bool, afterSending);
    QFETCH(QString, told);
    ScriptedPeer peer;
    peer.enqueue(answer);
    // Listening ends before the client makes its call, so the connection is refused and nothing is
    // sent.
    if (!afterSending)
        peer.stopListening();
    // The short deadlines let the silent and stalled rows end quickly. There is no store, and the
    // repayment does without one.
    auto api = apiFor(peer, nullptr, shortLink);
    try {
        finish(api->repayDirectLoan(41, 2500));
        QFAIL("the repayment succeeded");
    } catch (const Failure& failure) {
        const QString found = dynamic_cast<const ConnectionFailure*>(&failure)     ? QStringLiteral("connection")
                              : dynamic_cast<const HttpProtocolFailure*>(&failure) ? QStringLiteral("protocol")
                              : dynamic_cast<const FormatFailure*>(&failure)       ? QStringLiteral("format")
                              : dynamic_cast<const TypeFailure*>(&failure)         ? QStringLiteral("type")
                                                                                   : QStringLiteral("other");
        // The kind is matched against the whole alternatives after the split, not searched for as
        // a piece of text.
        QVERIFY2(kind.split(u'|').contains(found), qPrintable(found));
        QCOMPARE(failure.afterSending, afterSending);
        if (afterSending)
            QVERIFY2(told.split(u'|').contains(Failure::exchangeText(failure.exchange)),
                     qPrintable(Failure::exchangeText(failure.exchange)));
    }
    // One request even after a failure, as a repayment sent twice could count twice; none when the
    // connection was refused.
    QCOMPARE(peer.requests.size(), afterSending ? 1 : 0);
}

// The session is dropped when the server confirms the logout, not when it is asked for: after the
// 500 the cookie is still held and goes out with the second attempt.
void RequestCoreTest::logoutClearsCookieOnlyOnSuccess()
{
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, R"({"client":{}})", {"set-cookie: sid=abc"}));
    peer.enqueue(ScriptedPeer::json(500, R"({"error":"Indisponible."})"));
    peer.enqueue(ScriptedPeer::json(200, "{}"));
    // This answer sets no cookie, and the login request must carry none: the old one is gone for
    // good.
    peer.enqueue(ScriptedPeer::json(200, R"({"client":{}})"));
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->loginWithCode(QStringLiteral("CL-1"))), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->logout()), QStringLiteral("api:Indisponible."));
    QVERIFY(api->currentSessionCookie().has_value());
    QCOMPARE(outcomeOf(api->logout()), QStringLiteral("ok"));
    QVERIFY(!api->currentSessionCookie().has_value());
    QCOMPARE(outcomeOf(api->loginWithCode(QStringLiteral("CL-1"))), QStringLiteral("ok"));
    QCOMPARE(peer.requests[1].target, QByteArray("/api/tontine/logout"));
    QCOMPARE(peer.requests[2].header("cookie"), QByteArray("sid=abc"));
    QVERIFY(!peer.requests[3].hasHeader("cookie"));
}

void RequestCoreTest::webLink_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // A missing link, null and an empty text are the same case for the user and share one message.
    QTest::newRow("absent") << QByteArray("{}") << "api:Lien Web indisponible.";
    QTest::newRow("null") << QByteArray(R"({"url":null})") << "api:Lien Web indisponible.";
    QTest::newRow("empty") << QByteArray(R"({"url":""})") << "api:Lien Web indisponible.";
    // A number where the link belongs is a malformed answer, so it ends as "type" and not with the
    // message above.
    QTest::newRow("not a text") << QByteArray(R"({"url":3})") << "type";
    // The space makes the host invalid, so the text cannot be read as an address.
    QTest::newRow("not an address") << QByteArray(R"({"url":"http://exa mple.com"})") << "format";
    // This one is a well-formed address, so parsing alone would let it through: the scheme has to
    // be checked too, as the link is meant for the web.
    QTest::newRow("not a web address") << QByteArray(R"({"url":"file:///etc/passwd"})") << "format";
    QTest::newRow("valid") << QByteArray(R"({"url":"https://tontine.example.com/espace?jeton=x1"})") << "ok";
}

void RequestCoreTest::webLink()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, body));
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->webSessionUri()), expected);
    // The link is asked for with a POST, although the call reads like a plain getter.
    QCOMPARE(peer.requests[0].method, QByteArray("POST"));
    QCOMPARE(peer.requests[0].target, QByteArray("/api/tontine/mobile/web-link"));
}

// clang-format off
void RequestCoreTest::cookieLinesThatSetNone_data()
{
    QTest::addColumn<QList<QByteArray>>("setCookies");
    QTest::addColumn<QByteArray>("sentNext");
    // A line that sets no cookie must not end the search: the next line is still tried.
    QTest::newRow("no name=value, then a cookie") << QList<QByteArray>{"set-cookie: garbage", "set-cookie: sid=good; Path=/"} << QByteArray("sid=good");
    QTest::newRow("empty name, then a cookie") << QList<QByteArray>{"set-cookie: =value", "set-cookie: sid=good; Path=/"} << QByteArray("sid=good");
    QTest::newRow("attributes only, then a cookie") << QList<QByteArray>{"set-cookie: ; Path=/", "set-cookie: sid=good"} << QByteArray("sid=good");
    // The literal is split because a hex escape takes every hex digit after it: "\x01b" would be
    // the single character 0x1b, not 0x01 followed by "b".
    QTest::newRow("control character, then a cookie") << QList<QByteArray>{"set-cookie: sid=a\x01" "b", "set-cookie: sid=good"} << QByteArray("sid=good");
    // When no line qualifies, the held session is neither cleared nor replaced.
    QTest::newRow("no cookie at all: the held one stays") << QList<QByteArray>{"set-cookie: garbage", "set-cookie: =value"} << QByteArray("sid=first");
    QTest::newRow("first cookie wins over a later one") << QList<QByteArray>{"set-cookie: garbage", "set-cookie: sid=good", "set-cookie: sid=later"} << QByteArray("sid=good");
    // A cookie that could not go back as one clean header line sets none either.
    QTest::newRow("NUL in the value") << QList<QByteArray>{QByteArray("set-cookie: sid=ab\0cd; Path=/", 30)} << QByteArray("sid=first");
    QTest::newRow("control character in the value") << QList<QByteArray>{"set-cookie: sid=ab\x01" "cd; Path=/"} << QByteArray("sid=first");
    // Sent back as it came, the CR could be taken for the end of the cookie line and turn the rest
    // of the value into a header of its own.
    QTest::newRow("lone CR in the value") << QList<QByteArray>{"set-cookie: sid=ab\rx-injected: 1; Path=/"} << QByteArray("sid=first");
    QTest::newRow("DEL in the name") << QList<QByteArray>{"set-cookie: s\x7fid=abcd; Path=/"} << QByteArray("sid=first");
}
// clang-format on

// A set-cookie line that sets no cookie (no name=value, or one that could not go back as one clean
// header line) is passed over: the first line that sets one replaces the held session, and none
// leaves it in place.
void RequestCoreTest::cookieLinesThatSetNone()
{
    QFETCH(QList<QByteArray>, setCookies);
    QFETCH(QByteArray, sentNext);
    ScriptedPeer peer;
    // Three exchanges: the login gives the session "first", the second answer brings the lines
    // under test, and the third request shows which cookie the client then held.
    peer.enqueue(ScriptedPeer::json(200, R"({"admin":{}})", {"set-cookie: sid=first"}));
    peer.enqueue(ScriptedPeer::json(200, R"({"balance":1})", setCookies));
    peer.enqueue(ScriptedPeer::json(200, R"({"balance":2})"));
    auto api = apiFor(peer);
    QCOMPARE(outcomeOf(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("secret"))), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("ok"));
    QCOMPARE(outcomeOf(api->dashboard()), QStringLiteral("ok"));
    QCOMPARE(peer.requests.size(), 3);
    QCOMPARE(peer.requests[2].header("cookie"), sentNext);
}

// clang-format off
void RequestCoreTest::silentServerEndsWithinTheDeadline_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<Answer>("answer");
    // 40 bytes are announced and 11 sent, then nothing more: the head and the start of the body do
    // not exempt an answer from the deadline.
    const Answer midBody = ScriptedPeer::stallAfter("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 40\r\n\r\n{\"groups\":[");
    QTest::newRow("read, no answer at all") << false << ScriptedPeer::hold();
    QTest::newRow("read, answer stalls midway") << false << midBody;
    QTest::newRow("write, no answer at all") << true << ScriptedPeer::hold();
    QTest::newRow("write, answer stalls midway") << true << midBody;
}
// clang-format on

// A server that accepts a request and goes silent ends it as a broken connection once nothing has
// moved for the deadline: the request had gone out, so a write's outcome is unknown. It is sent once.
void RequestCoreTest::silentServerEndsWithinTheDeadline()
{
    QFETCH(bool, write);
    QFETCH(Answer, answer);
    ScriptedPeer peer;
    peer.enqueue(answer);
    // Both are declared before the client, so they outlive it: a request that ends only when the
    // client is destroyed can still write to them.
    QString outcome;
    // Starts as false, so the check below passes only if the failure itself reported that the
    // request had gone out.
    bool afterSending = false;
    auto api = apiFor(peer, nullptr, shortLink);
    if (write)
        recordOutcome(api->createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0), outcome, afterSending);
    else
        recordOutcome(api->groups(), outcome, afterSending);
    // Far beyond the deadline: only a request that waits forever gets here.
    QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), 15000);
    QCOMPARE(outcome, QStringLiteral("connection"));
    QVERIFY(afterSending);
    // The silence must not be answered by a second try, which for the deposit could record it
    // twice.
    QCOMPARE(peer.requests.size(), 1);
}

// The deadline is one of silence: an answer that keeps arriving, however slowly, is read whole, its
// pieces joined as they came (a piece may end inside a character).
void RequestCoreTest::slowAnswerThatKeepsMovingIsNotCut()
{
    ScriptedPeer peer;
    QByteArray groups;
    // "é" takes two bytes in UTF-8, and with 40 of them spread over the body a cut may fall
    // between the two.
    for (int id = 1; id <= 40; ++id)
        groups += (id > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"nom":"Marché central"})";
    // The head in the first piece: the deadline counts the body's bytes.
    peer.enqueue(ScriptedPeer::trickle(ScriptedPeer::json(200, "{\"groups\":[" + groups + "]}").bytes, 8, 120));
    auto api = apiFor(peer, nullptr, shortLink);
    const std::vector<Json> read = finish(api->groups()).elements();
    QCOMPARE(read.size(), size_t(40));
    // Ids in sequence show that no piece was lost or moved, and the intact names that no piece was
    // decoded on its own.
    for (size_t at = 0; at < read.size(); ++at) {
        QCOMPARE(read[at]["id"].get<int>(), int(at) + 1);
        QCOMPARE(QString::fromStdString(read[at]["nom"].get<std::string>()), QStringLiteral("Marché central"));
    }
}

// An answer is taken out of the client's buffers piece by piece as it arrives, so that nothing of
// it waits there while the rest is on its way, and it is read whole at its end.
void RequestCoreTest::answerIsTakenAsItArrives()
{
    QByteArray groups;
    for (int id = 1; id <= 2000; ++id)
        groups += (id > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"nom":"Marché"})";
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::trickle(ScriptedPeer::json(200, "{\"groups\":[" + groups + "]}").bytes, 6, 100));
    // The client is built by hand to keep a plain pointer to it. The API object then owns it, so
    // the pointer is good for as long as api lives.
    auto client = std::make_unique<NetworkClient>();
    NetworkClient* network = client.get();
    TontineApi api(peer.baseUrl(), std::move(client));
    QString outcome;
    size_t read = 0;
    auto waiter = [&](QCoro::Task<Json> task) -> QCoro::Task<> {
        try {
            read = (co_await std::move(task)).size();
            outcome = QStringLiteral("ok");
        } catch (...) {
            outcome = QStringLiteral("failed");
        }
    };
    // The task runs at once up to its first wait, so the request has already been made when the
    // next statement looks for its reply among the client's children.
    waiter(api.groups());
    // The request's own handler was connected first, so it has run when this one runs.
    QNetworkReply* reply = network->findChild<QNetworkReply*>();
    QVERIFY(reply);
    int pieces = 0;
    qint64 mostWaiting = 0;
    // Whatever bytesAvailable() still counts here was left behind by the request's own handler.
    // Taking the maximum lets one such piece fail the test.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        ++pieces;
        mostWaiting = std::max(mostWaiting, reply->bytesAvailable());
    });
    QTRY_VERIFY(!outcome.isEmpty());
    QCOMPARE(outcome, QStringLiteral("ok"));
    QCOMPARE(read, size_t(2000));
    // Without several pieces the check below would prove little: an answer that came in one go has
    // no rest to wait for.
    QVERIFY2(pieces >= 3, qPrintable(QStringLiteral("%1 pieces").arg(pieces)));
    QCOMPARE(mostWaiting, qint64(0));
}

// An answer of over a megabyte arrives as the server sent it; so does its error.
void RequestCoreTest::largeAnswerIsReadWhole()
{
    QByteArray groups;
    const int count = 40000;
    for (int id = 1; id <= count; ++id)
        groups += (id > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"nom":"Marché central"})";
    const QByteArray answer = "{\"groups\":[" + groups + "]}";
    // Guards the test's own premise: with its comma a record takes 33 to 37 bytes, which brings
    // the 40000 to about 1.47 million, over the 1048576 of a megabyte.
    QVERIFY(answer.size() > 1024 * 1024);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, answer));
    // The last brace is missing but the length sent matches, so the transfer succeeds and the
    // parser finds the fault at the very end: "format", not "protocol".
    peer.enqueue(ScriptedPeer::json(200, answer.chopped(1)));
    // A megabyte of spaces before the closing brace is valid JSON, so the message can be given
    // only after the long body has been read to its end.
    peer.enqueue(ScriptedPeer::json(409, R"({"error":"Solde insuffisant.")" + QByteArray(1024 * 1024, ' ') + "}"));
    auto api = apiFor(peer);
    const std::vector<Json> read = finish(api->groups()).elements();
    QCOMPARE(read.size(), size_t(count));
    QCOMPARE(read.back()["id"].get<int>(), count);
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("format"));
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("api:Solde insuffisant."));
}

// clang-format off
void RequestCoreTest::answerLargerThanTheLimitFails_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    // 3013 bytes of valid JSON against the limit of 1000 set in the test: were the limit ignored,
    // this would read as an empty list and end "ok".
    const QByteArray big = "{\"groups\":[" + QByteArray(3000, ' ') + "]}";
    const QByteArray small = R"({"groups":[]})";
    QTest::newRow("announced length over the limit") << ScriptedPeer::json(200, big).bytes << "protocol";
    // The chunk's size is written in hexadecimal, 3013 being bc5, and a chunk of size 0 ends the
    // body. No total is announced, so the limit has to be applied to the bytes as they come in.
    QTest::newRow("chunks adding up over the limit") << "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n" + QByteArray::number(big.size(), 16) + "\r\n" + big + "\r\n0\r\n\r\n" << "protocol";
    QTest::newRow("under the limit") << ScriptedPeer::json(200, small).bytes << "ok";
}
// clang-format on

void RequestCoreTest::answerLargerThanTheLimitFails()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::raw(answer));
    auto client = std::make_unique<NetworkClient>();
    // Set before the client is handed over, since ownership passes to the API object on the next
    // line.
    client->setAnswerLimit(1000);
    TontineApi api(peer.baseUrl(), std::move(client));
    QCOMPARE(outcomeOf(api.groups()), expected);
}

// Answers may come compressed: the client asks for gzip and reads it as the plain answer.
void RequestCoreTest::compressedAnswerIsDecoded()
{
    // {"groups":[{"id":1}]} as one gzip stream.
    const QByteArray gzip = QByteArray::fromBase64("H4sIAAAAAAACA6tWSi/KLy0oVrKKrlbKTFGyMqyNrQUA1ImpehUAAAA=");
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, gzip, {"content-encoding: gzip"}));
    auto api = apiFor(peer);
    // Read undecoded, the gzip bytes would not be JSON and the call would end as "format".
    QCOMPARE(outcomeOf(api->groups()), QStringLiteral("ok"));
    QVERIFY(peer.requests[0].header("accept-encoding").contains("gzip"));
}

// Supplies the event loop on which both the client and the scripted peer run. The .moc include
// below has to stay, as the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(RequestCoreTest)
#include "request_core_test.moc"

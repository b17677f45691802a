/*
 * Drives TontineApi operations against a ScriptedPeer on loopback and compares what was sent, or
 * how the call ended, with fixed expectations. Two tests are tables: a row holds an operation
 * wrapped as a Call, the peer's answer and the expected result, and the matching test function
 * runs once for each row with a fresh peer and client. The other two cover amounts JSON can't
 * express and the optional idempotency header.
 */
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QTest>

#include <limits>

using Call = std::function<QString(TontineApi&)>;
// Qt Test keeps table cells as meta-type values, so the function type is declared as one to be
// usable as a column.
Q_DECLARE_METATYPE(Call)

namespace {

// Turns an operation into a function that returns the name of its outcome, so operations with a
// Json result and those with none fit in the same column. T is written out at the call because it
// can't be deduced from a lambda.
template <typename T> Call call(std::function<QCoro::Task<T>(TontineApi&)> operation)
{
    return [operation](TontineApi& api) { return outcomeOf(operation(api)); };
}

// Has a one-digit month and day, so the expected 2024-03-09 also checks the zero padding.
const QDate march9(2024, 3, 9);

}

// Every operation's method, target and body as the server sees them, byte for byte.
class EndpointCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a test with its rows by name: the function ending in _data runs first and
    // fills the table. Renaming one means renaming the other.
    void wireFormat_data();
    void wireFormat();
    void resultChecks_data();
    void resultChecks();
    void nonFiniteAmountSendsNothing();
    void idempotencyKeyOnlyWhenAHeaderIsSet();
};

// clang-format off
void EndpointCatalogueTest::wireFormat_data()
{
    // The cells of a row must follow these columns in order and type, and the QFETCH names in
    // wireFormat() must match the names given here.
    QTest::addColumn<Call>("operation");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    using A = TontineApi;
    QTest::newRow("dashboard") << call<Json>([](A& a) { return a.dashboard(); }) << QByteArray("{}") << QByteArray("GET")
                               << QByteArray("/api/tontine/dashboard") << QByteArray();
    QTest::newRow("groups") << call<Json>([](A& a) { return a.groups(); }) << QByteArray(R"({"groups":[]})") << QByteArray("GET")
                            << QByteArray("/api/tontine/groups") << QByteArray();
    QTest::newRow("operations, no filter: no ?")
        << call<Json>([](A& a) { return a.operations(); }) << QByteArray(R"({"operations":[]})") << QByteArray("GET")
        << QByteArray("/api/tontine/operations") << QByteArray();
    // The card and the start date are passed empty and must leave no trace in the query, not even
    // a name without a value.
    QTest::newRow("operations, end date only")
        << call<Json>([](A& a) { return a.operations({}, {}, march9); }) << QByteArray(R"({"operations":[]})")
        << QByteArray("GET") << QByteArray("/api/tontine/operations?date_end=2024-03-09") << QByteArray();
    // The order of the parameters counts too, because the whole target is compared as one string.
    QTest::newRow("operations, card and start")
        << call<Json>([](A& a) { return a.operations(3, QDate(2020, 1, 1)); }) << QByteArray(R"({"operations":[]})")
        << QByteArray("GET") << QByteArray("/api/tontine/operations?card_id=3&date_start=2020-01-01") << QByteArray();
    QTest::newRow("direct loans") << call<Json>([](A& a) { return a.directLoans(); }) << QByteArray(R"({"loans":[]})")
                                  << QByteArray("GET") << QByteArray("/api/tontine/direct-loans") << QByteArray();
    QTest::newRow("admin dashboard") << call<Json>([](A& a) { return a.adminDashboard(); }) << QByteArray("{}")
                                     << QByteArray("GET") << QByteArray("/api/tontine/admin/dashboard") << QByteArray();
    QTest::newRow("admin operations") << call<Json>([](A& a) { return a.adminOperations(); })
                                      << QByteArray(R"({"operations":[]})") << QByteArray("GET")
                                      << QByteArray("/api/tontine/admin/operations") << QByteArray();
    QTest::newRow("admin groups") << call<Json>([](A& a) { return a.adminGroups(); }) << QByteArray(R"({"groups":[]})")
                                  << QByteArray("GET") << QByteArray("/api/tontine/admin/groups") << QByteArray();
    QTest::newRow("admin clients") << call<Json>([](A& a) { return a.adminClients(); })
                                   << QByteArray(R"({"clients":[]})") << QByteArray("GET")
                                   << QByteArray("/api/tontine/admin/clients") << QByteArray();
    QTest::newRow("admin cards") << call<Json>([](A& a) { return a.adminCards(); }) << QByteArray(R"({"cards":[]})")
                                 << QByteArray("GET") << QByteArray("/api/tontine/admin/cards") << QByteArray();
    // Deciding an operation gives no value back, hence call<void>. The id goes in the path, and
    // the flag becomes the word in the body: false is "reject", true is "approve".
    QTest::newRow("reject") << call<void>([](A& a) { return a.decideOperation(12, false); }) << QByteArray("{}")
                            << QByteArray("POST") << QByteArray("/api/tontine/admin/operations/12/decision")
                            << QByteArray(R"({"action":"reject"})");
    QTest::newRow("approve") << call<void>([](A& a) { return a.decideOperation(12, true); }) << QByteArray("{}")
                             << QByteArray("POST") << QByteArray("/api/tontine/admin/operations/12/decision")
                             << QByteArray(R"({"action":"approve"})");
    // The card comes before the client in the call but after it in the body. Whole amounts must
    // still be written as reals, 5000 as 5000.0 and the interest 0 as 0.0.
    QTest::newRow("deposit: reals") << call<Json>([](A& a) { return a.createAdminOperation(3, 7, QStringLiteral("DEPOT"), 5000, 0); })
                                    << QByteArray("{}") << QByteArray("POST") << QByteArray("/api/tontine/admin/operations")
                                    << QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})");
    QTest::newRow("loan with interest")
        << call<Json>([](A& a) { return a.createAdminOperation(4, 8, QStringLiteral("PRET"), 100000, 2500.5); })
        << QByteArray("{}") << QByteArray("POST") << QByteArray("/api/tontine/admin/operations")
        << QByteArray(R"({"type":"PRET","client_id":8,"card_id":4,"amount":100000.0,"interest":2500.5})");
    QTest::newRow("direct loans, client only")
        << call<Json>([](A& a) { return a.adminDirectLoans(7); }) << QByteArray(R"({"loans":[]})") << QByteArray("GET")
        << QByteArray("/api/tontine/admin/direct-loans?client_id=7") << QByteArray();
    // A status that is given but empty counts as no filter, and the date after it must still be
    // sent.
    QTest::newRow("direct loans, empty status omitted")
        << call<Json>([](A& a) { return a.adminDirectLoans(7, QString(""), QDate(2024, 1, 1)); })
        << QByteArray(R"({"loans":[]})") << QByteArray("GET")
        << QByteArray("/api/tontine/admin/direct-loans?client_id=7&date_start=2024-01-01") << QByteArray();
    QTest::newRow("direct loans, every filter")
        << call<Json>([](A& a) { return a.adminDirectLoans(7, QStringLiteral("EN_COURS"), QDate(2024, 1, 1), march9); })
        << QByteArray(R"({"loans":[]})") << QByteArray("GET")
        << QByteArray("/api/tontine/admin/direct-loans?client_id=7&status=EN_COURS&date_start=2024-01-01&date_end=2024-03-09")
        << QByteArray();
    QTest::newRow("open a direct loan: notes null last")
        << call<Json>([](A& a) {
               // The arguments are in another order than the body: after the mode come the
               // interest value 10, the opening fee 0 and the principal 150000. Swapping two of
               // these numbers would still compile, and the exact body is what catches it.
               return a.createDirectLoan(7, QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                         QStringLiteral("POURCENTAGE"), 10, 0, 150000);
           })
        << QByteArray(R"({"loan":{"id":1}})") << QByteArray("POST") << QByteArray("/api/tontine/admin/direct-loans")
        << QByteArray(R"({"client_id":7,"principal":150000.0,"opening_fee":0.0,"interest_mode":"POURCENTAGE",)"
                      R"("interest_value":10.0,"contract_date":"2024-03-01","due_date":"2024-03-31","notes":null})");
    // The loan's id, 9, appears in the path and not in the body, which holds the amount alone.
    QTest::newRow("repayment") << call<Json>([](A& a) { return a.repayDirectLoan(9, 2500); }) << QByteArray("{}")
                               << QByteArray("POST") << QByteArray("/api/tontine/admin/direct-loans/9/repayments")
                               << QByteArray(R"({"amount":2500.0})");
}
// clang-format on

void EndpointCatalogueTest::wireFormat()
{
    QFETCH(Call, operation);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, answer));
    // apiFor keeps a pointer to the store, so the store is declared before the client and outlives
    // it. The same order keeps the peer alive until the client is gone.
    MemoryStore store;
    auto api = apiFor(peer, &store);
    QCOMPARE(operation(*api), QStringLiteral("ok"));
    // Exactly one request: a repeated or additional one fails here. The check also guards the
    // indexing below, since QCOMPARE leaves the function when it fails.
    QCOMPARE(peer.requests.size(), 1);
    QCOMPARE(peer.requests[0].method, method);
    QCOMPARE(peer.requests[0].target, target);
    QCOMPARE(peer.requests[0].body, body);
}

// clang-format off
void EndpointCatalogueTest::resultChecks_data()
{
    // These answers arrive with status 200 and are valid JSON, so what is tested is the shape of
    // the content: a missing, null or wrongly typed member must end as "type".
    QTest::addColumn<Call>("operation");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    using A = TontineApi;
    const Call groups = call<Json>([](A& a) { return a.groups(); });
    // The argument values don't matter here as long as the request can be sent; the rows differ in
    // the answer alone.
    const Call loan = call<Json>([](A& a) {
        return a.createDirectLoan(1, QStringLiteral("2024-01-01"), QStringLiteral("2024-02-01"), QStringLiteral("FIXE"), 0, 0, 1);
    });
    QTest::newRow("groups absent") << groups << QByteArray("{}") << "type";
    QTest::newRow("groups null") << groups << QByteArray(R"({"groups":null})") << "type";
    // The list operations need an array, so an object is refused even when it is empty.
    QTest::newRow("groups an object") << groups << QByteArray(R"({"groups":{}})") << "type";
    QTest::newRow("admin clients not a list") << call<Json>([](A& a) { return a.adminClients(); })
                                              << QByteArray(R"({"clients":"x"})") << "type";
    QTest::newRow("loan absent") << loan << QByteArray("{}") << "type";
    QTest::newRow("loan null") << loan << QByteArray(R"({"loan":null})") << "type";
    // The reverse of the groups rows: a new loan must be an object, so an empty list is refused.
    QTest::newRow("loan a list") << loan << QByteArray(R"({"loan":[]})") << "type";
}
// clang-format on

void EndpointCatalogueTest::resultChecks()
{
    QFETCH(Call, operation);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    ScriptedPeer peer;
    peer.enqueue(ScriptedPeer::json(200, answer));
    MemoryStore store;
    auto api = apiFor(peer, &store);
    // The outcome is the whole test here; the request itself is checked by wireFormat().
    QCOMPARE(operation(*api), expected);
}

// JSON has no notation for NaN or infinity, so such an amount has to be refused before anything is
// sent. The three calls place a bad value in an amount, a repayment and an opening fee.
void EndpointCatalogueTest::nonFiniteAmountSendsNothing()
{
    ScriptedPeer peer;
    // No store is given, so the client gets an empty opener and works without a cache.
    auto api = apiFor(peer);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QCOMPARE(outcomeOf(api->createAdminOperation(1, 1, QStringLiteral("DEPOT"), nan, 0)), QStringLiteral("type"));
    QCOMPARE(outcomeOf(api->repayDirectLoan(1, inf)), QStringLiteral("type"));
    // Minus infinity stands in the opening fee's place while the interest value and the principal
    // are ordinary numbers, so one bad field among good ones is enough to refuse the call.
    QCOMPARE(outcomeOf(api->createDirectLoan(1, QString(), QString(), QStringLiteral("FIXE"), 0, -inf, 1)),
             QStringLiteral("type"));
    // Counts connections instead of requests, which is stricter: the client must not even have
    // reached the peer.
    QCOMPARE(peer.connections, 0);
}

// A write's key goes in the idempotency header once the build names one, the same bytes otherwise;
// by default no header is named and no request carries a key.
void EndpointCatalogueTest::idempotencyKeyOnlyWhenAHeaderIsSet()
{
    ScriptedPeer peer;
    // One answer serves the four kinds of write. The loan object is there for createDirectLoan,
    // which fails without it.
    peer.setFallback([](const RecordedRequest&) { return ScriptedPeer::json(201, R"({"ok":true,"loan":{"id":5}})"); });
    auto api = apiFor(peer);
    // An empty name is the default and means that no header is sent.
    QCOMPARE(api->idempotencyHeader(), QByteArray());
    const QString key = QStringLiteral("0f8e2c1a-7b3d-4e5f-9a6b-1c2d3e4f5a6b");
    // The four writes run one after the other, so their place in the peer's list is fixed: 0 to 3
    // in the first round, 4 to 7 in the second. The comparison of bodies below depends on that
    // order.
    const auto writes = [&key](TontineApi& to) {
        finish(to.createAdminOperation(3, 7, QStringLiteral("DEPOT"), 500, 0, key));
        finish(to.decideOperation(9, true, key));
        finish(to.createDirectLoan(7, QStringLiteral("2024-03-09"), QStringLiteral("2024-06-09"),
                                   QStringLiteral("FIXE"), 0, 0, 1000, key));
        finish(to.repayDirectLoan(5, 100, key));
    };
    // The first round passes keys although no header is named, which shows that giving a key isn't
    // enough to send it.
    writes(*api);
    QCOMPARE(peer.requests.size(), 4);
    for (const RecordedRequest& request : peer.requests)
        QVERIFY2(!request.hasHeader("idempotency-key"), request.target.constData());
    // Keeps the bodies of the first round as the reference for the second.
    const QList<QByteArray> bodies{peer.requests[0].body, peer.requests[1].body, peer.requests[2].body,
                                   peer.requests[3].body};

    // Set on the same client, so the name must take effect for calls made after it.
    api->setIdempotencyHeader("Idempotency-Key");
    writes(*api);
    QCOMPARE(peer.requests.size(), 8);
    for (int i = 4; i < 8; ++i) {
        // The peer stores header names in lower case, so the lookup works although the name was
        // set with capitals. The key is plain ASCII, and toLatin1() gives its exact bytes.
        QCOMPARE(peer.requests[i].header("idempotency-key"), key.toLatin1());
        // Pairs a write with its twin from the first round: request 4 with body 0, up to request 7
        // with body 3. Equal bodies show that the key travels in the header alone.
        QCOMPARE(peer.requests[i].body, bodies[i - 4]);
    }
}

// Creates a QCoreApplication without a GUI. The peer and the client share its thread, so both
// depend on its events being processed while a call is awaited.
QTEST_GUILESS_MAIN(EndpointCatalogueTest)
#include "endpoint_catalogue_test.moc"

#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "money_write_faults.h"
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QDate>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

// The table of faults against every kind of money write, in the request core: a scripted peer that
// holds the write or not per row, and whose lists then say so, so that the read-backs can settle it.
// The kinds of a row run side by side, each with its own peer, desk and journal.

namespace {

using Kind = JournalEntry::Kind;
using State = JournalEntry::State;
using money_write_faults::Fault;
using money_write_faults::RefusingPort;

constexpr std::chrono::milliseconds silence{1000};
// The automatic read-backs come soon after the unknown outcome in these tests.
const std::vector<int> readBackDelays{50, 150, 300};

QByteArray today()
{
    return QDate::currentDate().toString(Qt::ISODate).toLatin1();
}

bool isCardWrite(Kind kind)
{
    return kind == Kind::Deposit || kind == Kind::Withdrawal || kind == Kind::Loan || kind == Kind::RoundLine;
}

QByteArray writePath(Kind kind)
{
    if (isCardWrite(kind))
        return "/api/tontine/admin/operations";
    if (kind == Kind::DirectLoan)
        return "/api/tontine/admin/direct-loans";
    if (kind == Kind::Repayment)
        return "/api/tontine/admin/direct-loans/41/repayments";
    return "/api/tontine/admin/operations/11/decision";
}

JournalEntry factsOf(Kind kind)
{
    JournalEntry facts;
    facts.kind = kind;
    facts.amount = 5000;
    facts.clientId = 7;
    facts.clientName = QStringLiteral("Awa Diallo");
    if (isCardWrite(kind)) {
        facts.cardId = 3;
        facts.cardCode = QStringLiteral("A12");
        facts.interest = kind == Kind::Loan ? 250 : 0;
    } else if (kind == Kind::DirectLoan) {
        facts.openingFee = 500;
        facts.interestMode = QStringLiteral("FIXE");
        facts.interest = 250;
        facts.contractDate = QString::fromLatin1(today());
        facts.dueDate = QDate::currentDate().addDays(30).toString(Qt::ISODate);
    } else if (kind == Kind::Repayment) {
        facts.loanId = 41;
        facts.loanCode = QStringLiteral("PD-00041");
    } else {
        facts.operationId = 11;
        facts.operationType = QStringLiteral("DEPOT");
    }
    return facts;
}

// What the service answers when the write goes well.
QByteArray successBody(Kind kind)
{
    if (kind == Kind::DirectLoan)
        return R"({"ok":true,"message":"Prêt direct créé.","loan":{"id":50,"code":"PD-00050","principal":5000.0}})";
    return R"({"ok":true,"message":"Opération enregistrée avec succès."})";
}

// A manager's desk against a peer of its own that plays the service for one kind of write.
struct KindRun {
    Kind kind;
    QTemporaryDir folder;
    MemoryStore store;
    ScriptedPeer peer;
    RefusingPort refusing;
    std::unique_ptr<TontineApi> api;
    JournalDesk* desk = nullptr;
    // The fault that meets the write, and whether the service holds it once it struck.
    ScriptedPeer::Answer fault;
    bool commitsOnArrival = false;
    bool committed = false;
    bool warmUp = false;
    bool done = false;
    WriteOutcome outcome;
    int readBacks = 0;

    explicit KindRun(Kind kind) : kind(kind)
    {
        peer.setFallback([this](const RecordedRequest& request) { return answer(request); });
    }
    ~KindRun()
    {
        if (api)
            JournalDesk::install(*api, nullptr);
    }

    void open(const QString& baseUrl)
    {
        api = apiFor(baseUrl, &store, LinkTimings{silence, std::chrono::seconds(20)});
        JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(
                                                                           folder.filePath("journal.sqlite"))));
        desk = &JournalDesk::of(*api);
        desk->signIn(QStringLiteral("admin"));
        desk->setReadBackDelays(readBackDelays);
        QObject::connect(desk, &JournalDesk::checkingChanged, &peer, [this](bool checking) {
            if (!checking)
                ++readBacks;
        });
    }

    ScriptedPeer::Answer answer(const RecordedRequest& request)
    {
        if (request.method == "POST" && request.path() == writePath(kind)) {
            // Only the first sending meets the fault; a second one would be recorded too, and counted.
            const bool first = peer.requestsTo(writePath(kind), "POST").size() == 1;
            committed = committed || !first || commitsOnArrival;
            return first ? fault : ScriptedPeer::json(201, successBody(kind));
        }
        if (request.method != "GET")
            return ScriptedPeer::json(404, R"({"error":"Introuvable"})");
        if (warmUp) {
            // The connection stays open for the write that follows.
            warmUp = false;
            return ScriptedPeer::keptOpen(200, R"({"operations":[]})");
        }
        if (request.path() == "/api/tontine/admin/operations")
            return ScriptedPeer::json(200, "{\"operations\":[" + operations() + "]}");
        if (request.path() == "/api/tontine/admin/direct-loans")
            return ScriptedPeer::json(200, "{\"loans\":[" + loans() + "]}");
        return ScriptedPeer::json(404, R"({"error":"Introuvable"})");
    }

    // The manager's operation list: an older deposit awaiting a decision, and the write when held.
    QByteArray operations() const
    {
        const bool decided = committed && (kind == Kind::Approval || kind == Kind::Rejection);
        const QByteArray status = !decided ? "EN_ATTENTE" : kind == Kind::Approval ? "VALIDEE" : "REJETEE";
        QByteArray list = "{\"id\":11,\"type\":\"DEPOT\",\"amount\":3000.0,\"interest\":0.0,\"client\":\"Moussa "
                          "Keita\",\"client_id\":8,\"card_id\":4,\"card_code\":\"B07\",\"status\":\""
                          + status + "\",\"date\":\"" + today() + "T07:10:00\",\"operator\":\"collecteur\"}";
        if (committed && isCardWrite(kind)) {
            const QByteArray code = JournalEntry::operationCode(kind).toLatin1();
            list += ",{\"id\":12,\"type\":\"" + code
                    + "\",\"amount\":5000.0,\"interest\":" + (kind == Kind::Loan ? "250.0" : "0.0")
                    + ",\"client\":\"Awa Diallo\",\"client_id\":7,\"card_id\":3,\"card_code\":\"A12\","
                      "\"status\":\"EN_ATTENTE\",\"date\":\""
                    + today() + "T08:00:00\",\"operator\":\"admin\"}";
        }
        return list;
    }

    // The client's direct loans: an older loan, with the repayment when held, and the new loan when held.
    QByteArray loans() const
    {
        const QByteArray repayments = committed && kind == Kind::Repayment
                                          ? "{\"id\":1,\"amount\":5000.0,\"date\":\"" + today() + "\"}"
                                          : QByteArray();
        QByteArray list = "{\"id\":41,\"code\":\"PD-00041\",\"client_id\":7,\"principal\":100000.0,"
                          "\"opening_fee\":5000.0,\"interest_mode\":\"POURCENTAGE\",\"interest_value\":10.0,"
                          "\"contract_date\":\"2026-12-01\",\"due_date\":\"2027-03-01\",\"status\":\"EN_COURS\","
                          "\"repayments\":["
                          + repayments + "]}";
        if (committed && kind == Kind::DirectLoan)
            list += ",{\"id\":50,\"code\":\"PD-00050\",\"client_id\":7,\"principal\":5000.0,\"opening_fee\":500.0,"
                    "\"interest_mode\":\"FIXE\",\"interest_value\":250.0,\"contract_date\":\""
                    + today() + "\",\"due_date\":\"" + QDate::currentDate().addDays(30).toString(Qt::ISODate).toLatin1()
                    + "\",\"status\":\"EN_COURS\",\"repayments\":[]}";
        return list;
    }

    // What the peer does with the write for `fault`.
    void meet(const money_write_faults::Row& row)
    {
        commitsOnArrival = row.commits;
        const QByteArray whole = ScriptedPeer::json(201, successBody(kind)).bytes;
        const QByteArray head = whole.left(whole.indexOf("\r\n\r\n") + 4);
        open(row.fault == Fault::ConnectionRefused ? refusing.baseUrl() : peer.baseUrl());
        switch (row.fault) {
        case Fault::ConnectionRefused: break;
        case Fault::StallBeforeStatusLine: fault = ScriptedPeer::hold(); break;
        case Fault::StallInBody: fault = ScriptedPeer::stallAfter(head + successBody(kind).left(8)); break;
        case Fault::ClosedAfterCommit:
        // Over this peer a proxy that closes its tunnel once the request is out looks the same as a
        // service that closes: the connection ends after the request, without a byte.
        case Fault::ProxyClosesTunnel: fault = ScriptedPeer::closeAfterRequest(); break;
        case Fault::CutStatusLine: fault = ScriptedPeer::raw("HTTP/1.1 20"); break;
        case Fault::CutBody: fault = ScriptedPeer::raw(head + successBody(kind).left(8)); break;
        case Fault::ServerErrorAfterCommit:
            fault = ScriptedPeer::json(500, R"({"error":"Erreur interne du serveur."})");
            break;
        case Fault::Reset: fault = ScriptedPeer::reset(); break;
        case Fault::TrickledPastSilence: fault = ScriptedPeer::trickle(whole, 4, int(2 * silence.count())); break;
        case Fault::NatDroppedKeptConnection:
            // A read leaves a kept connection; the NAT then forgets it, and the write sent on it is lost.
            warmUp = true;
            fault = ScriptedPeer::lost();
            break;
        }
    }

    // Whether nothing more is to come: the write ended, and its entry is settled or its automatic
    // read-backs are over.
    bool finished() const
    {
        if (!done)
            return false;
        const std::optional<JournalEntry> entry = desk->journal().entry(outcome.entry);
        return !entry || entry->state != State::ToCheck
               || (readBacks >= int(readBackDelays.size()) && !desk->isChecking());
    }

    // How it went, in one line: the outcome, the entry's final state, how many sendings of the write
    // reached the peer and how many entries the journal holds; for an entry left waiting, how many
    // records could be it.
    QString summary() const
    {
        const std::optional<JournalEntry> entry = desk->journal().entry(outcome.entry);
        QString line =
            money_write_faults::outcomeName(outcome.kind) + QStringLiteral(" · ")
            + (entry ? entry->stateText() : QStringLiteral("(aucune entrée)")) + QStringLiteral(" · envois reçus ")
            + QString::number(peer.requestsTo(writePath(kind), "POST").size()) + QStringLiteral(" · entrées ")
            + QString::number(desk->journal().entriesOn(QDate::currentDate()).size());
        if (entry && entry->state == State::ToCheck)
            line += QStringLiteral(" · candidats ") + QString::number(desk->candidatesOf(entry->number));
        return line;
    }
};

QString expectedSummary(const money_write_faults::Row& row, Kind kind)
{
    JournalEntry entry;
    entry.state = row.finalState;
    const bool arrives = row.fault != Fault::ConnectionRefused && row.fault != Fault::NatDroppedKeptConnection;
    QString line = money_write_faults::outcomeName(row.outcome) + QStringLiteral(" · ") + entry.stateText()
                   + QStringLiteral(" · envois reçus ") + QString::number(arrives ? 1 : 0)
                   + QStringLiteral(" · entrées 1");
    if (row.finalState == State::ToCheck)
        line += QStringLiteral(" · candidats 0");
    Q_UNUSED(kind);
    return line;
}

}

class MoneyWriteFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void everyKindMeetsTheFault_data();
    void everyKindMeetsTheFault();
    void candidatesOfADirectLoanBesideACardWrite();
};

void MoneyWriteFaultsTest::everyKindMeetsTheFault_data()
{
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < money_write_faults::rows().size(); ++i)
        QTest::newRow(money_write_faults::rows()[i].name) << int(i);
}

void MoneyWriteFaultsTest::everyKindMeetsTheFault()
{
    QFETCH(int, row);
    const money_write_faults::Row& fault = money_write_faults::rows()[std::size_t(row)];
    std::vector<std::unique_ptr<KindRun>> runs;
    for (const Kind kind : money_write_faults::kinds()) {
        runs.push_back(std::make_unique<KindRun>(kind));
        runs.back()->meet(fault);
    }
    for (const auto& run : runs) {
        if (run->warmUp)
            finish(run->api->adminOperationsWithOrigin());
        QCoro::connect(run->desk->recordAndSend(factsOf(run->kind)), &run->peer, [r = run.get()](WriteOutcome ended) {
            r->outcome = std::move(ended);
            r->done = true;
        });
    }
    const auto allFinished = [&runs] {
        return std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run->finished(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(), fault.budgetMs);

    QStringList actual, expected;
    for (const auto& run : runs) {
        const QString kind = JournalEntry::kindLabel(run->kind);
        actual << kind + QStringLiteral(": ") + run->summary();
        expected << kind + QStringLiteral(": ") + expectedSummary(fault, run->kind);
        qInfo().noquote() << fault.name << "|" << actual.last();
    }
    if (fault.fault == Fault::NatDroppedKeptConnection)
        for (const auto& run : runs)
            QVERIFY(run->peer.lostRequests.size() == 1
                    && run->peer.lostRequests.first().connection == run->peer.requests.first().connection);
    QCOMPARE(actual, expected);
}

// Entries of several kinds wait together: each one's count of the server's records that could be it
// comes from its own kind's rule.
void MoneyWriteFaultsTest::candidatesOfADirectLoanBesideACardWrite()
{
    QTemporaryDir folder;
    MemoryStore store;
    ScriptedPeer peer;
    PathRoutes routes;
    peer.setFallback(routes.handler());
    auto api = apiFor(peer, &store);
    JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(
                                                                       folder.filePath(QStringLiteral("j.sqlite")))));
    JournalDesk& desk = JournalDesk::of(*api);
    desk.signIn(QStringLiteral("admin"));
    desk.setReadBackDelays({});
    routes.queued["/api/tontine/admin/operations"].push_back(ScriptedPeer::closeAfterRequest());
    routes.queued["/api/tontine/admin/direct-loans"].push_back(ScriptedPeer::closeAfterRequest());
    const qint64 deposit = finish(desk.recordAndSend(factsOf(Kind::Deposit))).entry;
    const qint64 loan = finish(desk.recordAndSend(factsOf(Kind::DirectLoan))).entry;
    routes.standing["/api/tontine/admin/operations"] = ScriptedPeer::json(200, R"({"operations":[]})");
    // A loan of the same principal and client whose list gives no due date: it could be the one.
    routes.standing["/api/tontine/admin/direct-loans"] = ScriptedPeer::json(
        200, R"({"loans":[{"id":50,"code":"PD-00050","client_id":7,"principal":5000.0,"repayments":[]}]})");
    finish(desk.checkNow());
    QCOMPARE(desk.candidatesOf(deposit), 0);
    QCOMPARE(desk.journal().entry(loan)->state, State::ToCheck);
    QCOMPARE(desk.candidatesOf(loan), 1);
    JournalDesk::install(*api, nullptr);
}

QTEST_MAIN(MoneyWriteFaultsTest)
#include "money_write_faults_test.moc"

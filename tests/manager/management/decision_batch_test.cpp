#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/management/decision_batch.h"
#include "manager/management/operation_selection.h"
#include "money_write_faults.h"
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

// The batch that decides the ticked operations one at a time, without a page: what it sends, what it
// writes back as each operation's outcome, where it stops, and how the journal's fault table fares
// when one decision of a batch meets a fault.

namespace {

using Fault = money_write_faults::Fault;
using Outcome = OperationSelection::Outcome;
using State = JournalEntry::State;

constexpr std::chrono::milliseconds silence{1000};

// A batch of `count` operations (ids 11, 12, …) against a peer that plays the service: it carries
// out each decision it answers well, and its list of operations says so.
struct BatchRun {
    QTemporaryDir folder;
    MemoryStore store;
    ScriptedPeer peer;
    money_write_faults::RefusingPort refusing;
    std::unique_ptr<TontineApi> api;
    JournalDesk* desk = nullptr;
    OperationSelection selection;
    std::unique_ptr<DecisionBatch> batch;
    int count;
    // What meets the decision of each rank (from 1) received, and whether the service acts on it.
    std::map<int, ScriptedPeer::Answer> atRank;
    std::set<int> commits;
    std::set<int> keepOpen;
    std::map<int, std::function<void()>> onRank;
    std::set<qint64> decided;
    int received = 0;
    int readBacks = 0;

    explicit BatchRun(int count, bool unreachable = false) : count(count)
    {
        peer.setFallback([this](const RecordedRequest& request) { return answer(request); });
        api = apiFor(unreachable ? refusing.baseUrl() : peer.baseUrl(), &store,
                     LinkTimings{silence, std::chrono::seconds(20)});
        JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(
                                                                           folder.filePath("journal.sqlite"))));
        desk = &JournalDesk::of(*api);
        desk->signIn(QStringLiteral("admin"));
        QObject::connect(desk, &JournalDesk::checkingChanged, &peer, [this](bool checking) {
            if (!checking)
                ++readBacks;
        });
        selection.setOperations(records());
        batch = std::make_unique<DecisionBatch>(*desk, selection);
        selection.setAllTicked(true);
    }
    ~BatchRun()
    {
        batch.reset();
        JournalDesk::install(*api, nullptr);
    }
    static qint64 idAt(int row) { return 11 + row; }
    std::vector<Json> records() const { return Json::parse(("[" + list() + "]").toStdString()).elements(); }
    QByteArray list() const
    {
        QByteArray text;
        for (int row = 0; row < count; ++row)
            text += QByteArray(row ? "," : "") + "{\"id\":" + QByteArray::number(idAt(row))
                    + ",\"type\":\"DEPOT\",\"amount\":1000,\"client\":\"Awa\",\"status\":\""
                    + (decided.contains(idAt(row)) ? "VALIDEE" : "EN_ATTENTE") + "\"}";
        return text;
    }
    ScriptedPeer::Answer answer(const RecordedRequest& request)
    {
        if (request.method == "POST") {
            // Lost ones count too: the peer keeps them apart.
            const int rank = ++received;
            if (const auto action = onRank.find(rank); action != onRank.end())
                action->second();
            const auto special = atRank.find(rank);
            if (special == atRank.end() || commits.contains(rank))
                decided.insert(request.path().split('/').at(5).toLongLong());
            if (special != atRank.end())
                return special->second;
            return keepOpen.contains(rank) ? ScriptedPeer::keptOpen(200, R"({"ok":true})")
                                           : ScriptedPeer::json(200, R"({"ok":true})");
        }
        if (request.path() == "/api/tontine/admin/operations")
            return ScriptedPeer::json(200, "{\"operations\":[" + list() + "]}");
        return ScriptedPeer::json(404, R"({"error":"Introuvable"})");
    }
    QStringList outcomes() const
    {
        QStringList texts;
        for (int row = 0; row < count; ++row)
            texts << selection.outcomeText(idAt(row));
        return texts;
    }
    // How many times each operation's decision reached the service (lost on the way counts too).
    QList<int> sendings() const
    {
        QList<int> counts;
        for (int row = 0; row < count; ++row) {
            const QByteArray path = "/api/tontine/admin/operations/" + QByteArray::number(idAt(row)) + "/decision";
            int sent = int(peer.requestsTo(path, "POST").size());
            for (const RecordedRequest& lost : peer.lostRequests)
                sent += lost.path() == path;
            counts << sent;
        }
        return counts;
    }
};

}

class DecisionBatchTest : public QObject {
    Q_OBJECT
private slots:
    void whatStopsTheBatch_data();
    void whatStopsTheBatch();
    void stopsWhenTheServerGoesOutOfReach();
    void aBatchMeetsEachFaultOfTheJournal_data();
    void aBatchMeetsEachFaultOfTheJournal();
    void aSecondRunWhileOneIsUnderWaySendsNothing();
};

void DecisionBatchTest::whatStopsTheBatch_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("unexpected");
    QTest::addColumn<bool>("stops");
    using K = WriteOutcome::Kind;
    // clang-format off
    QTest::newRow("recorded") << int(K::Recorded) << 0 << false << false;
    QTest::newRow("refused for this operation (409)") << int(K::Refused) << 409 << false << false;
    QTest::newRow("refused as unknown (404)") << int(K::Refused) << 404 << false << false;
    QTest::newRow("session expired (401)") << int(K::Refused) << 401 << false << true;
    QTest::newRow("no longer a manager (403)") << int(K::Refused) << 403 << false << true;
    QTest::newRow("unknown outcome") << int(K::Unknown) << 0 << false << false;
    QTest::newRow("unknown through a fault of the program") << int(K::Unknown) << 0 << true << true;
    QTest::newRow("server out of reach") << int(K::NotSent) << 0 << false << true;
    QTest::newRow("journal unavailable") << int(K::JournalUnavailable) << 0 << false << true;
    // clang-format on
}

void DecisionBatchTest::whatStopsTheBatch()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(bool, unexpected);
    QFETCH(bool, stops);
    WriteOutcome outcome;
    outcome.kind = WriteOutcome::Kind(kind);
    outcome.status = status;
    if (unexpected)
        outcome.failure = std::make_exception_ptr(std::logic_error("bug"));
    QCOMPARE(DecisionBatch::stopsTheBatch(outcome), stops);
}

// The server stops answering after two decisions: the third is not sent, nor any after it, and all
// three stay ticked.
void DecisionBatchTest::stopsWhenTheServerGoesOutOfReach()
{
    BatchRun run(5);
    run.onRank[2] = [&run] { run.peer.stopListening(); };
    const DecisionBatch::Report report = finish(run.batch->run(true));
    QCOMPARE(run.sendings(), QList<int>({1, 1, 0, 0, 0}));
    QCOMPARE(run.outcomes(), QStringList({"Validée", "Validée", "", "", ""}));
    QCOMPARE(report.notSent, 3);
    QCOMPARE(run.selection.count(), 3);
    QVERIFY(!run.selection.isLocked());
    QCOMPARE(DecisionBatch::reportText(report, true),
             "2 opérations validées. Envoi arrêté (Serveur injoignable) : 3 opérations non envoyées, restées "
             "cochées.");
    // The one that could not leave is in the journal as not sent.
    const std::vector<JournalEntry> entries = run.desk->journal().entriesOn(QDate::currentDate());
    QCOMPARE(int(entries.size()), 3);
    QCOMPARE(entries.back().state, State::NotSent);
}

void DecisionBatchTest::aBatchMeetsEachFaultOfTheJournal_data()
{
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < money_write_faults::rows().size(); ++i)
        QTest::newRow(money_write_faults::rows()[i].name) << int(i);
}

// Three decisions; the second meets the row's fault (nothing listening meets the first). The batch
// goes on past an unknown outcome, stops where nothing can leave, sends each decision at most once,
// and the journal's read-backs settle the unknown one on its card.
void DecisionBatchTest::aBatchMeetsEachFaultOfTheJournal()
{
    QFETCH(int, row);
    const money_write_faults::Row& fault = money_write_faults::rows()[std::size_t(row)];
    BatchRun run(3, fault.fault == Fault::ConnectionRefused);
    run.desk->setReadBackDelays({50, 150, 300});
    const QByteArray whole = ScriptedPeer::json(200, R"({"ok":true})").bytes;
    const QByteArray head = whole.left(whole.indexOf("\r\n\r\n") + 4);
    ScriptedPeer::Answer met;
    switch (fault.fault) {
    case Fault::ConnectionRefused: break;
    case Fault::StallBeforeStatusLine: met = ScriptedPeer::hold(); break;
    case Fault::StallInBody: met = ScriptedPeer::stallAfter(head + "{\"o"); break;
    case Fault::ClosedAfterCommit:
    case Fault::ProxyClosesTunnel: met = ScriptedPeer::closeAfterRequest(); break;
    case Fault::CutStatusLine: met = ScriptedPeer::raw("HTTP/1.1 20"); break;
    case Fault::CutBody: met = ScriptedPeer::raw(head + "{\"o"); break;
    case Fault::ServerErrorAfterCommit:
        met = ScriptedPeer::json(500, R"({"error":"Erreur interne du serveur."})");
        break;
    case Fault::Reset: met = ScriptedPeer::reset(); break;
    case Fault::TrickledPastSilence: met = ScriptedPeer::trickle(whole, 4, int(2 * silence.count())); break;
    case Fault::NatDroppedKeptConnection:
        // The first decision leaves its connection open; a NAT forgets it, and the second is lost on it.
        run.keepOpen.insert(1);
        met = ScriptedPeer::lost();
        break;
    }
    if (fault.fault != Fault::ConnectionRefused) {
        run.atRank[2] = met;
        if (fault.commits)
            run.commits.insert(2);
    }

    const DecisionBatch::Report report = finish(run.batch->run(true));
    if (fault.fault == Fault::ConnectionRefused) {
        QCOMPARE(run.sendings(), QList<int>({0, 0, 0}));
        QCOMPARE(run.outcomes(), QStringList({"", "", ""}));
        QCOMPARE(report.notSent, 3);
        QCOMPARE(report.stopReason, "Serveur injoignable");
        QCOMPARE(run.selection.count(), 3);
        return;
    }
    const bool arrives = fault.fault != Fault::NatDroppedKeptConnection;
    QCOMPARE(run.sendings(), QList<int>({1, 1, 1}));
    QCOMPARE(int(run.peer.lostRequests.size()), arrives ? 0 : 1);
    QCOMPARE(run.outcomes(), QStringList({"Validée", "À vérifier", "Validée"}));
    QCOMPARE(report.stopReason, "");
    QCOMPARE(report.decided, 2);
    QCOMPARE(report.toCheck, 1);
    QCOMPARE(run.selection.count(), 0);

    // The read-backs settle it as the journal's table says, and nothing goes again.
    const qint64 entry = run.desk->journal().waiting().front().number;
    QTRY_VERIFY_WITH_TIMEOUT(run.desk->journal().entry(entry)->state != State::ToCheck
                                 || (run.readBacks >= 3 && !run.desk->isChecking()),
                             fault.budgetMs);
    QCOMPARE(run.desk->journal().entry(entry)->state, fault.finalState);
    QCOMPARE(run.outcomes()[1], fault.finalState == State::Verified ? "Validée" : "À vérifier");
    QCOMPARE(run.sendings(), QList<int>({1, 1, 1}));
    QCOMPARE(int(run.desk->journal().entriesOn(QDate::currentDate()).size()), 3);
}

void DecisionBatchTest::aSecondRunWhileOneIsUnderWaySendsNothing()
{
    BatchRun run(2);
    run.atRank[1] = ScriptedPeer::hold();
    run.commits.insert(1);
    DecisionBatch::Report first;
    bool firstDone = false;
    QCoro::connect(run.batch->run(false), &run.peer, [&](DecisionBatch::Report report) {
        first = report;
        firstDone = true;
    });
    QTRY_COMPARE(run.peer.heldCount(), 1);
    // The ticks stay as they are while it runs.
    run.selection.setAllTicked(false);
    QCOMPARE(run.selection.count(), 2);
    const DecisionBatch::Report second = finish(run.batch->run(false));
    QCOMPARE(second.chosen, 0);
    run.peer.releaseHeld(ScriptedPeer::json(200, R"({"ok":true})"));
    QTRY_VERIFY(firstDone);
    QCOMPARE(first.decided, 2);
    QCOMPARE(run.sendings(), QList<int>({1, 1}));
    QCOMPARE(run.outcomes(), QStringList({"Rejetée", "Rejetée"}));
}

QTEST_MAIN(DecisionBatchTest)
#include "decision_batch_test.moc"

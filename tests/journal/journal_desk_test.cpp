/*
 * Runs a JournalDesk against a scripted HTTP peer and a SQLite journal file, checking that a money
 * write is stored before it is sent and ends in the state its answer allows. A test scripts
 * answers by path, calls the desk, then compares the returned outcome, the journal entry and the
 * requests the peer received. After a broken connection the entry waits to be checked, until a
 * read of the operations list, the manager's decision or a resend under the same key settles it.
 * Answers have to be scripted before the call that uses them, and entries planted through a
 * separate MoneyJournal are written before the fixture opens the desk.
 */
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "outcome.h"
#include "scripted_peer.h"
#include "test_fixtures.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;
using Outcome = WriteOutcome::Kind;

// Writes POST to this path and read-backs GET it. Routes are keyed by path alone, so answers
// queued here are used up in call order, whichever method asks.
const QByteArray operationsPath = "/api/tontine/admin/operations";

// A manager's desk against the scripted peer, over a journal in a folder of the test's own.
struct DeskFixture {
    // Declared first and so destroyed last: the folder is removed only after the other members are
    // gone.
    QTemporaryDir folder;
    MemoryStore store;
    ScriptedPeer peer;
    PathRoutes routes;
    std::unique_ptr<TontineApi> api;
    // Not owned, and null until open() runs, so stateOf() can only be used after open().
    JournalDesk* desk = nullptr;

    // The api is built from the peer and the store, which are declared above it and therefore
    // exist by then. The fallback sends requests through the routes, so a test only has to fill in
    // queued or standing answers.
    DeskFixture() : api(apiFor(peer, &store)) { peer.setFallback(routes.handler()); }
    // The body runs before the members are destroyed, so the desk is taken out while its api and
    // the journal's folder still exist.
    ~DeskFixture() { JournalDesk::install(*api, nullptr); }

    QString path() const { return folder.filePath(QStringLiteral("savo_vodariz_journal.sqlite")); }
    // Opens the journal file, signs "admin" in and shortens the read-back delays. An entry planted
    // as under way is already to check when this returns. Tests that want no automatic read-back
    // set an empty delay list afterwards.
    JournalDesk& open()
    {
        // The desk owns the journal and install() takes the desk, so the fixture gets its plain
        // pointer back through of().
        JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(path())));
        desk = &JournalDesk::of(*api);
        desk->signIn(QStringLiteral("admin"));
        // The automatic read-backs come at once in these tests.
        desk->setReadBackDelays({1, 2, 3});
        return *desk;
    }
    // The looked-up entry is used without a check, so the number must be one the journal holds.
    State stateOf(qint64 number) const { return desk->journal().entry(number)->state; }
    // The state as another program reads it from the file.
    QByteArray stateOnDisk(qint64 number) const
    {
        // A named connection of its own, so this read sees what is in the file and not what the
        // desk holds in memory.
        const QString name = QStringLiteral("raw");
        QByteArray state;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            db.open();
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT state FROM entries WHERE number = ") + QString::number(number));
            if (query.next())
                state = query.value(0).toString().toLatin1();
        }
        // Qt requires every QSqlDatabase and QSqlQuery on a connection to be gone before it is
        // removed; the inner block ends their lives first. The state stays empty if no row was
        // found.
        QSqlDatabase::removeDatabase(name);
        return state;
    }
};

// Card 3, client 7 and 5000 are the values depositRecord() writes, so the two match by default.
// Manager, service and sending time are left out: the desk fills them in for a write it sends, and
// tests that plant an entry set those they need.
JournalEntry deposit(double amount = 5000)
{
    JournalEntry facts;
    facts.kind = Kind::Deposit;
    facts.cardId = 3;
    facts.clientId = 7;
    facts.cardCode = QStringLiteral("A12");
    facts.clientName = QStringLiteral("Awa Diallo");
    facts.amount = amount;
    return facts;
}

// The caller joins several records with commas; an empty argument gives an empty list, meaning a
// read that worked and found nothing.
QByteArray operationsAnswer(const QByteArray& records)
{
    return "{\"operations\":[" + records + "]}";
}

// Dated today so that it can match an entry the test has just sent. Some tests replace the text
// "5000.0" to get another amount, so that spelling has to stay as it is.
QByteArray depositRecord(int id, const QByteArray& status = "EN_ATTENTE")
{
    return "{\"id\":" + QByteArray::number(id)
           + ",\"type\":\"DEPOT\",\"amount\":5000.0,\"interest\":0.0,\"client\":\"Awa Diallo\",\"client_id\":7,"
             "\"card_id\":3,\"card_code\":\"A12\",\"status\":\""
           + status + "\",\"date\":\"" + QDate::currentDate().toString(Qt::ISODate).toLatin1()
           + "T08:00:00\",\"operator\":\"admin\"}";
}

}

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. Each test builds its own fixture, so no journal or
// scripted answer carries over.
class JournalDeskTest : public QObject {
    Q_OBJECT
private slots:
    void eachWriteIsRecordedThenSent_data();
    void eachWriteIsRecordedThenSent();
    void entryIsOnDiskBeforeTheRequestLeaves();
    void unavailableJournalSendsNothing();
    void unknownOutcomeIsSettledByReadingBack();
    void oneReadSettlesEveryWaitingEntry();
    void onlyOneReadBackAtATime();
    void readFromTheOfflineCopySettlesNothing();
    void writeLeftUnderWaySettlesAtTheNextSignIn();
    void resendOnlyWhatIsNotRecordedAndOnlyOnce();
    void managerSettlesWhatTheReadCannot();
    void keyedWritesCarryTheirEntrysKey();
    void keyedResendSettlesOnlyOnSuccess_data();
    void keyedResendSettlesOnlyOnSuccess();
    void keyedResendIsOfferedOnlyWhereItIsSafe();
    void readBackWaitsForAKeyedResend();
    void journalHoldsNoSecret();
};

// The bodies are compared byte for byte, so field order and number spelling (5000.0, not 5000) are
// part of what is checked.
void JournalDeskTest::eachWriteIsRecordedThenSent_data()
{
    // Kept as an int, which QFETCH can read without the enum being registered as a metatype.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    // clang-format off
    QTest::newRow("deposit") << int(Kind::Deposit) << operationsPath << QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})");
    QTest::newRow("withdrawal") << int(Kind::Withdrawal) << operationsPath << QByteArray(R"({"type":"RETRAIT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})");
    // The one operation row with interest: the 250 set in the test goes out here, while deposits
    // and withdrawals send 0.0.
    QTest::newRow("loan") << int(Kind::Loan) << operationsPath << QByteArray(R"({"type":"PRET","client_id":7,"card_id":3,"amount":5000.0,"interest":250.0})");
    // A round line goes out exactly as a plain deposit does; only the kind kept in the journal
    // tells them apart.
    QTest::newRow("round line") << int(Kind::RoundLine) << operationsPath << QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})");
    // The interest travels as interest_value here, and the notes, which the test leaves unset, are
    // sent as null rather than left out.
    QTest::newRow("direct loan") << int(Kind::DirectLoan) << QByteArray("/api/tontine/admin/direct-loans") << QByteArray(R"({"client_id":7,"principal":5000.0,"opening_fee":500.0,"interest_mode":"FIXE","interest_value":250.0,"contract_date":"2027-01-03","due_date":"2027-02-02","notes":null})");
    // The 41 in the path is the entry's loanId, and the 11 in the two decision rows is its
    // operationId; neither is repeated in the body.
    QTest::newRow("repayment") << int(Kind::Repayment) << QByteArray("/api/tontine/admin/direct-loans/41/repayments") << QByteArray(R"({"amount":5000.0})");
    QTest::newRow("approval") << int(Kind::Approval) << QByteArray("/api/tontine/admin/operations/11/decision") << QByteArray(R"({"action":"approve"})");
    QTest::newRow("rejection") << int(Kind::Rejection) << QByteArray("/api/tontine/admin/operations/11/decision") << QByteArray(R"({"action":"reject"})");
    // clang-format on
}

void JournalDeskTest::eachWriteIsRecordedThenSent()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    DeskFixture f;
    JournalDesk& desk = f.open();
    // Far from the machine's clock on most days, so that a server date taken from the local time
    // would show.
    const QList<QByteArray> date{"Date: Sun, 03 Jan 2027 08:02:13 GMT"};
    // Both answers are queued on the row's own path: the first write gets the 201, the second the
    // 409. The loan object only matters to the direct loan row.
    f.routes.queued[path].push_back(ScriptedPeer::json(201, R"({"ok":true,"loan":{"id":50,"code":"PD-00050"}})", date));
    f.routes.queued[path].push_back(ScriptedPeer::json(409, R"({"error":"Cette opération a déjà été traitée."})"));
    JournalEntry facts = deposit();
    // The same full set of facts serves every row, so the exact body also proves that a kind
    // leaves out what it does not use: a deposit here has an opening fee of 500 that must not be
    // sent.
    facts.kind = Kind(kind);
    facts.interest = 250;
    facts.openingFee = 500;
    facts.interestMode = QStringLiteral("FIXE");
    facts.contractDate = QStringLiteral("2027-01-03");
    facts.dueDate = QStringLiteral("2027-02-02");
    facts.loanId = 41;
    facts.operationId = 11;
    if (kind != int(Kind::Loan) && kind != int(Kind::DirectLoan))
        facts.interest = 0;

    // The first sending takes the 201. Its entry must show the outcome, who sent it, to which
    // service, and the server's own time.
    const WriteOutcome recorded = finish(desk.recordAndSend(facts));
    QCOMPARE(int(recorded.kind), int(Outcome::Recorded));
    QCOMPARE(f.peer.requestsTo(path, "POST").size(), 1);
    QCOMPARE(f.peer.requestsTo(path, "POST").first().body, body);
    const JournalEntry entry = *desk.journal().entry(recorded.entry);
    QCOMPARE(entry.stateText(), QStringLiteral("Enregistrée"));
    QCOMPARE(entry.manager, QStringLiteral("admin"));
    QCOMPARE(entry.service, f.api->baseUrl);
    QCOMPARE(entry.serverDate.toUTC(), QDateTime(QDate(2027, 1, 3), QTime(8, 2, 13), Qt::UTC));
    // The sending time comes from the local clock, unlike serverDate, which comes from the Date
    // header. Ten minutes of slack keeps a slow run from failing.
    QVERIFY(qAbs(entry.sentAt.secsTo(QDateTime::currentDateTime())) < 600);
    if (kind == int(Kind::DirectLoan))
        QCOMPARE(recorded.answer["code"].get<std::string>(), std::string("PD-00050"));

    // The same facts sent again are a new write with an entry of its own, numbered one higher. The
    // server's message reaches both the outcome and the entry's text.
    const WriteOutcome refused = finish(desk.recordAndSend(facts));
    QCOMPARE(int(refused.kind), int(Outcome::Refused));
    QCOMPARE(refused.message, QStringLiteral("Cette opération a déjà été traitée."));
    QCOMPARE(desk.journal().entry(refused.entry)->stateText(),
             QStringLiteral("Refusée : Cette opération a déjà été traitée."));
    QCOMPARE(refused.entry, recorded.entry + 1);
}

// Holds the answer back so that the file can be read while the request is out, then covers the
// three ways a write can fail to be confirmed: cut after sending, never connected, and incomplete
// from the start.
void JournalDeskTest::entryIsOnDiskBeforeTheRequestLeaves()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    f.routes.queued[operationsPath].push_back(ScriptedPeer::hold());
    bool done = false;
    WriteOutcome outcome;
    // Started without waiting, since finish() would not return while the answer is held. The
    // lambda writes to locals by reference, so the test must wait for done before it leaves.
    QCoro::connect(desk.recordAndSend(deposit()), &f.peer, [&](WriteOutcome ended) {
        outcome = std::move(ended);
        done = true;
    });
    // Once the peer holds the request it has certainly left. The row must already be on disk by
    // then, or a crash at this moment would lose all trace of the write.
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QCOMPARE(f.stateOnDisk(1), QByteArray("EN_COURS"));
    // The peer had the request but gave no answer, so the deposit may or may not have been
    // recorded. The outcome is Unknown and the entry goes to A_VERIFIER, not to a failure.
    f.peer.releaseHeld(ScriptedPeer::closeAfterRequest());
    QTRY_VERIFY(done);
    QCOMPARE(int(outcome.kind), int(Outcome::Unknown));
    QCOMPARE(f.stateOnDisk(1), QByteArray("A_VERIFIER"));

    // Nothing reached the server: nothing to check.
    f.peer.stopListening();
    // With nobody listening no connection is made, so the desk can be sure nothing was carried
    // out. The entry still exists, but as not sent.
    const WriteOutcome notSent = finish(desk.recordAndSend(deposit()));
    QCOMPARE(int(notSent.kind), int(Outcome::NotSent));
    QCOMPARE(desk.journal().entry(notSent.entry)->stateText(), QStringLiteral("Non envoyée"));
    // A write without its ids is neither recorded nor sent.
    JournalEntry noCard = deposit();
    noCard.cardId.reset();
    const WriteOutcome refusedHere = finish(desk.recordAndSend(noCard));
    QCOMPARE(int(refusedHere.kind), int(Outcome::NotSent));
    // Entry number 0 means that no entry was made; the numbers of real entries start at 1.
    QCOMPARE(refusedHere.entry, qint64(0));
    QVERIFY(refusedHere.failure);
}

// If the entry cannot be written, the request must not leave, because a write with no entry could
// never be checked afterwards.
void JournalDeskTest::unavailableJournalSendsNothing()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    // Another program holds the file's write lock.
    const QString name = QStringLiteral("holder");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(f.path());
        QVERIFY(db.open());
        // Takes the lock from a second connection after the desk has opened the file, so it is the
        // desk's insert that fails and not its opening.
        QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const WriteOutcome outcome = finish(desk.recordAndSend(deposit()));
        QCOMPARE(int(outcome.kind), int(Outcome::JournalUnavailable));
        QCOMPARE(outcome.message, QStringLiteral("Journal indisponible : le fichier est verrouillé."));
        // No request of any kind, not just no POST.
        QCOMPARE(f.peer.requests.size(), 0);
        // The lock is released and the connection closed before the block ends, so that it can be
        // removed by name below.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Two equal deposits, one confirmed and one cut off. A read settles the second only if it shows a
// record that the first does not already account for.
void JournalDeskTest::unknownOutcomeIsSettledByReadingBack()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    QSignalSpy settled(&desk, &JournalDesk::settled);
    // The server recorded the deposit, then the connection broke; an earlier deposit of the same
    // amount on the same card is recorded and known to the journal.
    f.routes.queued[operationsPath].push_back(ScriptedPeer::json(201, R"({"ok":true})"));
    QCOMPARE(int(finish(desk.recordAndSend(deposit())).kind), int(Outcome::Recorded));
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    // The first read-back finds only the earlier one; the next finds both.
    f.routes.queued[operationsPath].push_back(ScriptedPeer::json(200, operationsAnswer(depositRecord(1))));
    // The first read shows one record, which belongs to the confirmed deposit, so nothing is left
    // for the unknown one. This second list has two: 2 - 1 = 1 left, and the entry is verified.
    // Record 1 still counts as the earlier deposit although its status has changed.
    f.routes.standing[operationsPath] =
        ScriptedPeer::json(200, operationsAnswer(depositRecord(2) + ',' + depositRecord(1, "VALIDEE")));
    const WriteOutcome unknown = finish(desk.recordAndSend(deposit()));
    QCOMPARE(int(unknown.kind), int(Outcome::Unknown));
    QCOMPARE(f.stateOf(unknown.entry), State::ToCheck);
    QTRY_COMPARE(settled.count(), 1);
    QCOMPARE(settled.first().at(0).toLongLong(), unknown.entry);
    QCOMPARE(f.stateOf(unknown.entry), State::Verified);
    QCOMPARE(desk.journal().entry(unknown.entry)->settledBy, JournalEntry::SettledBy::ReadBack);
    // Never sent again: two writes, two deposits.
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 2);
    // At least two, since the first list could not settle the entry.
    QVERIFY(f.peer.requestsTo(operationsPath, "GET").size() >= 2);
}

void JournalDeskTest::oneReadSettlesEveryWaitingEntry()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    // No automatic read-backs, so the checkNow() below makes the only GET and the count at the end
    // is exact.
    desk.setReadBackDelays({});
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    f.routes.queued["/api/tontine/admin/operations/12/decision"].push_back(ScriptedPeer::closeAfterRequest());
    const qint64 first = finish(desk.recordAndSend(deposit())).entry;
    JournalEntry decision;
    // A decision needs only its kind and the operation it decides on.
    decision.kind = Kind::Approval;
    decision.operationId = 12;
    const qint64 second = finish(desk.recordAndSend(decision)).entry;
    QCOMPARE(desk.journal().waitingCount(), 2);
    // One list answers for both entries. Record 12 settles the approval by its id and its VALIDEE
    // status; its amount is changed to 7000 so that it cannot also pass for the deposit of 5000.
    f.routes.standing[operationsPath] = ScriptedPeer::json(
        200, operationsAnswer(depositRecord(1) + ',' + depositRecord(12, "VALIDEE").replace("5000.0", "7000.0")));
    finish(desk.checkNow());
    QCOMPARE(f.stateOf(first), State::Verified);
    QCOMPARE(f.stateOf(second), State::Verified);
    QCOMPARE(f.peer.requestsTo(operationsPath, "GET").size(), 1);
    QCOMPARE(desk.journal().waitingCount(), 0);
}

// Two overlapping asks must give two reads one after the other, because the first read may have
// begun too early to show what the second caller wants to know.
void JournalDeskTest::onlyOneReadBackAtATime()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    finish(desk.recordAndSend(deposit()));
    f.routes.queued[operationsPath].push_back(ScriptedPeer::hold());
    QSignalSpy checking(&desk, &JournalDesk::checkingChanged);
    // Both asks are started without waiting, as the first cannot end before the held answer is
    // released.
    QCoro::connect(desk.checkNow(), &f.peer, [] {});
    QCoro::connect(desk.checkNow(), &f.peer, [] {});
    QTRY_COMPARE(f.peer.heldCount(), 1);
    QVERIFY(desk.isChecking());
    // The second ask waits for the first read rather than reading beside it.
    QTest::qWait(50);
    QCOMPARE(f.peer.requestsTo(operationsPath, "GET").size(), 1);
    // Set before the release, because the second read starts as soon as the first ends and the
    // queue is empty by then.
    f.routes.standing[operationsPath] = ScriptedPeer::json(200, operationsAnswer(QByteArray()));
    f.peer.releaseHeld(ScriptedPeer::json(200, operationsAnswer(QByteArray())));
    QTRY_VERIFY(!desk.isChecking());
    QCOMPARE(f.peer.requestsTo(operationsPath, "GET").size(), 2);
    // One change to checking and one back: the desk stays busy across both reads and does not
    // flicker between them.
    QCOMPARE(checking.count(), 2);
    // Too soon to call it not recorded.
    QCOMPARE(f.stateOf(1), State::ToCheck);
    // Zero means that a read came through and found no matching record; an entry no read has
    // covered gives -1.
    QCOMPARE(desk.candidatesOf(1), 0);
}

void JournalDeskTest::readFromTheOfflineCopySettlesNothing()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    // The offline copy holds a list in which the deposit would count.
    f.store.entries[QStringLiteral("savo_vodariz_responsable_operations")] = "[" + depositRecord(1) + "]";
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    finish(desk.recordAndSend(deposit()));
    // With the peer gone, the read can only be answered from the stored copy. That copy may be
    // older than the write, so it proves nothing either way.
    f.peer.stopListening();
    finish(desk.checkNow());
    QCOMPARE(f.stateOf(1), State::ToCheck);
    // Still -1, not 1, although the stored list holds a matching deposit: the copy was not counted
    // at all.
    QCOMPARE(desk.candidatesOf(1), -1);
}

void JournalDeskTest::writeLeftUnderWaySettlesAtTheNextSignIn()
{
    DeskFixture f;
    {
        // The program ends while the deposit is out: its entry stays "En cours" in the file.
        MoneyJournal journal(f.path());
        JournalEntry facts = deposit();
        facts.manager = QStringLiteral("admin");
        facts.service = f.api->baseUrl;
        facts.sentAt = QDateTime::currentDateTime().addSecs(-300);
        journal.begin(facts);
    }
    f.routes.standing[operationsPath] = ScriptedPeer::json(200, operationsAnswer(depositRecord(1)));
    {
        // One sent to another service before: this service's records say nothing of it.
        MoneyJournal journal(f.path());
        JournalEntry facts = deposit();
        // The same deposit apart from the service, so only the service can keep it from being
        // settled by the record above.
        facts.service = QStringLiteral("https://autre.example.com");
        facts.sentAt = QDateTime::currentDateTime().addSecs(-300);
        journal.begin(facts);
    }
    JournalDesk& desk = f.open();
    QCOMPARE(f.stateOf(1), State::ToCheck);
    QSignalSpy settled(&desk, &JournalDesk::settled);
    // The spy is attached before this sign-in, so the settlement it leads to is counted. The
    // delays are already the short ones set in open().
    desk.signIn(QStringLiteral("admin"));
    QTRY_COMPARE(settled.count(), 1);
    QCOMPARE(f.stateOf(1), State::Verified);
    QCOMPARE(f.stateOf(2), State::ToCheck);
    // Recovery only reads; the interrupted deposit is never posted again by itself.
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 0);
}

void JournalDeskTest::resendOnlyWhatIsNotRecordedAndOnlyOnce()
{
    DeskFixture f;
    {
        MoneyJournal journal(f.path());
        JournalEntry facts = deposit();
        facts.service = f.api->baseUrl;
        // Old enough for a read without the deposit to count as proof that it was not recorded; an
        // entry only seconds old would stay to check.
        facts.sentAt = QDateTime::currentDateTime().addSecs(-120);
        journal.begin(facts);
    }
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    // Still waiting: no resend.
    QCOMPARE(int(finish(desk.resend(1)).kind), int(Outcome::NotSent));
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 0);
    // Two minutes on, the server holds no such deposit: not recorded.
    f.routes.standing[operationsPath] =
        ScriptedPeer::json(200, operationsAnswer(depositRecord(5).replace("5000.0", "4000.0")));
    // The only record is for 4000, so nothing matches the entry's 5000.
    finish(desk.checkNow());
    QCOMPARE(f.stateOf(1), State::NotRecorded);
    f.routes.standing[operationsPath] = ScriptedPeer::json(201, R"({"ok":true})");
    const WriteOutcome again = finish(desk.resend(1));
    QCOMPARE(int(again.kind), int(Outcome::Recorded));
    // The resend is a new entry pointing back at the first, with the same body on the wire. That
    // link is what a second attempt runs into.
    QCOMPARE(desk.journal().entry(again.entry)->resendOf, std::optional<qint64>(1));
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 1);
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").first().body,
             QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})"));
    // Sent again once only.
    QCOMPARE(int(finish(desk.resend(1)).kind), int(Outcome::NotSent));
    // Still one POST: the refused second resend did not reach the peer.
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").size(), 1);
}

void JournalDeskTest::managerSettlesWhatTheReadCannot()
{
    DeskFixture f;
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    const qint64 first = finish(desk.recordAndSend(deposit())).entry;
    const qint64 second = finish(desk.recordAndSend(deposit(2000))).entry;
    QSignalSpy settled(&desk, &JournalDesk::settled);
    // True means the manager found the write recorded, false that it was not. The third call tries
    // to reverse the first and is refused, because a settled entry stays settled; it emits no
    // signal either, so the count below is 2.
    QVERIFY(desk.decide(first, true));
    QVERIFY(desk.decide(second, false));
    QVERIFY(!desk.decide(first, false));
    QCOMPARE(f.stateOf(first), State::Verified);
    QCOMPARE(f.stateOf(second), State::NotRecorded);
    QCOMPARE(desk.journal().entry(second)->settledBy, JournalEntry::SettledBy::Manager);
    QCOMPARE(settled.count(), 2);
}

namespace {

const QByteArray keyHeader = "Idempotency-Key";

// An entry "À vérifier" sent `secondsAgo` to the fixture's service by "admin", with a key.
qint64 waitingWithKey(DeskFixture& f, int secondsAgo, const QString& manager = QStringLiteral("admin"))
{
    // A separate journal, closed on return, so the entry is in the file before the desk opens it.
    MoneyJournal journal(f.path());
    JournalEntry facts = deposit();
    facts.manager = manager;
    facts.service = f.api->baseUrl;
    facts.sentAt = QDateTime::currentDateTime().addSecs(-secondsAgo);
    facts.idempotencyKey = QStringLiteral("0d3f5a9e-7c41-4b8e-a2f6-91c0b7e4d253");
    const qint64 number = journal.begin(facts);
    // begin() leaves the entry under way; this moves it to the waiting state a keyed resend starts
    // from.
    journal.settle(number, State::ToCheck);
    return number;
}

}

void JournalDeskTest::keyedWritesCarryTheirEntrysKey()
{
    DeskFixture f;
    // The key is only sent once the api has a header name for it; the fixture itself sets none.
    f.api->setIdempotencyHeader(keyHeader);
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    f.routes.queued[operationsPath].push_back(ScriptedPeer::json(201, R"({"ok":true})"));
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    const qint64 first = finish(desk.recordAndSend(deposit())).entry;
    const qint64 second = finish(desk.recordAndSend(deposit())).entry;
    // One write is answered and the other cut off, yet both must have gone out with a key: it is
    // chosen before the outcome is known.
    const QList<RecordedRequest> posts = f.peer.requestsTo(operationsPath, "POST");
    QCOMPARE(posts.size(), 2);
    const QString firstKey = desk.journal().entry(first)->idempotencyKey;
    const QString secondKey = desk.journal().entry(second)->idempotencyKey;
    // A random UUID of each entry's own, on the wire as in the journal.
    QVERIFY(!QUuid::fromString(firstKey).isNull());
    QVERIFY(firstKey != secondKey);
    QCOMPARE(posts[0].header("idempotency-key"), firstKey.toLatin1());
    QCOMPARE(posts[1].header("idempotency-key"), secondKey.toLatin1());

    // Known not to be recorded, it is sent again as a new entry under the first one's key.
    QVERIFY(desk.decide(second, false));
    f.routes.queued[operationsPath].push_back(ScriptedPeer::json(201, R"({"ok":true})"));
    // Reusing the key lets a service that did receive the first sending recognise it, instead of
    // recording a second deposit.
    const qint64 third = finish(desk.resend(second)).entry;
    QCOMPARE(desk.journal().entry(third)->idempotencyKey, secondKey);
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").last().header("idempotency-key"), secondKey.toLatin1());

    // Without the header, no key is kept nor sent.
    f.api->setIdempotencyHeader({});
    f.routes.queued[operationsPath].push_back(ScriptedPeer::json(201, R"({"ok":true})"));
    const qint64 plain = finish(desk.recordAndSend(deposit())).entry;
    QVERIFY(desk.journal().entry(plain)->idempotencyKey.isEmpty());
    QVERIFY(!f.peer.requestsTo(operationsPath, "POST").last().hasHeader("idempotency-key"));
}

void JournalDeskTest::keyedResendSettlesOnlyOnSuccess_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("state");
    // The first's answer replayed, or the write carried out now: one record either way.
    QTest::newRow("success") << QByteArray("201") << int(Outcome::Recorded) << int(State::Verified);
    // The key's first sending still under way, or a refusal that may be the first's replayed.
    QTest::newRow("in progress") << QByteArray("409") << int(Outcome::Refused) << int(State::ToCheck);
    QTest::newRow("other body") << QByteArray("422") << int(Outcome::Refused) << int(State::ToCheck);
    QTest::newRow("server error") << QByteArray("500") << int(Outcome::Unknown) << int(State::ToCheck);
    // "close" is no status code but a marker the test turns into a cut connection.
    QTest::newRow("cut again") << QByteArray("close") << int(Outcome::Unknown) << int(State::ToCheck);
}

// Unlike resend(), a keyed resend works on an entry that is still waiting and adds none. Only a
// success settles it, since a refusal says nothing certain about the first sending.
void JournalDeskTest::keyedResendSettlesOnlyOnSuccess()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, outcome);
    QFETCH(int, state);
    DeskFixture f;
    f.api->setIdempotencyHeader(keyHeader);
    const qint64 number = waitingWithKey(f, 120);
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    QSignalSpy settled(&desk, &JournalDesk::settled);
    f.routes.queued[operationsPath].push_back(
        answer == "close"
            ? ScriptedPeer::closeAfterRequest()
            : ScriptedPeer::json(answer.toInt(), answer == "201" ? R"({"ok":true})" : R"({"error":"Non."})"));
    const WriteOutcome resent = finish(desk.resendWithKey(number));
    QCOMPARE(int(resent.kind), outcome);
    QCOMPARE(f.stateOf(number), State(state));
    const JournalEntry entry = *desk.journal().entry(number);
    // Counted whatever the answer was, so the entry shows that it went out again even when it
    // stays to check.
    QCOMPARE(entry.keyResends, 1);
    QCOMPARE(settled.count(), state == int(State::Verified) ? 1 : 0);
    if (state == int(State::Verified))
        QCOMPARE(entry.settledBy, JournalEntry::SettledBy::KeyedResend);
    // The same entry, the same bytes, the same key: no entry of its own.
    const QList<RecordedRequest> posts = f.peer.requestsTo(operationsPath, "POST");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"type":"DEPOT","client_id":7,"card_id":3,"amount":5000.0,"interest":0.0})"));
    QCOMPARE(posts[0].header("idempotency-key"), entry.idempotencyKey.toLatin1());
    // Counting from 1970 takes in every entry, so a size of 1 proves that the resend added none.
    QCOMPARE(desk.journal().entriesFrom(QDate(1970, 1, 1)).size(), std::size_t(1));
}

void JournalDeskTest::keyedResendIsOfferedOnlyWhereItIsSafe()
{
    DeskFixture f;
    const qint64 fresh = waitingWithKey(f, 120);
    const qint64 byAnother = waitingWithKey(f, 120, QStringLiteral("fatou"));
    // One minute past the limit, so only its age rules it out.
    const qint64 keyForgotten = waitingWithKey(f, int(JournalDesk::keyKeptForSecs) + 60);
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    // Looks the entry up afresh on each call, so the check after decide() sees the new state.
    const auto offered = [&desk](qint64 number) { return desk.canResendWithKey(*desk.journal().entry(number)); };
    // This build's service takes no key: never offered, nothing sent.
    QVERIFY(!offered(fresh));
    QCOMPARE(int(finish(desk.resendWithKey(fresh)).kind), int(Outcome::NotSent));
    QCOMPARE(f.peer.requests.size(), 0);
    f.api->setIdempotencyHeader(keyHeader);
    QVERIFY(offered(fresh));
    // The service ties a key to the manager who sent it, and keeps it a day.
    QVERIFY(!offered(byAnother));
    QVERIFY(!offered(keyForgotten));
    // Nor once settled.
    QVERIFY(desk.decide(fresh, true));
    QVERIFY(!offered(fresh));
    QCOMPARE(int(finish(desk.resendWithKey(fresh)).kind), int(Outcome::NotSent));
    QCOMPARE(f.peer.requests.size(), 0);
}

// A read can be answered while the same entry is out under its key. An empty list must not settle
// it then, nor just after.
void JournalDeskTest::readBackWaitsForAKeyedResend()
{
    DeskFixture f;
    f.api->setIdempotencyHeader(keyHeader);
    // Two minutes old, connection closed: a read showing no deposit would call it not recorded.
    const qint64 number = waitingWithKey(f, 120);
    JournalDesk& desk = f.open();
    desk.setReadBackDelays({});
    f.routes.standing[operationsPath] = ScriptedPeer::json(200, operationsAnswer(QByteArray()));
    // The queued hold is taken by the POST, the first request; the reads that follow get the
    // standing empty list.
    f.routes.queued[operationsPath].push_back(ScriptedPeer::hold());
    bool done = false;
    QCoro::connect(desk.resendWithKey(number), &f.peer, [&done](WriteOutcome) { done = true; });
    QTRY_COMPARE(f.peer.heldCount(), 1);
    // An entry that is out cannot be sent a second time beside itself.
    QVERIFY(!desk.canResendWithKey(*desk.journal().entry(number)));
    // While it is out again, the service may still carry it out: not settled.
    finish(desk.checkNow());
    QCOMPARE(f.stateOf(number), State::ToCheck);
    f.peer.releaseHeld(ScriptedPeer::closeAfterRequest());
    QTRY_VERIFY(done);
    // Its last sending is seconds old: still too soon to call it not recorded.
    finish(desk.checkNow());
    // The entry was first sent 120 seconds ago, which alone would allow "not recorded". The age is
    // counted from the last sending, and the 0 below shows that the read did take place.
    QCOMPARE(f.stateOf(number), State::ToCheck);
    QCOMPARE(desk.candidatesOf(number), 0);
    QVERIFY(desk.canResendWithKey(*desk.journal().entry(number)));
}

void JournalDeskTest::journalHoldsNoSecret()
{
    DeskFixture f;
    const QByteArray password = "mot-de-passe-9f3a";
    const QByteArray cookie = "jeton-de-session-77c1";
    f.routes.queued["/api/tontine/admin/login"].push_back(
        ScriptedPeer::json(200, R"({"admin":{"username":"admin"}})", {"set-cookie: sid=" + cookie + "; HttpOnly"}));
    finish(f.api->loginAsAdmin(QStringLiteral("admin"), QString::fromLatin1(password)));
    JournalDesk& desk = f.open();
    f.routes.queued[operationsPath].push_back(ScriptedPeer::json(201, R"({"ok":true})"));
    // Leaves one confirmed and one unsettled entry, so the bytes searched below cover both cases.
    f.routes.queued[operationsPath].push_back(ScriptedPeer::closeAfterRequest());
    finish(desk.recordAndSend(deposit()));
    finish(desk.recordAndSend(deposit()));
    // Proves that the session cookie was really in use, so its absence from the file means
    // something.
    QCOMPARE(f.peer.requestsTo(operationsPath, "POST").last().header("cookie"), "sid=" + cookie);
    // Drops the desk and its journal before the file's raw bytes are read.
    JournalDesk::install(*f.api, nullptr);
    QFile file(f.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Shows that text in the file can be found by a plain byte search; without this, the three
    // checks below could pass on an empty or unreadable file.
    QVERIFY(bytes.contains("Awa Diallo"));
    QVERIFY(!bytes.contains(password));
    QVERIFY(!bytes.contains(cookie));
    QVERIFY(!bytes.contains("sid="));
}

// Supplies main() with an application object, which the sockets and timers need for their event
// loop. The moc output is included below because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(JournalDeskTest)
#include "journal_desk_test.moc"

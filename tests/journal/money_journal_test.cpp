/*
 * Checks the journal's file and the rules that guard it, without any window. Each test makes a
 * journal in its own temporary folder, writes with begin(), moves entries with settle(), and reads
 * them back through the same object, a reopened one or a raw SQLite connection. The raw connection
 * shows that the rules hold for other programs too, and also prepares an older file or holds a
 * lock. Only one journal can have a file open, so tests that reopen one first let the earlier
 * object go out of scope.
 */
#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

using State = JournalEntry::State;

// Sets no sending time, and the journal then files the entry under today. A test that needs
// another day fills in sentAt itself.
JournalEntry deposit(double amount = 5000)
{
    JournalEntry facts;
    facts.kind = JournalEntry::Kind::Deposit;
    facts.manager = QStringLiteral("awa.responsable");
    facts.service = QStringLiteral("https://tontine.example.com");
    facts.cardId = 3;
    facts.clientId = 7;
    facts.cardCode = QStringLiteral("A12");
    facts.clientName = QStringLiteral("Awa Diallo");
    facts.amount = amount;
    return facts;
}

// A connection of the test's own to the journal's file, as another program would open it.
struct RawFile {
    // Qt keeps connections in a program-wide table by name. The object's address gives each living
    // RawFile a name of its own, distinct from the journal's connection.
    explicit RawFile(const QString& path) : name(QStringLiteral("raw-") + QString::number(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawFile()
    {
        // Passing false fetches the connection without opening it again. The temporary handle is
        // gone at the end of the statement, as it must be before removeDatabase().
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    // The statement's error text, empty when it ran.
    QString run(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(name, false));
        return query.exec(statement) ? QString() : query.lastError().text();
    }
    QString name;
};

}

class MoneyJournalTest : public QObject {
    Q_OBJECT
private slots:
    void entriesKeepTheirFactsInOneSeries();
    void statesMoveForwardOnly_data();
    void statesMoveForwardOnly();
    void factsCannotBeRewrittenNorDeleted();
    void keyIsKeptAndResendsOnlyNotedWhileWaiting();
    void fileOfAnEarlierVersionGainsTheKeyColumns();
    void dayIsListedWaitingFirstInBlocks();
    void entryLeftUnderWayIsToCheckAtOpening();
    void unwritableJournalRefusesTheWrite();
    void lockedFileRefusesTheWrite();
    void fileIsTheUsersAlone();
};

void MoneyJournalTest::entriesKeepTheirFactsInOneSeries()
{
    QTemporaryDir folder;
    // The data folder does not exist yet; the journal has to create it when it opens.
    const QString path = folder.filePath(QStringLiteral("data/savo_vodariz_journal.sqlite"));
    {
        MoneyJournal journal(path);
        QVERIFY(journal.isAvailable());
        // Two entries begun and one settled make the three signals counted at the end of the
        // block.
        QSignalSpy changes(&journal, &MoneyJournal::changed);
        QCOMPARE(journal.begin(deposit(5000)), qint64(1));
        JournalEntry loan = deposit(2500.5);
        loan.kind = JournalEntry::Kind::DirectLoan;
        // Quotes and SQL inside a name must be stored as plain text. If they reached the statement
        // itself, the insert would fail or the table would suffer.
        loan.clientName = QStringLiteral("N’Dri « Ama »'; DROP TABLE entries; --");
        loan.resendOf = 1;
        QCOMPARE(journal.begin(loan), qint64(2));
        QVERIFY(journal.settle(2, State::Refused, QStringLiteral("Solde insuffisant."),
                               QDateTime(QDate(2027, 1, 3), QTime(8, 2, 13), Qt::UTC)));
        QCOMPARE(changes.count(), 3);
    }
    // The block above has closed the first journal. While it was open, a second one on the same
    // file would have been refused.
    MoneyJournal reopened(path);
    const std::vector<JournalEntry> today = reopened.entriesOn(QDate::currentDate());
    QCOMPARE(today.size(), size_t(2));
    QCOMPARE(today[0].number, qint64(1));
    QCOMPARE(today[0].cardId, std::optional<qint64>(3));
    // The loan number was never set and must come back as absent, not as 0.
    QCOMPARE(today[0].loanId, std::nullopt);
    QCOMPARE(today[0].manager, QStringLiteral("awa.responsable"));
    QCOMPARE(today[1].clientName, QStringLiteral("N’Dri « Ama »'; DROP TABLE entries; --"));
    QCOMPARE(today[1].amount, 2500.5);
    QCOMPARE(today[1].resendOf, std::optional<qint64>(1));
    QCOMPARE(today[1].stateText(), QStringLiteral("Refusée : Solde insuffisant."));
    // Compared in UTC, so the result does not depend on the time zone of the machine running the
    // test.
    QCOMPARE(today[1].serverDate.toUTC(), QDateTime(QDate(2027, 1, 3), QTime(8, 2, 13), Qt::UTC));
    QVERIFY(reopened.entriesOn(QDate::currentDate().addDays(-1)).empty());
    // The series goes on where it stopped.
    QCOMPARE(reopened.begin(deposit()), qint64(3));
}

void MoneyJournalTest::statesMoveForwardOnly_data()
{
    // Each row gives the states to try in order and, at the same place in the second list, whether
    // settle() should accept that step. The two lists must have equal lengths. States travel as
    // plain ints, which the casts here and in the test convert.
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QList<bool>>("moves");
    const auto s = [](State state) { return int(state); };
    // clang-format off
    QTest::newRow("recorded") << QList<int>{s(State::Recorded)} << QList<bool>{true};
    // Recorded is accepted from Pending. The next two steps are turned down, and the entry is
    // still Recorded at the end.
    QTest::newRow("recorded is final") << QList<int>{s(State::Recorded), s(State::ToCheck), s(State::Verified)} << QList<bool>{true, false, false};
    QTest::newRow("refused is final") << QList<int>{s(State::Refused), s(State::Recorded)} << QList<bool>{true, false};
    QTest::newRow("not sent is final") << QList<int>{s(State::NotSent), s(State::ToCheck)} << QList<bool>{true, false};
    QTest::newRow("to check, verified") << QList<int>{s(State::ToCheck), s(State::Verified), s(State::NotRecorded)} << QList<bool>{true, true, false};
    QTest::newRow("to check, not recorded") << QList<int>{s(State::ToCheck), s(State::NotRecorded), s(State::Verified)} << QList<bool>{true, true, false};
    QTest::newRow("to check is not recorded") << QList<int>{s(State::ToCheck), s(State::Recorded)} << QList<bool>{true, false};
    // Pending itself is also tried as a target. All three steps fail, so the entry ends as it
    // began.
    QTest::newRow("under way is not verified") << QList<int>{s(State::Verified), s(State::NotRecorded), s(State::Pending)} << QList<bool>{false, false, false};
    // clang-format on
}

void MoneyJournalTest::statesMoveForwardOnly()
{
    QFETCH(QList<int>, path);
    QFETCH(QList<bool>, moves);
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    const qint64 number = journal.begin(deposit());
    // A new entry starts as Pending. The expected state changes only on an accepted step, so a
    // refused move that altered the entry anyway would be caught at once.
    State expected = State::Pending;
    for (int step = 0; step < path.size(); ++step) {
        QCOMPARE(journal.settle(number, State(path[step])), moves[step]);
        if (moves[step])
            expected = State(path[step]);
        QCOMPARE(journal.entry(number)->state, expected);
    }
    // Only ToCheck counts as waiting: a row that ends there expects 1, while one still Pending
    // expects 0.
    QCOMPARE(journal.waitingCount(), expected == State::ToCheck ? 1 : 0);
}

void MoneyJournalTest::factsCannotBeRewrittenNorDeleted()
{
    // Whoever writes the file, even past the program, meets the file's own rules.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    MoneyJournal journal(path);
    const qint64 number = journal.begin(deposit());
    QVERIFY(journal.settle(number, State::Refused, QStringLiteral("Non.")));
    // The raw connection bypasses the program's code, so the errors expected below can come only
    // from rules stored in the file.
    RawFile raw(path);
    QVERIFY(raw.run(QStringLiteral("UPDATE entries SET amount = 1 WHERE number = 1")).contains(u"facts are fixed"));
    QVERIFY(raw.run(QStringLiteral("UPDATE entries SET state = 'ENREGISTREE' WHERE number = 1"))
                .contains(u"only move forward"));
    // The state is left alone here: the text of a refusal is protected by itself, not just through
    // the change of state.
    QVERIFY(raw.run(QStringLiteral("UPDATE entries SET refusal = 'Oui.' WHERE number = 1")).contains(u"kept"));
    QVERIFY(raw.run(QStringLiteral("DELETE FROM entries")).contains(u"entries are kept"));
    // Read again through the journal, the entry shows that the refused statements left nothing
    // behind.
    QCOMPARE(journal.entry(number)->amount, 5000.0);
    QCOMPARE(journal.entry(number)->stateText(), QStringLiteral("Refusée : Non."));
}

void MoneyJournalTest::keyIsKeptAndResendsOnlyNotedWhileWaiting()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    MoneyJournal journal(path);
    JournalEntry keyed = deposit();
    keyed.idempotencyKey = QStringLiteral("5b0c1f0e-8d7a-4c1e-9f39-2f4a7e0d9c11");
    const qint64 withKey = journal.begin(keyed);
    const qint64 withoutKey = journal.begin(deposit());
    QCOMPARE(journal.entry(withKey)->idempotencyKey, keyed.idempotencyKey);
    QVERIFY(journal.entry(withoutKey)->idempotencyKey.isEmpty());
    // Only an entry that waits, and carried a key, is sent again under it.
    QVERIFY(!journal.noteKeyedResend(withKey));
    QVERIFY(journal.settle(withKey, State::ToCheck));
    QVERIFY(journal.settle(withoutKey, State::ToCheck));
    // This entry waits, but has no key to be sent under.
    QVERIFY(!journal.noteKeyedResend(withoutKey));
    QVERIFY(journal.noteKeyedResend(withKey));
    QVERIFY(journal.noteKeyedResend(withKey));
    const JournalEntry resent = *journal.entry(withKey);
    // Two accepted calls make two; the attempt refused before the entry waited is not counted.
    QCOMPARE(resent.keyResends, 2);
    QVERIFY(resent.keyResentAt.isValid());
    // Once an entry has been resent, lastSentAt() gives the latest resend and no longer the first
    // sending.
    QCOMPARE(resent.lastSentAt(), resent.keyResentAt);
    QVERIFY(journal.settle(withKey, State::Verified, {}, {}, true, JournalEntry::SettledBy::KeyedResend));
    QCOMPARE(journal.entry(withKey)->settledBy, JournalEntry::SettledBy::KeyedResend);
    // Settled as Verified, the entry no longer waits, so its key may not be used again.
    QVERIFY(!journal.noteKeyedResend(withKey));
    RawFile raw(path);
    QVERIFY(raw.run(QStringLiteral("UPDATE entries SET idempotency_key = 'autre' WHERE number = 1"))
                .contains(u"facts are fixed"));
    // The count stands at 2, and the file itself refuses to set it back to 0.
    QVERIFY(raw.run(QStringLiteral("UPDATE entries SET key_resends = 0 WHERE number = 1")).contains(u"only move"));
}

void MoneyJournalTest::fileOfAnEarlierVersionGainsTheKeyColumns()
{
    // A journal as the version before keys wrote it, with an entry left to check.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        RawFile raw(path);
        // The table has no column for the key, for the number of resends or for their time. The
        // journal has to add them when it opens the file.
        QCOMPARE(raw.run(QStringLiteral(
                     "CREATE TABLE entries (number INTEGER PRIMARY KEY AUTOINCREMENT, manager TEXT NOT NULL,"
                     " service TEXT NOT NULL, sent_at TEXT NOT NULL, kind TEXT NOT NULL, card_id INTEGER,"
                     " client_id INTEGER, loan_id INTEGER, operation_id INTEGER, card_code TEXT, client_code TEXT,"
                     " loan_code TEXT, client_name TEXT, amount REAL NOT NULL, interest REAL NOT NULL,"
                     " opening_fee REAL NOT NULL, interest_mode TEXT, contract_date TEXT, due_date TEXT,"
                     " operation_type TEXT, resend_of INTEGER REFERENCES entries(number), state TEXT NOT NULL,"
                     " refusal TEXT, server_date TEXT, connection_closed INTEGER NOT NULL DEFAULT 0,"
                     " settled_by TEXT, settled_at TEXT)")),
                 QString());
        // The row takes number 1. The raw connection closes at the end of this block, before the
        // journal opens the file.
        QCOMPARE(raw.run(QStringLiteral(
                     "INSERT INTO entries (manager, service, sent_at, kind, card_id, client_id, client_name, amount,"
                     " interest, opening_fee, state, connection_closed) VALUES ('admin', 'https://t.example.com',"
                     " '2027-01-02T08:00:00.000Z', 'DEPOT', 3, 7, 'Awa Diallo', 5000, 0, 0, 'A_VERIFIER', 1)")),
                 QString());
    }
    MoneyJournal journal(path);
    QVERIFY2(journal.isAvailable(), qPrintable(journal.problem()));
    const JournalEntry old = *journal.entry(1);
    QCOMPARE(old.clientName, QStringLiteral("Awa Diallo"));
    QCOMPARE(old.state, State::ToCheck);
    // A row older than the columns must read as having no key and no resends, with its own facts
    // untouched.
    QVERIFY(old.idempotencyKey.isEmpty());
    QCOMPARE(old.keyResends, 0);
    // Without a key it is never sent again under one; new entries keep theirs.
    QVERIFY(!journal.noteKeyedResend(1));
    JournalEntry keyed = deposit();
    keyed.idempotencyKey = QStringLiteral("key-2");
    // Reading the key back shows that the added columns also take new values, not only that they
    // exist.
    QCOMPARE(journal.entry(journal.begin(keyed))->idempotencyKey, QStringLiteral("key-2"));
}

void MoneyJournalTest::dayIsListedWaitingFirstInBlocks()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    // 1 recorded, 2 waits, 3 refused, 4 waits, 5 recorded; 6 was sent yesterday.
    const QList<State> states{State::Recorded, State::ToCheck, State::Refused, State::ToCheck, State::Recorded};
    for (const State state : states) {
        // The amount follows from how many entries the day already has: 1000 for the first, 5000
        // for the fifth. The sum checked at the end relies on this.
        const qint64 number = journal.begin(deposit(1000 * double(journal.countOn(QDate::currentDate()) + 1)));
        journal.settle(number, state);
    }
    JournalEntry yesterday = deposit();
    // A sending time given by the caller is kept, so entry 6 belongs to yesterday and must stay
    // out of the counts and lists below.
    yesterday.sentAt = QDateTime::currentDateTime().addDays(-1);
    journal.begin(yesterday);
    const QDate today = QDate::currentDate();
    const auto numbers = [&journal, today](std::optional<State> state, int offset, int limit) {
        QList<qint64> found;
        for (const JournalEntry& entry : journal.entriesOn(today, state, offset, limit))
            found << entry.number;
        return found;
    };
    // The waiting entries 4 and 2 come first, then 5, 3 and 1; within each group the newest leads.
    QCOMPARE(numbers(std::nullopt, 0, 10), (QList<qint64>{4, 2, 5, 3, 1}));
    // Offset 1 skips entry 4 and the limit of 2 takes the next pair, so a block can run across the
    // end of the waiting group.
    QCOMPARE(numbers(std::nullopt, 1, 2), (QList<qint64>{2, 5}));
    QCOMPARE(numbers(State::Recorded, 0, 10), (QList<qint64>{5, 1}));
    QCOMPARE(journal.countOn(today), 5);
    QCOMPARE(journal.countOn(today, State::ToCheck), 2);
    // positionOn() must agree with the listing for each entry, since a position found this way is
    // used as a row in the same order.
    for (const qint64 number : {4, 2, 5, 3, 1})
        QCOMPARE(journal.positionOn(today, std::nullopt, number), int(numbers(std::nullopt, 0, 10).indexOf(number)));
    // Positions count within the filter: among the recorded entries 5 and 1, entry 1 is at 1. An
    // entry outside the filter or the day gives -1.
    QCOMPARE(journal.positionOn(today, State::Recorded, 1), 1);
    QCOMPARE(journal.positionOn(today, State::Recorded, 2), -1);
    QCOMPARE(journal.positionOn(today, std::nullopt, 6), -1);
    // The file's own count gives the figures that the entries give.
    const DayFigures counted = journal.figuresOn(today);
    // The same figures are worked out twice, once by the file and once from the entries read into
    // memory, so that a change in one way of counting shows against the other.
    const DayFigures fromEntries = DayFigures::of(journal.entriesOn(today));
    QCOMPARE(counted.entries, 5);
    QCOMPARE(counted.waiting, 2);
    QCOMPARE(counted.lines.size(), size_t(1));
    QCOMPARE(counted.lines[0].recorded, fromEntries.lines[0].recorded);
    // Entries 1 and 5 are recorded: 1000 + 5000 = 6000. All five are deposits, hence a single
    // line.
    QCOMPARE(counted.lines[0].recordedSum, 6000.0);
    QCOMPARE(counted.lines[0].refused, 1);
}

void MoneyJournalTest::entryLeftUnderWayIsToCheckAtOpening()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        MoneyJournal journal(path);
        // Left without settle(), so the entry is still Pending when the journal closes. The next
        // one is settled, to show that opening leaves finished entries alone.
        journal.begin(deposit());
        QVERIFY(journal.settle(journal.begin(deposit(1000)), State::Recorded));
        // The program ends while the first write is out.
    }
    MoneyJournal reopened(path);
    QCOMPARE(reopened.entry(1)->state, State::ToCheck);
    // Opening moves the unfinished entry to ToCheck and marks its connection as closed, since the
    // outcome of the write was never learnt.
    QVERIFY(reopened.entry(1)->connectionClosed);
    QCOMPARE(reopened.entry(2)->state, State::Recorded);
    QCOMPARE(reopened.waitingCount(), 1);
    QCOMPARE(reopened.waiting().front().number, qint64(1));
}

void MoneyJournalTest::unwritableJournalRefusesTheWrite()
{
    QTemporaryDir folder;
    // The journal's folder cannot be made: a file is in its place.
    QFile blocker(folder.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MoneyJournal journal(folder.filePath(QStringLiteral("data/journal.sqlite")));
    // The constructor does not throw: the failure is kept and shows through isAvailable(). begin()
    // is the call that throws, so no money operation goes on without its entry.
    QVERIFY(!journal.isAvailable());
    try {
        journal.begin(deposit());
        QFAIL("an entry was written");
    } catch (const JournalUnavailable& unavailable) {
        QCOMPARE(unavailable.message(), QStringLiteral("Journal indisponible : son dossier ne peut pas être créé."));
    }
    // Reading an unavailable journal gives an empty list instead of an exception.
    QVERIFY(journal.entriesOn(QDate::currentDate()).empty());
    // Once the place is free again, the journal opens at the next write.
    QVERIFY(blocker.remove());
    // begin() tries to open the file again, so the same object recovers without being rebuilt. The
    // number is 1 because the failed attempt used none.
    QCOMPARE(journal.begin(deposit()), qint64(1));
}

void MoneyJournalTest::lockedFileRefusesTheWrite()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    MoneyJournal first(path);
    first.begin(deposit());
    // A second copy of the program finds the journal taken.
    MoneyJournal second(path);
    // Refused at opening although the first journal is idle: the claim lasts as long as the
    // object, not just for one write.
    QVERIFY(!second.isAvailable());
    QVERIFY_THROWS_EXCEPTION(JournalUnavailable, second.begin(deposit()));
    QCOMPARE(second.problem(), QStringLiteral("il est ouvert par une autre fenêtre du programme."));
    // Another program holds the file's write lock beyond the wait.
    RawFile raw(path);
    // This succeeds while the first journal is open, because that journal holds no SQLite lock
    // between its writes. The exclusive transaction then blocks the next write until the rollback.
    QCOMPARE(raw.run(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    try {
        first.begin(deposit());
        QFAIL("an entry was written");
    } catch (const JournalUnavailable& unavailable) {
        QCOMPARE(unavailable.message(), QStringLiteral("Journal indisponible : le fichier est verrouillé."));
    }
    raw.run(QStringLiteral("ROLLBACK"));
    // The journal works again as soon as the lock is released, and the number is 2: the failed
    // write left no gap.
    QCOMPARE(first.begin(deposit()), qint64(2));
}

void MoneyJournalTest::fileIsTheUsersAlone()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("savo_vodariz/savo_vodariz_journal.sqlite"));
    MoneyJournal journal(path);
    journal.begin(deposit());
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const auto everyone =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Qt may also report rights for the current user as separate flags. The mask leaves those out
    // and compares the owner, group and other bits alone.
    QCOMPARE(QFile::permissions(path) & (owner | everyone), owner);
    QCOMPARE(QFile::permissions(path + QStringLiteral(".lock")) & (owner | everyone), owner);
    // Only the bits of group and others are checked for the folder, because its owner also needs
    // the execute bit to enter it.
    QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath()) & everyone, QFile::Permissions());
    QVERIFY(MoneyJournal::defaultFilePath().endsWith(u"/savo_vodariz_journal.sqlite"));
}

// Nothing here uses widgets, so this macro creates only a QCoreApplication and the tests need no
// display.
QTEST_GUILESS_MAIN(MoneyJournalTest)
#include "money_journal_test.moc"

#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "manager/receipt_desk/receipt_numbering.h"
#include "receipts/receipt_facts.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;

const QDateTime serverTime(QDate(2027, 1, 3), QTime(8, 2, 13), Qt::UTC);

JournalEntry deposit(double amount)
{
    JournalEntry facts;
    facts.kind = Kind::Deposit;
    facts.manager = QStringLiteral("admin");
    facts.service = QStringLiteral("http://127.0.0.1:8794");
    facts.cardId = 3;
    facts.clientId = 7;
    facts.cardCode = QStringLiteral("A12");
    facts.clientCode = QStringLiteral("CL-0007");
    facts.clientName = QStringLiteral("Awa Diallo");
    facts.amount = amount;
    return facts;
}

// An entry written, then moved to `state` (through "À vérifier" for the states after it).
JournalEntry written(MoneyJournal& journal, JournalEntry facts, State state)
{
    const qint64 number = journal.begin(facts);
    if (state == State::Verified || state == State::NotRecorded) {
        journal.settle(number, State::ToCheck);
        journal.settle(number, state);
    } else if (state != State::Pending) {
        journal.settle(number, state, state == State::Refused ? QStringLiteral("Solde insuffisant.") : QString(),
                       state == State::Recorded ? serverTime : QDateTime(), true, JournalEntry::SettledBy::None,
                       state == State::Recorded ? QStringLiteral("EN_ATTENTE") : QString());
    }
    return *journal.entry(number);
}

QString series()
{
    return QStringLiteral("SV-CAISSE1-%1-").arg(QDate::currentDate().year());
}

// A connection of the test's own to the journal's file, as another program would open it.
struct RawFile {
    explicit RawFile(const QString& path) : name(QStringLiteral("raw-") + QString::number(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawFile()
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QString run(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(name, false));
        return query.exec(statement) ? QString() : query.lastError().text();
    }
    QString name;
};

// Runs `work` in a child process that is killed (SIGKILL) as soon as it returns: a program that
// ends there, with nothing closed.
template <typename Work> void dieAfter(Work work)
{
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}

class ReceiptSeriesTest : public QObject {
    Q_OBJECT
private slots:
    void oneNumberPerEntryInOneChain();
    void workstationIsTheHostsAndKept();
    void noReceiptForAWriteNotRecorded();
    void numbersSurviveACrashBetweenNumberingAndPrinting();
    void receiptChangedOutsideTheProgramIsNamed();
};

// Each recorded entry gets the next number once; a second asking gives the same receipt; the first
// print is the original, every later one a duplicate; each check value chains to the one before.
void ReceiptSeriesTest::oneNumberPerEntryInOneChain()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    journal.setSetting(QStringLiteral("workstation"), QStringLiteral("CAISSE1"));
    const JournalEntry first = written(journal, deposit(5000), State::Recorded);
    JournalEntry withdrawal = deposit(1500.5);
    withdrawal.kind = Kind::Withdrawal;
    const JournalEntry second = written(journal, withdrawal, State::Recorded);

    const std::optional<Receipt> one = receipt_numbering::numbered(journal, first, Receipt{});
    QVERIFY(one);
    QCOMPARE(one->number, series() + QStringLiteral("000001"));
    QCOMPARE(one->copy, Receipt::Copy::Original);
    QCOMPARE(one->operation, QStringLiteral("Dépôt"));
    QCOMPARE(one->amount, 5000.0);
    QCOMPARE(one->reference, QStringLiteral("A12"));
    QCOMPARE(one->clientName, QStringLiteral("Awa Diallo"));
    QCOMPARE(one->managerName, QStringLiteral("admin"));
    QCOMPARE(one->status, QStringLiteral("EN_ATTENTE"));
    // The server's time, as its answer gave it.
    QVERIFY(one->serverTime);
    QCOMPARE(one->recordedAt.toUTC(), serverTime);
    QCOMPARE(one->companyName, receipt_numbering::companyName());

    // What the page knew over the journal; the manager named as the desk names them.
    Receipt shown;
    shown.clientName = QStringLiteral("Awa Diallo épouse Koné");
    shown.managerName = QStringLiteral("Moussa Koné");
    const std::optional<Receipt> two = receipt_numbering::numbered(journal, second, shown);
    QVERIFY(two);
    QCOMPARE(two->number, series() + QStringLiteral("000002"));
    QCOMPARE(two->operation, QStringLiteral("Retrait"));
    QCOMPARE(two->clientName, QStringLiteral("Awa Diallo épouse Koné"));
    QCOMPARE(two->managerName, QStringLiteral("Moussa Koné"));

    // Asked again (a reprint), with other facts: the receipt as it was first made.
    Receipt other;
    other.clientName = QStringLiteral("Quelqu’un d’autre");
    const std::optional<Receipt> again = receipt_numbering::numbered(journal, first, other);
    QCOMPARE(again->number, one->number);
    QCOMPARE(again->clientName, QStringLiteral("Awa Diallo"));
    QCOMPARE(again->checkValue, one->checkValue);
    QCOMPARE(receipt_facts::text(*again), receipt_facts::text(*one));

    const QString subject = receipt_numbering::subjectOf(first.number);
    QCOMPARE(journal.notePrint(subject), 0);
    QCOMPARE(journal.notePrint(subject), 1);
    QCOMPARE(receipt_numbering::numbered(journal, first, {})->copy, Receipt::Copy::Duplicate);
    QCOMPARE(receipt_numbering::numbered(journal, second, {})->copy, Receipt::Copy::Original);

    // The chain: each check value is over the one before, the number and the facts as kept.
    const std::vector<IssuedReceipt> made = journal.receipts();
    QCOMPARE(made.size(), size_t(2));
    QCOMPARE(made[0].checkValue, MoneyJournal::checkValueOf(QString(), one->number, receipt_facts::text(*one)));
    QCOMPARE(made[1].checkValue, MoneyJournal::checkValueOf(made[0].checkValue, two->number, receipt_facts::text(*two)));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(made[0].checkValue).hasMatch());
    QVERIFY(journal.receiptProblems().isEmpty());
}

void ReceiptSeriesTest::workstationIsTheHostsAndKept()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    const QString chosen = receipt_numbering::workstation(journal);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z0-9]{1,12}$")).match(chosen).hasMatch(), qPrintable(chosen));
    QCOMPARE(journal.setting(QStringLiteral("workstation")), chosen);
    // Kept: another name set in the file is the one used from then on.
    journal.setSetting(QStringLiteral("workstation"), QStringLiteral("GUICHET2"));
    QCOMPARE(receipt_numbering::series(journal), QStringLiteral("SV-GUICHET2-%1").arg(QDate::currentDate().year()));
}

// A refused write, one whose outcome is unknown, one not sent, one under way, one known not to be
// recorded and a decision get no receipt and take no number; an unknown one settled as recorded
// gets the next.
void ReceiptSeriesTest::noReceiptForAWriteNotRecorded()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    journal.setSetting(QStringLiteral("workstation"), QStringLiteral("CAISSE1"));
    JournalEntry approval = deposit(0);
    approval.kind = Kind::Approval;
    approval.operationId = 12;
    for (const auto& [facts, state] :
         {std::pair{deposit(100), State::Refused}, std::pair{deposit(200), State::ToCheck},
          std::pair{deposit(300), State::NotSent}, std::pair{deposit(400), State::Pending},
          std::pair{deposit(500), State::NotRecorded}, std::pair{approval, State::Recorded}}) {
        const JournalEntry entry = written(journal, facts, state);
        QVERIFY(!receipt_numbering::mayHaveReceipt(entry));
        QVERIFY(!receipt_numbering::numbered(journal, entry, {}));
    }
    QVERIFY(journal.receipts().empty());

    const qint64 unknown = journal.begin(deposit(700));
    journal.settle(unknown, State::ToCheck);
    QVERIFY(!receipt_numbering::numbered(journal, *journal.entry(unknown), {}));
    journal.settle(unknown, State::Verified, {}, {}, true, JournalEntry::SettledBy::ReadBack);
    const std::optional<Receipt> settled = receipt_numbering::numbered(journal, *journal.entry(unknown), {});
    QVERIFY(settled);
    QCOMPARE(settled->number, series() + QStringLiteral("000001"));
    QCOMPARE(settled->amount, 700.0);
    // No answer came: the time is the workstation's, and the receipt says so.
    QVERIFY(!settled->serverTime);
    QCOMPARE(settled->status, QString());
}

// A program killed after its number was given and before anything was printed: the number is the
// entry's, the receipt still an original, and the series goes on without a gap. A program killed in
// the middle of giving one leaves no number taken.
void ReceiptSeriesTest::numbersSurviveACrashBetweenNumberingAndPrinting()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    qint64 first = 0;
    qint64 second = 0;
    {
        MoneyJournal journal(path);
        journal.setSetting(QStringLiteral("workstation"), QStringLiteral("CAISSE1"));
        first = written(journal, deposit(5000), State::Recorded).number;
        second = written(journal, deposit(2500), State::Recorded).number;
    }
    dieAfter([&] {
        MoneyJournal journal(path);
        receipt_numbering::numbered(journal, *journal.entry(first), {});
    });
    // Killed between its number and its insert's commit.
    dieAfter([&] {
        RawFile raw(path);
        raw.run(QStringLiteral("BEGIN IMMEDIATE"));
        raw.run(QStringLiteral("INSERT INTO receipts (subject, entry, series, sequence, issued_at, facts, check_value)"
                               " VALUES ('OPERATION:%1', %1, '%2', 2, '2027-01-03T08:00:00.000Z', '{}', 'X')")
                    .arg(second)
                    .arg(series().chopped(1)));
    });

    MoneyJournal journal(path);
    QVERIFY(journal.isAvailable());
    const std::vector<IssuedReceipt> kept = journal.receipts();
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept[0].prints, 0);
    const std::optional<Receipt> reprinted = receipt_numbering::numbered(journal, *journal.entry(first), {});
    QCOMPARE(reprinted->number, series() + QStringLiteral("000001"));
    QCOMPARE(reprinted->copy, Receipt::Copy::Original);
    QCOMPARE(receipt_numbering::numbered(journal, *journal.entry(second), {})->number,
             series() + QStringLiteral("000002"));
    QCOMPARE(journal.notePrint(receipt_numbering::subjectOf(first)), 0);
    QVERIFY(journal.receiptProblems().isEmpty());
}

// The file refuses to change or remove a receipt; one changed or removed by hand, the triggers
// dropped, is named by its number.
void ReceiptSeriesTest::receiptChangedOutsideTheProgramIsNamed()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    QString numbers[4];
    {
        MoneyJournal journal(path);
        journal.setSetting(QStringLiteral("workstation"), QStringLiteral("CAISSE1"));
        for (int k = 1; k <= 4; ++k)
            numbers[k - 1] =
                receipt_numbering::numbered(journal, written(journal, deposit(1000 * k), State::Recorded), {})->number;
    }
    {
        RawFile raw(path);
        QVERIFY(!raw.run(QStringLiteral("UPDATE receipts SET facts = replace(facts, '2000', '200') WHERE sequence = 2"))
                     .isEmpty());
        QVERIFY(!raw.run(QStringLiteral("DELETE FROM receipts WHERE sequence = 4")).isEmpty());
        QCOMPARE(raw.run(QStringLiteral("DROP TRIGGER receipt_facts_are_fixed")), QString());
        QCOMPARE(raw.run(QStringLiteral("DROP TRIGGER receipts_are_kept")), QString());
        QCOMPARE(raw.run(QStringLiteral("UPDATE receipts SET facts = replace(facts, '2000', '200') WHERE sequence = 2")),
                 QString());
        QCOMPARE(raw.run(QStringLiteral("DELETE FROM receipts WHERE sequence = 3")), QString());
    }
    MoneyJournal journal(path);
    QCOMPARE(journal.receiptProblems(),
             QStringList({QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(numbers[1]),
                          QStringLiteral("Le reçu n° %1 a été supprimé en dehors du programme.").arg(numbers[2])}));
}

QTEST_GUILESS_MAIN(ReceiptSeriesTest)
#include "receipt_series_test.moc"

#include "journal/day_close.h"
#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;
using Heading = DayClose::Heading;

const QString awa = QStringLiteral("awa.responsable");
const QString moussa = QStringLiteral("moussa.responsable");

// A day three days back: closable, and away from midnight whatever the time zone.
QDate seededDay()
{
    return QDate::currentDate().addDays(-3);
}

// An entry of `manager` sent at `hour` on `day`, moved to `state` (through "À vérifier" for the
// states after it).
qint64 written(MoneyJournal& journal, const QString& manager, Kind kind, double amount, State state,
               const QDate& day = seededDay(), int hour = 9)
{
    JournalEntry facts;
    facts.kind = kind;
    facts.manager = manager;
    facts.service = QStringLiteral("http://127.0.0.1:8795");
    facts.sentAt = QDateTime(day, QTime(hour, 0));
    facts.cardCode = QStringLiteral("A12");
    facts.loanCode = QStringLiteral("PD-3");
    facts.cardId = 3;
    facts.clientName = QStringLiteral("Awa Diallo");
    facts.amount = amount;
    const qint64 number = journal.begin(facts);
    if (state == State::Verified || state == State::NotRecorded) {
        journal.settle(number, State::ToCheck);
        journal.settle(number, state);
    } else if (state != State::Pending) {
        journal.settle(number, state);
    }
    return number;
}

// A day of known totals for awa, with another manager's writes and another day's beside it.
void seed(MoneyJournal& journal)
{
    // clang-format off
    written(journal, awa, Kind::Deposit, 5000, State::Recorded);
    written(journal, awa, Kind::Deposit, 3000, State::Verified);
    written(journal, awa, Kind::RoundLine, 2000, State::Recorded);
    written(journal, awa, Kind::Withdrawal, 1500, State::Recorded);
    written(journal, awa, Kind::Loan, 10000, State::Recorded);
    written(journal, awa, Kind::DirectLoan, 20000, State::Recorded);
    written(journal, awa, Kind::Repayment, 4000, State::Recorded);
    written(journal, awa, Kind::Deposit, 7000, State::ToCheck);
    written(journal, awa, Kind::Withdrawal, 600, State::Pending);
    written(journal, awa, Kind::Deposit, 999, State::Refused);
    written(journal, awa, Kind::Deposit, 888, State::NotRecorded);
    written(journal, awa, Kind::Deposit, 777, State::NotSent);
    written(journal, awa, Kind::Approval, 123456, State::Recorded);
    written(journal, moussa, Kind::Deposit, 50000, State::Recorded);
    written(journal, moussa, Kind::Deposit, 4400, State::ToCheck);
    written(journal, awa, Kind::Deposit, 100, State::Recorded, seededDay().addDays(-1));
    written(journal, awa, Kind::Deposit, 200, State::Recorded, seededDay().addDays(1));
    // clang-format on
}

// A close that balances: the counted cash is the expected, in 10 000 notes and 5 coins.
void countExactly(DayClose& close)
{
    const double expected = close.expected();
    close.count.set(0, int(expected / 10000));
    close.count.set(close.count.denominations.size() - 1, int(std::fmod(expected, 10000) / 5));
    QCOMPARE(close.count.total(), expected);
}

// Runs sqlite3, the command-line program, on the file: what an outsider with the file would do.
QString sqlite3(const QString& path, const QString& statements)
{
    QProcess run;
    run.start(QStringLiteral("sqlite3"), {path, statements});
    if (!run.waitForFinished(30000))
        return QStringLiteral("sqlite3 did not end");
    return run.exitCode() == 0 ? QString() : QString::fromUtf8(run.readAllStandardError());
}

}

class DayCloseTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QFAIL("sqlite3 is missing: scripts/setup installs it");
    }
    void seededDayHasItsKnownTotals();
    void denominationsAreOneList_data();
    void denominationsAreOneList();
    void gapNeedsAReason();
    void closeIsNumberedOnceAndKeptAsMade();
    void dayClosedTwiceIsRefused();
    void closesCannotBeChangedByTheFile();
    void laterCorrectionGoesIntoTheNextClose();
    void editedCloseIsNamedByItsNumber_data();
    void editedCloseIsNamedByItsNumber();
};

// Only awa's recorded writes of the day count, under their headings; those waiting are apart, with
// their sum; refused, unrecorded, unsent writes and decisions do not count at all.
void DayCloseTest::seededDayHasItsKnownTotals()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    seed(journal);
    DayClose close = DayClose::of(journal, awa, seededDay());
    const std::array<std::tuple<Heading, int, double>, 4> expected{{{Heading::Deposits, 3, 10000},
                                                                    {Heading::Withdrawals, 1, 1500},
                                                                    {Heading::LoansPaidOut, 2, 30000},
                                                                    {Heading::Repayments, 1, 4000}}};
    for (const auto& [heading, count, sum] : expected) {
        QCOMPARE(close.lines[std::size_t(heading)].heading, heading);
        QCOMPARE(close.lines[std::size_t(heading)].count, count);
        QCOMPARE(close.lines[std::size_t(heading)].sum, sum);
    }
    QCOMPARE(close.waiting.size(), std::size_t(2));
    QCOMPARE(close.waiting[0].amount, 7000.0);
    QCOMPARE(close.waiting[1].kind, Kind::Withdrawal);
    QCOMPARE(close.waitingSum(), 7600.0);
    QCOMPARE(close.covered.size(), std::size_t(7));
    QCOMPARE(close.cashIn(), 14000.0);
    QCOMPARE(close.cashOut(), 31500.0);
    close.openingCash = 50000;
    QCOMPARE(close.expected(), 32500.0);
    QCOMPARE(close.gap(), -32500.0);

    DayClose other = DayClose::of(journal, moussa, seededDay());
    QCOMPARE(other.lines[std::size_t(Heading::Deposits)].sum, 50000.0);
    QCOMPARE(other.waitingSum(), 4400.0);
    QCOMPARE(other.cashOut(), 0.0);
}

void DayCloseTest::denominationsAreOneList_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("read");
    const QString francCfa = QStringLiteral("B10000,B5000,B2000,B1000,B500,P500,P250,P200,P100,P50,P25,P10,P5");
    // clang-format off
    QTest::newRow("none") << QString() << francCfa;
    QTest::newRow("another currency") << QStringLiteral("B100, B50,P2,P1") << QStringLiteral("B100,B50,P2,P1");
    QTest::newRow("unknown kind") << QStringLiteral("B100,X50") << francCfa;
    QTest::newRow("not a number") << QStringLiteral("B100,Bcent") << francCfa;
    QTest::newRow("zero") << QStringLiteral("B100,P0") << francCfa;
    QTest::newRow("twice") << QStringLiteral("B100,B100") << francCfa;
    // clang-format on
}

void DayCloseTest::denominationsAreOneList()
{
    QFETCH(QString, setting);
    QFETCH(QString, read);
    QCOMPARE(cash_denominations::settingOf(cash_denominations::fromSetting(setting)), read);
}

// The count makes its total from every denomination (the note and the coin of 500 apart); a gap
// must be explained before the day is closed.
void DayCloseTest::gapNeedsAReason()
{
    CashCount count;
    QCOMPARE(count.denominations.size(), std::size_t(13));
    QCOMPARE(count.denominations[4].label(), QStringLiteral("Billet de 500"));
    QCOMPARE(count.denominations[5].label(), QStringLiteral("Pièce de 500"));
    QCOMPARE(count.denominations[0].label(), QStringLiteral("Billet de 10\u00a0000"));
    const int quantities[] = {3, 1, 2, 4, 1, 3, 1, 2, 5, 1, 2, 3, 7};
    for (std::size_t k = 0; k < 13; ++k)
        count.set(k, quantities[k]);
    count.set(99, 5);
    count.set(12, -4); // a negative count is none
    QCOMPARE(count.total(), 30000 + 5000 + 4000 + 4000 + 500 + 1500 + 250 + 400 + 500 + 50 + 50 + 30 + 0.0);

    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    seed(journal);
    DayClose close = DayClose::of(journal, awa, seededDay());
    close.openingCash = 50000;
    countExactly(close);
    QCOMPARE(close.gap(), 0.0);
    QCOMPARE(close.whyNot(), QString());
    close.count.set(5, close.count.quantities[5] + 1);
    QCOMPARE(close.gap(), 500.0);
    QCOMPARE(close.whyNot(), QStringLiteral("Indiquez la raison de l’écart de caisse de 500 FCFA avant de clôturer."));
    close.reason = QStringLiteral("   ");
    QVERIFY(!close.whyNot().isEmpty());
    QVERIFY(!close.close(journal, QStringLiteral("CAISSE1")).close);
    QVERIFY(journal.closes().empty());
    close.reason = QStringLiteral("Pièce trouvée sous le tiroir");
    QCOMPARE(close.whyNot(), QString());

    DayClose future = DayClose::of(journal, awa, QDate::currentDate().addDays(1));
    QCOMPARE(future.whyNot(), QStringLiteral("Une journée à venir ne peut pas être close."));
    future.day = QDate::currentDate();
    future.openingCash = -1;
    QCOMPARE(future.whyNot(), QStringLiteral("Le fond de caisse ne peut pas être négatif."));
}

// Closes are numbered in the workstation's one series, chained, and read back as they were made,
// with the receipts of what they count and the workstation's last receipt.
void DayCloseTest::closeIsNumberedOnceAndKeptAsMade()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    IssuedReceipt receipt, others;
    DayClose close;
    {
        MoneyJournal journal(path);
        seed(journal);
        const qint64 awasFirst = 1;
        receipt = journal.issueReceipt(QStringLiteral("OPERATION:1"), awasFirst, QStringLiteral("SV-CAISSE1-2027"),
                                       "Dépôt 5000");
        others = journal.issueReceipt(QStringLiteral("OPERATION:14"), qint64(14), QStringLiteral("SV-CAISSE1-2027"),
                                      "Dépôt 50000");

        close = DayClose::of(journal, awa, seededDay());
        close.openingCash = 50000;
        countExactly(close);
        const MoneyJournal::CloseOutcome first = close.close(journal, QStringLiteral("CAISSE1"));
        QVERIFY2(first.close, qPrintable(first.refusal));
        QCOMPARE(first.close->sequence, qint64(1));
        QCOMPARE(close.number, qint64(1));
        QCOMPARE(close.receipts, (std::vector<std::pair<QString, QString>>{{receipt.number(), receipt.checkValue}}));
        QCOMPARE(close.lastReceipt, (std::pair{others.number(), others.checkValue}));
        QCOMPARE(first.close->checkValue, MoneyJournal::closeCheckValueOf(QString(), 1, first.close->facts));

        DayClose second = DayClose::of(journal, moussa, seededDay());
        countExactly(second);
        const MoneyJournal::CloseOutcome next = second.close(journal, QStringLiteral("CAISSE1"));
        QVERIFY(next.close);
        QCOMPARE(next.close->sequence, qint64(2));
        QCOMPARE(next.close->checkValue, MoneyJournal::closeCheckValueOf(first.close->checkValue, 2, next.close->facts));
        QVERIFY(journal.chainProblems().isEmpty());
    }
    // Read back after the program ended, as it was closed.
    MoneyJournal journal(path);
    const std::optional<RecordedClose> kept = journal.closeOf(awa, seededDay());
    QVERIFY(kept);
    const std::optional<DayClose> read = DayClose::fromRecorded(*kept);
    QVERIFY(read);
    QCOMPARE(read->number, qint64(1));
    QCOMPARE(read->workstation, QStringLiteral("CAISSE1"));
    QCOMPARE(read->openingCash, 50000.0);
    QCOMPARE(read->expected(), 32500.0);
    QCOMPARE(read->count.total(), 32500.0);
    QCOMPARE(read->count.quantities, close.count.quantities);
    QCOMPARE(read->lines[std::size_t(Heading::LoansPaidOut)].sum, 30000.0);
    QCOMPARE(read->waitingSum(), 7600.0);
    QCOMPARE(read->covered, close.covered);
    QCOMPARE(read->receipts, close.receipts);
    QCOMPARE(read->lastReceipt, close.lastReceipt);
    QCOMPARE(read->checkValue, kept->checkValue);
}

// A day is closed once: a second close of the same manager's day, from this program or another
// started later, is refused in French and changes nothing.
void DayCloseTest::dayClosedTwiceIsRefused()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        MoneyJournal journal(path);
        seed(journal);
        DayClose close = DayClose::of(journal, awa, seededDay());
        close.reason = QStringLiteral("Fond non compté");
        QVERIFY(close.close(journal, QStringLiteral("CAISSE1")).close);
        // The same close asked again.
        const MoneyJournal::CloseOutcome again = close.close(journal, QStringLiteral("CAISSE1"));
        QVERIFY(!again.close);
        QCOMPARE(again.refusal, QStringLiteral("Cet arrêté de caisse est déjà clos (clôture n° 1)."));
    }
    MoneyJournal journal(path);
    DayClose twice = DayClose::of(journal, awa, seededDay());
    twice.reason = QStringLiteral("Deuxième essai");
    const MoneyJournal::CloseOutcome refused = twice.close(journal, QStringLiteral("CAISSE1"));
    QVERIFY(!refused.close);
    QCOMPARE(refused.refusal,
             QStringLiteral("La journée du %1 est déjà close (clôture n° 1) : une journée close ne se rouvre pas. "
                            "Une correction ira dans l’arrêté du jour suivant.")
                 .arg(seededDay().toString(QStringLiteral("dd/MM/yyyy"))));
    QCOMPARE(journal.closes().size(), std::size_t(1));
    // Another manager's same day is a close of its own.
    DayClose other = DayClose::of(journal, moussa, seededDay());
    other.reason = QStringLiteral("Fond non compté");
    QCOMPARE(other.close(journal, QStringLiteral("CAISSE1")).close->sequence, qint64(2));
}

// The file itself refuses to change or remove a close, whoever writes it.
void DayCloseTest::closesCannotBeChangedByTheFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        MoneyJournal journal(path);
        seed(journal);
        DayClose close = DayClose::of(journal, awa, seededDay());
        close.reason = QStringLiteral("Fond non compté");
        QVERIFY(close.close(journal, QStringLiteral("CAISSE1")).close);
    }
    for (const QString& statement :
         {QStringLiteral("UPDATE closes SET facts = replace(facts, '10000', '1000');"),
          QStringLiteral("UPDATE closes SET day = '2020-01-01';"), QStringLiteral("DELETE FROM closes;")})
        QVERIFY2(sqlite3(path, statement).contains(QStringLiteral("closes are")), qPrintable(statement));
    MoneyJournal journal(path);
    QCOMPARE(journal.closes().size(), std::size_t(1));
    QVERIFY(journal.chainProblems().isEmpty());
}

// A closed day is never reopened: what was settled or sent on it after its close is counted by the
// next close, each as a line of its own, and only once.
void DayCloseTest::laterCorrectionGoesIntoTheNextClose()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    seed(journal);
    DayClose close = DayClose::of(journal, awa, seededDay());
    close.openingCash = 50000;
    countExactly(close);
    QVERIFY(close.close(journal, QStringLiteral("CAISSE1")).close);

    // The deposit of 7 000 that waited turns out recorded; a withdrawal of the closed day is
    // recorded after the close.
    const qint64 waited = close.waiting[0].entry;
    QVERIFY(journal.settle(waited, State::Verified));
    const qint64 late = written(journal, awa, Kind::Withdrawal, 2500, State::Recorded, seededDay(), 20);
    // Another manager's and a day never closed stay out.
    written(journal, moussa, Kind::Deposit, 900, State::Recorded, seededDay(), 21);

    DayClose next = DayClose::of(journal, awa, seededDay().addDays(1));
    QCOMPARE(next.lines[std::size_t(Heading::Deposits)].sum, 200.0);
    QCOMPARE(next.corrections.size(), std::size_t(2));
    QCOMPARE(next.corrections[0].entry, waited);
    QCOMPARE(next.corrections[0].effect(), 7000.0);
    QCOMPARE(next.corrections[1].entry, late);
    QCOMPARE(next.corrections[1].effect(), -2500.0);
    QCOMPARE(next.corrections[1].day, seededDay());
    next.openingCash = close.count.total();
    QCOMPARE(next.expected(), 32500.0 + 200 + 7000 - 2500);
    countExactly(next);
    QVERIFY(next.close(journal, QStringLiteral("CAISSE1")).close);
    // The old day's close stays as it was made.
    QCOMPARE(DayClose::fromRecorded(*journal.closeOf(awa, seededDay()))->expected(), 32500.0);

    // Counted once: the day after has no correction left.
    QVERIFY(DayClose::of(journal, awa, seededDay().addDays(2)).corrections.empty());
}

void DayCloseTest::editedCloseIsNamedByItsNumber_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QStringList>("problems");
    const QString dropped = QStringLiteral("DROP TRIGGER closes_are_fixed; DROP TRIGGER closes_are_kept;"
                                           " DROP TRIGGER receipts_are_kept; DROP TRIGGER receipt_facts_are_fixed; ");
    const QString receipt2 = QStringLiteral("SV-CAISSE1-2027-000002");
    const QString receipt3 = QStringLiteral("SV-CAISSE1-2027-000003");
    const QString receipt4 = QStringLiteral("SV-CAISSE1-2027-000004");
    // clang-format off
    QTest::newRow("gap rewritten") << dropped + "UPDATE closes SET facts = replace(facts, '\"ecart\":0', '\"ecart\":-5000') WHERE sequence = 2;"
        << QStringList{QStringLiteral("La clôture n° 2 a été modifiée en dehors du programme.")};
    QTest::newRow("day moved") << dropped + "UPDATE closes SET facts = replace(facts, '\"jour\":\"', '\"jour\":\"1') WHERE sequence = 1;"
        << QStringList{QStringLiteral("La clôture n° 1 a été modifiée en dehors du programme.")};
    QTest::newRow("check value rewritten") << dropped + "UPDATE closes SET check_value = '0000000000000000' WHERE sequence = 3;"
        << QStringList{QStringLiteral("La clôture n° 3 a été modifiée en dehors du programme.")};
    QTest::newRow("close removed") << dropped + "DELETE FROM closes WHERE sequence = 2;"
        << QStringList{QStringLiteral("La clôture n° 2 a été supprimée en dehors du programme.")};
    // The last receipts removed: their own chain cannot tell, the close that held them does.
    QTest::newRow("last receipt removed") << dropped + "DELETE FROM receipts WHERE sequence = 4;"
        << QStringList{QStringLiteral("Le reçu n° %1 a été supprimé en dehors du programme.").arg(receipt4)};
    QTest::newRow("receipt check value rewritten") << dropped + "UPDATE receipts SET check_value = 'ABCDEF0123456789' WHERE sequence = 2;"
        << QStringList{QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(receipt2),
                       QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(receipt3)};
    // Receipts rewritten with their chain computed again pass their own check: the closes that hold
    // them tell.
    QTest::newRow("receipts rechained") << dropped + "RECHAIN"
        << QStringList{QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(receipt2),
                       QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(receipt3),
                       QStringLiteral("Le reçu n° %1 a été modifié en dehors du programme.").arg(receipt4)};
    // clang-format on
}

// Closes and receipts changed in the file by hand, its triggers dropped, as an outsider with the
// file and sqlite3 would: each is named by its number when the journal is read.
void DayCloseTest::editedCloseIsNamedByItsNumber()
{
    QFETCH(QString, statements);
    QFETCH(QStringList, problems);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        MoneyJournal journal(path);
        for (int day = 3; day >= 1; --day) {
            const QDate closed = QDate::currentDate().addDays(-day);
            const qint64 entry = written(journal, awa, Kind::Deposit, 5000, State::Recorded, closed);
            journal.issueReceipt(QStringLiteral("OPERATION:%1").arg(entry), entry, QStringLiteral("SV-CAISSE1-2027"),
                                 "Dépôt " + QByteArray::number(entry));
            if (day == 1) {
                // Another manager's receipt, the workstation's last: only as the last one is it held.
                const qint64 others = written(journal, moussa, Kind::Deposit, 800, State::Recorded, closed);
                journal.issueReceipt(QStringLiteral("OPERATION:%1").arg(others), others,
                                     QStringLiteral("SV-CAISSE1-2027"), "Dépôt 800");
            }
            DayClose close = DayClose::of(journal, awa, closed);
            close.openingCash = 0;
            close.count.set(1, 1);
            QVERIFY(close.close(journal, QStringLiteral("CAISSE1")).close);
        }
        QVERIFY(journal.chainProblems().isEmpty());
    }
    if (statements.endsWith(QStringLiteral("RECHAIN"))) {
        // Receipts rewritten from the second on, their chain computed again as the program would.
        MoneyJournal journal(path);
        QString previous;
        QString rewrite = statements.chopped(7);
        for (const IssuedReceipt& made : journal.receipts()) {
            const QByteArray facts = made.sequence == 2 ? QByteArray("Dépôt 50") : made.facts;
            previous = MoneyJournal::checkValueOf(previous, made.number(), facts);
            rewrite += QStringLiteral("UPDATE receipts SET facts = '%1', check_value = '%2' WHERE sequence = %3;")
                           .arg(QString::fromUtf8(facts), previous)
                           .arg(made.sequence);
        }
        statements = rewrite;
    }
    QCOMPARE(sqlite3(path, statements), QString());
    MoneyJournal journal(path);
    QCOMPARE(journal.chainProblems(), problems);
}

QTEST_GUILESS_MAIN(DayCloseTest)
#include "day_close_test.moc"

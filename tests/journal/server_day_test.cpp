/*
 * Fills a journal in a temporary folder with one day's writes, sets it against a hand-written
 * answer of the service, and checks the comparison of both sides. Entries go through begin() and
 * settle(), as real writes do, and are all sent at the same moment of 2 January 2027, so the
 * result does not depend on the clock. The numbers returned by written() identify the entries
 * later listed as missing or waiting.
 */
#include "journal/money_journal.h"
#include "journal/server_day.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;
using Heading = DayClose::Heading;

qint64 written(MoneyJournal& journal, const QString& manager, Kind kind, double amount, State state, qint64 card = 3)
{
    JournalEntry facts;
    facts.kind = kind;
    facts.manager = manager;
    facts.service = QStringLiteral("http://127.0.0.1:8795");
    facts.sentAt = QDateTime(QDate(2027, 1, 2), QTime(10, 0));
    facts.cardId = card;
    facts.cardCode = QStringLiteral("A%1").arg(card);
    facts.amount = amount;
    const qint64 number = journal.begin(facts);
    // An entry starts out pending when begin() returns, so that state needs no settling.
    if (state != State::Pending)
        journal.settle(number, state);
    return number;
}

QByteArray operation(int id, const char* type, double amount, int card, const char* date, const char* who = "Moussa Koné")
{
    // Placeholder %4 stands twice and one arg() call fills both, so card 9 gets the code "A9", the
    // same form that written() gives the journal. The last arg() takes two strings at once for %5
    // and %6.
    return QStringLiteral(R"({"id":%1,"type":"%2","amount":%3,"interest":0,"client":"Awa Diallo","client_id":7,)"
                          R"("card_id":%4,"card_code":"A%4","group":null,"status":"EN_ATTENTE","date":"%5",)"
                          R"("operator":"%6"})")
        .arg(id)
        .arg(QLatin1String(type))
        .arg(amount)
        .arg(card)
        .arg(QLatin1String(date), QString::fromUtf8(who))
        .toUtf8();
}

}

class ServerDayTest : public QObject {
    Q_OBJECT
private slots:
    void journalAndServerSideBySide();
};

// The day's card operations of this manager on each side, matched one to one; another operator's and
// another day's stay out; what only one side holds is listed, and an operation that an entry "À
// vérifier" could be is said apart.
void ServerDayTest::journalAndServerSideBySide()
{
    QTemporaryDir folder;
    MoneyJournal journal(folder.filePath(QStringLiteral("journal.sqlite")));
    const QString admin = QStringLiteral("admin");
    written(journal, admin, Kind::Deposit, 5000, State::Recorded);
    written(journal, admin, Kind::RoundLine, 1000, State::Recorded);
    // Two equal lines of 1000 against the single operation 32: the first entry takes it and this
    // later one is left over.
    const qint64 twice = written(journal, admin, Kind::RoundLine, 1000, State::Recorded);
    written(journal, admin, Kind::Withdrawal, 1500, State::Recorded);
    // No PRET is in the answer, so this entry has no counterpart.
    const qint64 lost = written(journal, admin, Kind::Loan, 10000, State::Recorded);
    const qint64 waits = written(journal, admin, Kind::Deposit, 7000, State::ToCheck);
    // Neither this refused deposit nor the direct loan below may enter the totals: the first was
    // not recorded and the second is no card operation.
    written(journal, admin, Kind::Deposit, 999, State::Refused);
    written(journal, admin, Kind::DirectLoan, 20000, State::Recorded);
    written(journal, QStringLiteral("autre"), Kind::Deposit, 4000, State::Recorded);

    const QByteArray answer = "{\"operations\":[" + operation(31, "DEPOT", 5000, 3, "2027-01-02T10:00:01") + ','
                              + operation(32, "DEPOT", 1000, 3, "2027-01-02T10:00:02") + ','
                              + operation(33, "RETRAIT", 1500, 3, "2027-01-02T10:00:03") + ','
                              + operation(34, "DEPOT", 7000, 3, "2027-01-02T10:00:04") + ','
                              + operation(35, "DEPOT", 2500, 9, "2027-01-02T16:30:00") + ','
                              + operation(36, "DEPOT", 4000, 3, "2027-01-02T10:00:05", "Autre Responsable") + ','
                              + operation(37, "DEPOT", 800, 3, "2027-01-01T10:00:00") + ','
                              + operation(38, "RETRAIT", 5000, 4, "2027-01-02T11:00:00") + "]}";
    // The manager has two names here: the one the service writes on operations and the one the
    // journal keeps. Each side is filtered by its own.
    const ServerDay day = ServerDay::compare(Json::parse(answer.toStdString()), QStringLiteral("Moussa Koné"),
                                             QDate(2027, 1, 2), journal, admin);
    // Headings stand in the order deposits, withdrawals, loans. Round lines count as deposits:
    // 5000 + 1000 + 1000 = 7000. The waiting 7000 is left out.
    QCOMPARE(day.journal.counts, (std::array<int, 3>{3, 1, 1}));
    QCOMPARE(day.journal.sums, (std::array<double, 3>{7000, 1500, 10000}));
    // Deposits 31, 32, 34 and 35 give 5000 + 1000 + 7000 + 2500 = 15500; withdrawals 33 and 38
    // give 1500 + 5000 = 6500. Operation 34 counts although its entry still waits.
    QCOMPARE(day.server.counts, (std::array<int, 3>{4, 2, 0}));
    QCOMPARE(day.server.sums, (std::array<double, 3>{15500, 6500, 0}));
    QCOMPARE(day.unknownToJournal.size(), std::size_t(2));
    QCOMPARE(day.unknownToJournal[0].id, qint64(35));
    QCOMPARE(day.unknownToJournal[0].cardCode, QStringLiteral("A9"));
    QCOMPARE(day.unknownToJournal[1].id, qint64(38));
    QCOMPARE(day.unknownToJournal[1].heading, Heading::Withdrawals);
    QCOMPARE(day.maybeWaiting.size(), std::size_t(1));
    QCOMPARE(day.maybeWaiting[0].first.id, qint64(34));
    // Operation 34 has the card and amount of the waiting deposit, so it is paired with that entry
    // instead of being listed as unknown.
    QCOMPARE(day.maybeWaiting[0].second, waits);
    QCOMPARE(day.notOnServer.size(), std::size_t(2));
    QCOMPARE(day.notOnServer[0].entry, twice);
    QCOMPARE(day.notOnServer[1].entry, lost);
    QVERIFY(!day.agrees());

    // Nothing listed for the manager: every recorded card write is missing, nothing is unknown.
    const ServerDay empty = ServerDay::compare(Json::parse(R"({"operations":[]})"), QStringLiteral("Moussa Koné"),
                                               QDate(2027, 1, 2), journal, admin);
    // Three deposits, one withdrawal and one loan are recorded; the waiting deposit is not among
    // the missing.
    QCOMPARE(empty.notOnServer.size(), std::size_t(5));
    QVERIFY(empty.unknownToJournal.empty() && empty.maybeWaiting.empty());
    // The list alone, as the request core gives it, reads the same.
    const QByteArray list = answer.mid(answer.indexOf('['), answer.lastIndexOf(']') - answer.indexOf('[') + 1);
    const ServerDay same = ServerDay::compare(Json::parse(list.toStdString()), QStringLiteral("Moussa Koné"),
                                              QDate(2027, 1, 2), journal, admin);
    QCOMPARE(same.server.sums, day.server.sums);
    QCOMPARE(same.unknownToJournal.size(), std::size_t(2));
}

QTEST_GUILESS_MAIN(ServerDayTest)
#include "server_day_test.moc"

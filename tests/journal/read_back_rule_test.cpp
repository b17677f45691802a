/*
 * Builds journal entries and service records by hand and checks which state the read-back
 * functions give a write whose outcome is not known. The builders describe one and the same
 * deposit on both sides, so a test row changes just the facts it is about. Each function gets the
 * waiting entries, the parsed records and the time of the read, and the counting ones get the
 * journal too. The answer holds verdicts and candidate counts keyed by entry number; an entry
 * without a verdict goes on waiting.
 */
#include "journal/read_back_rule.h"

#include <QTest>

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;

// Read once at program start, so send times and record dates are counted from the same moment. The
// functions under test get a later clock reading, which makes an entry at least as old as its
// secondsAgo says.
const QDateTime now = QDateTime::currentDateTime();

QString today(int daysFromToday = 0)
{
    return now.date().addDays(daysFromToday).toString(Qt::ISODate);
}

// The values mirror the defaults of operation(), so an unchanged entry and an unchanged record
// state the same facts. The default age of 120 seconds is past the minute after which a missing
// record may decide against the entry. The service is left unset, so entries made here agree on
// it.
JournalEntry deposit(qint64 number, State state, int secondsAgo = 120)
{
    JournalEntry entry;
    entry.number = number;
    entry.kind = Kind::Deposit;
    entry.manager = QStringLiteral("admin");
    entry.cardId = 3;
    entry.clientId = 7;
    entry.cardCode = QStringLiteral("A12");
    entry.clientName = QStringLiteral("Awa Diallo");
    entry.amount = 5000;
    entry.sentAt = now.addSecs(-secondsAgo);
    entry.state = state;
    entry.connectionClosed = true;
    return entry;
}

// A record of the manager's operation list, as the service words it.
QByteArray operation(int id, const QByteArray& type = "DEPOT", int amount = 5000, int day = 0,
                     const QByteArray& operatorName = "admin", int card = 3)
{
    // The whole amount gets ".0" appended, so 5000 is written as 5000.0. The status is fixed; the
    // decisions test swaps that word in the finished text.
    return "{\"id\":" + QByteArray::number(id) + ",\"type\":\"" + type + "\",\"amount\":" + QByteArray::number(amount)
           + ".0,\"interest\":0.0,\"client\":\"Awa Diallo\",\"client_id\":7,\"card_id\":" + QByteArray::number(card)
           + ",\"card_code\":\"A12\",\"status\":\"EN_ATTENTE\",\"date\":\"" + today(day).toLatin1()
           + "T09:30:00\",\"operator\":\"" + operatorName + "\"}";
}

Json listOf(const QList<QByteArray>& records)
{
    // An empty list gives "[]", which parses to an empty array instead of failing.
    return Json::parse(std::string("[") + records.join(',').toStdString() + "]");
}

}

class ReadBackRuleTest : public QObject {
    Q_OBJECT
private slots:
    void cardWritesAreCountedNotLookedUp_data();
    void cardWritesAreCountedNotLookedUp();
    void otherServicesAndManagersAreCountedApart();
    void decisionsReadTheOperationsStatus_data();
    void decisionsReadTheOperationsStatus();
    void loansAndRepaymentsCountTheClientsLoans();
};

void ReadBackRuleTest::cardWritesAreCountedNotLookedUp_data()
{
    QTest::addColumn<QList<int>>("journalStates"); // the journal's other entries of the same facts today
    QTest::addColumn<int>("secondsAgo");           // since the waiting entry went out
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<int>("verdict"); // the waiting entry's state after the read
    // Compared only when the row expects the entry to go on waiting; the 0 in a decided row is not
    // looked at.
    QTest::addColumn<int>("candidates");
    const int waits = int(State::ToCheck);
    const int recorded = int(State::Recorded);
    // clang-format off
    QTest::newRow("one more than recorded") << QList<int>{recorded} << 5 << true << QList<QByteArray>{operation(1), operation(2)} << int(State::Verified) << 0;
    // One record, none accounted for, one entry waiting: the surplus of 1 equals the number
    // waiting. A find decides at once, so 5 seconds are enough.
    QTest::newRow("the only one") << QList<int>{} << 5 << true << QList<QByteArray>{operation(1)} << int(State::Verified) << 0;
    // A surplus of 2 for one waiting entry cannot be told apart, so both records are reported as
    // candidates.
    QTest::newRow("two more than recorded") << QList<int>{} << 120 << true << QList<QByteArray>{operation(1), operation(2)} << waits << 2;
    // The recorded entry accounts for the one record, which leaves a surplus of 1 - 1 = 0 for the
    // waiting one.
    QTest::newRow("as many as recorded, a minute on") << QList<int>{recorded} << 120 << true << QList<QByteArray>{operation(1)} << int(State::NotRecorded) << 0;
    // Near misses that must not count: another type, another amount and another card. At 61
    // seconds with the connection closed, finding nothing is a verdict.
    QTest::newRow("none, a minute on") << QList<int>{} << 61 << true << QList<QByteArray>{operation(1, "RETRAIT"), operation(2, "DEPOT", 4000), operation(3, "DEPOT", 5000, 0, "admin", 4)} << int(State::NotRecorded) << 0;
    QTest::newRow("none, too soon") << QList<int>{} << 20 << true << QList<QByteArray>{} << waits << 0;
    QTest::newRow("none, connection not known closed") << QList<int>{} << 120 << false << QList<QByteArray>{} << waits << 0;
    // A date one day off neither proves nor excludes the write: it counts as a candidate but gives
    // no verdict, even after 120 seconds.
    QTest::newRow("dated yesterday by the server's clock") << QList<int>{} << 120 << true << QList<QByteArray>{operation(1, "DEPOT", 5000, -1)} << waits << 1;
    QTest::newRow("dated tomorrow by the server's clock") << QList<int>{} << 120 << true << QList<QByteArray>{operation(1, "DEPOT", 5000, 1)} << waits << 1;
    QTest::newRow("another manager's") << QList<int>{} << 120 << true << QList<QByteArray>{operation(1, "DEPOT", 5000, 0, "kofi")} << waits << 1;
    // The record may belong to the pending write as well as to the waiting one, so it decides
    // nothing.
    QTest::newRow("beside a write under way") << QList<int>{int(State::Pending)} << 120 << true << QList<QByteArray>{operation(1)} << waits << 1;
    // The surplus of 2 covers both waiting entries, so it does not matter which record belongs to
    // which.
    QTest::newRow("two waiting, two more") << QList<int>{waits} << 5 << true << QList<QByteArray>{operation(1), operation(2)} << int(State::Verified) << 0;
    // One record for two waiting entries: one of them was recorded, but the count cannot say
    // which.
    QTest::newRow("two waiting, one more") << QList<int>{waits} << 120 << true << QList<QByteArray>{operation(1)} << waits << 1;
    // Entries in these two states account for no record, so the single record is still a surplus
    // of 1.
    QTest::newRow("refused ones are not recorded") << QList<int>{int(State::Refused), int(State::NotRecorded)} << 5 << true << QList<QByteArray>{operation(1)} << int(State::Verified) << 0;
    // clang-format on
}

void ReadBackRuleTest::cardWritesAreCountedNotLookedUp()
{
    QFETCH(QList<int>, journalStates);
    QFETCH(int, secondsAgo);
    QFETCH(bool, closed);
    QFETCH(QList<QByteArray>, records);
    QFETCH(int, verdict);
    QFETCH(int, candidates);
    std::vector<JournalEntry> journal;
    // The journal's other entries are numbered from 1 and are 3000 seconds old; the entry under
    // test has number 100, far from them, so its verdict can be looked up without doubt.
    for (int i = 0; i < journalStates.size(); ++i)
        journal.push_back(deposit(i + 1, State(journalStates[i]), 3000));
    JournalEntry waiting = deposit(100, State::ToCheck, secondsAgo);
    waiting.connectionClosed = closed;
    journal.push_back(waiting);
    // Rows that put a second ToCheck entry in the journal get it passed as waiting too, next to
    // number 100.
    std::vector<JournalEntry> waitingOnes;
    for (const JournalEntry& entry : journal)
        if (entry.state == State::ToCheck)
            waitingOnes.push_back(entry);
    const read_back_rule::Findings findings =
        read_back_rule::cardWrites(waitingOnes, journal, listOf(records), QDateTime::currentDateTime());
    // A missing verdict is the function's way to say "still waiting", so it is turned into ToCheck
    // before the comparison.
    const auto found = findings.verdicts.find(100);
    QCOMPARE(int(found == findings.verdicts.end() ? State::ToCheck : found->second), verdict);
    // A waiting entry must have a count here even when it is 0, since at() does not supply a
    // default.
    if (verdict == int(State::ToCheck))
        QCOMPARE(findings.candidates.at(100), candidates);
}

void ReadBackRuleTest::otherServicesAndManagersAreCountedApart()
{
    const QDateTime at = QDateTime::currentDateTime();
    JournalEntry waiting = deposit(10, State::ToCheck, 120);
    // The same deposit recorded this morning through another service: it is not among these records.
    JournalEntry elsewhere = deposit(1, State::Recorded, 3000);
    elsewhere.service = QStringLiteral("https://autre.example.com");
    // Were the other service's entry counted, the surplus would be 1 - 1 = 0 and the verdict
    // NotRecorded.
    QCOMPARE(read_back_rule::cardWrites({waiting}, {elsewhere, waiting}, listOf({operation(1)}), at).verdicts.at(10),
             State::Verified);
    // Recorded by another manager of this workstation, whose record names them: this one is not there.
    JournalEntry colleague = deposit(2, State::Recorded, 3000);
    colleague.manager = QStringLiteral("kofi");
    // The colleague's entry accounts for the record under their name, so nothing is left over for
    // the waiting one after 120 seconds.
    QCOMPARE(read_back_rule::cardWrites({waiting}, {colleague, waiting},
                                        listOf({operation(1, "DEPOT", 5000, 0, "kofi")}), at)
                 .verdicts.at(10),
             State::NotRecorded);
    // The colleague's and this one's: one more than accounted for, under this manager's name.
    QCOMPARE(read_back_rule::cardWrites({waiting}, {colleague, waiting},
                                        listOf({operation(1, "DEPOT", 5000, 0, "kofi"), operation(2)}), at)
                 .verdicts.at(10),
             State::Verified);
}

void ReadBackRuleTest::decisionsReadTheOperationsStatus_data()
{
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<int>("verdict");
    // clang-format off
    QTest::newRow("approved") << true << QByteArray("VALIDEE") << 5 << int(State::Verified);
    QTest::newRow("rejected") << false << QByteArray("REJETEE") << 5 << int(State::Verified);
    QTest::newRow("still awaiting, a minute on") << true << QByteArray("EN_ATTENTE") << 90 << int(State::NotRecorded);
    QTest::newRow("still awaiting, too soon") << true << QByteArray("EN_ATTENTE") << 10 << int(State::ToCheck);
    QTest::newRow("decided the other way") << true << QByteArray("REJETEE") << 90 << int(State::NotRecorded);
    // An empty status stands for an operation missing from the list. Unlike a missing card write,
    // this gives no verdict even after 90 seconds.
    QTest::newRow("not in the list") << true << QByteArray() << 90 << int(State::ToCheck);
    // clang-format on
}

void ReadBackRuleTest::decisionsReadTheOperationsStatus()
{
    QFETCH(bool, approve);
    QFETCH(QByteArray, status);
    QFETCH(int, secondsAgo);
    QFETCH(int, verdict);
    JournalEntry entry = deposit(9, State::ToCheck, secondsAgo);
    entry.kind = approve ? Kind::Approval : Kind::Rejection;
    entry.operationId = 11;
    // For an empty status the record gets id 12 while the entry asks about 11, so the list is not
    // empty but lacks the operation.
    QByteArray record = operation(status.isEmpty() ? 12 : 11);
    record.replace("EN_ATTENTE", status.isEmpty() ? "EN_ATTENTE" : status);
    const read_back_rule::Findings findings =
        read_back_rule::decisions({entry}, listOf({record}), QDateTime::currentDateTime());
    const auto found = findings.verdicts.find(9);
    QCOMPARE(int(found == findings.verdicts.end() ? State::ToCheck : found->second), verdict);
}

void ReadBackRuleTest::loansAndRepaymentsCountTheClientsLoans()
{
    JournalEntry loan = deposit(1, State::ToCheck, 120);
    loan.kind = Kind::DirectLoan;
    loan.amount = 100000;
    loan.openingFee = 5000;
    loan.interestMode = QStringLiteral("FIXE");
    loan.interest = 10000;
    loan.contractDate = today();
    loan.dueDate = today(30);
    const QByteArray terms = "\"client_id\":7,\"principal\":100000.0,\"opening_fee\":5000.0,\"interest_mode\":\"FIXE\","
                             "\"interest_value\":10000.0,\"contract_date\":\""
                             + today().toLatin1() + "\",\"due_date\":\"" + today(30).toLatin1() + "\"";
    const QByteArray oneLoan = "{\"id\":50,\"code\":\"PD-00050\"," + terms + ",\"repayments\":[]}";
    // Differs from the journal's loan in its principal, 90000 against 100000, which is enough to
    // keep it out of the count. Its repayment of 2500 serves the second half of the test.
    const QByteArray otherLoan = "{\"id\":51,\"code\":\"PD-00051\"," + QByteArray(terms).replace("100000.0", "90000.0")
                                 + ",\"repayments\":[{\"id\":1,\"amount\":2500.0,\"date\":\"" + today().toLatin1()
                                 + "\"}]}";
    const QDateTime at = QDateTime::currentDateTime();
    QCOMPARE(read_back_rule::directLoans({loan}, {loan}, listOf({oneLoan, otherLoan}), at).verdicts.at(1),
             State::Verified);
    QCOMPARE(read_back_rule::directLoans({loan}, {loan}, listOf({otherLoan}), at).verdicts.at(1), State::NotRecorded);
    // Two loans of the same terms and none recorded by this workstation: the manager decides.
    const read_back_rule::Findings twice =
        read_back_rule::directLoans({loan}, {loan},
                                    listOf({oneLoan, QByteArray(oneLoan).replace("\"id\":50", "\"id\":52")}), at);
    QVERIFY(twice.verdicts.empty());
    // Both records have the terms of the one waiting loan, so each is a candidate and neither
    // decides.
    QCOMPARE(twice.candidates.at(1), 2);

    JournalEntry repayment = deposit(2, State::ToCheck, 120);
    repayment.kind = Kind::Repayment;
    repayment.loanId = 51;
    repayment.amount = 2500;
    // Loan 51 holds one repayment of 2500 today and the journal accounts for none, which leaves a
    // surplus of 1.
    QCOMPARE(read_back_rule::repayments({repayment}, {repayment}, listOf({otherLoan}), at).verdicts.at(2),
             State::Verified);
    JournalEntry recordedBefore = repayment;
    recordedBefore.number = 1;
    recordedBefore.state = State::Recorded;
    // The earlier entry now accounts for that same repayment, so the surplus falls to 0.
    QCOMPARE(read_back_rule::repayments({repayment}, {recordedBefore, repayment}, listOf({otherLoan}), at).verdicts.at(2),
             State::NotRecorded);
    repayment.loanId = 99;
    // Loan 99 is not in the list, so its repayments are unknown rather than absent and no verdict
    // is given.
    QVERIFY(read_back_rule::repayments({repayment}, {repayment}, listOf({otherLoan}), at).verdicts.empty());
}

QTEST_GUILESS_MAIN(ReadBackRuleTest)
#include "read_back_rule_test.moc"

// A program killed (SIGKILL) while its deposit was out: the journal on disk still has the attempt, the
// next start makes it "À vérifier", and it settles against what the service holds, never by sending
// it again.
#include "journal/journal_desk.h"
#include "journal/journal_entry.h"
#include "journal/money_journal.h"
#include "outcome.h"
#include "real_servers.h"
#include "reference_service.h"
#include "test_fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The program's side, in a process of its own: signs in through the link, says "READY", then on
// "GO" sends one deposit through the journal and waits for it.
int sendOneDeposit(const QStringList& arguments)
{
    const QString journalPath = arguments.value(2);
    const QString baseUrl = arguments.value(3);
    MemoryStore store;
    std::unique_ptr<TontineApi> api = apiFor(baseUrl, &store);
    finish(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::make_unique<MoneyJournal>(journalPath)));
    JournalDesk& desk = JournalDesk::of(*api);
    desk.signIn(QStringLiteral("admin"));
    std::cout << "READY" << std::endl;
    std::string line;
    if (!std::getline(std::cin, line) || line != "GO")
        return 2;
    JournalEntry facts;
    facts.kind = JournalEntry::Kind::Deposit;
    facts.cardId = arguments.value(4).toLongLong();
    facts.clientId = arguments.value(5).toLongLong();
    facts.clientName = QStringLiteral("Client du test");
    facts.amount = 4321;
    const WriteOutcome outcome = finish(desk.recordAndSend(facts));
    std::cout << "ENDED " << int(outcome.kind) << std::endl;
    return 0;
}

// The operations the service holds, counted in its own file.
int operationsHeld(const ReferenceService& service)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("service"));
        db.setDatabaseName(service.databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM operations WHERE amount = 4321")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("service"));
    return count;
}

}

class JournalKillTest : public QObject {
    Q_OBJECT
private slots:
    void killedWhileTheDepositWasOut_data();
    void killedWhileTheDepositWasOut();
    void lockLeftUnderThisProgramsNumber();
};

void JournalKillTest::killedWhileTheDepositWasOut_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("held");
    // The service took the deposit, and its answer never came back.
    QTest::newRow("after the service recorded it") << "stall-after-bytes" << 1;
    // The request never reached the service whole.
    QTest::newRow("before the service had it") << "stall-up-after-bytes" << 0;
}

void JournalKillTest::killedWhileTheDepositWasOut()
{
    QFETCH(QString, fault);
    QFETCH(int, held);
    ReferenceService service;
    QVERIFY(service.isRunning());
    LinkProxy link(QUrl(service.baseUrl()).port());
    QVERIFY(link.isRunning());
    QTemporaryDir folder;
    const QString journalPath = folder.filePath(QStringLiteral("savo_vodariz_journal.sqlite"));

    // The program's address is the link's: the journal settles only what went to its own service.
    const QString linkUrl = QStringLiteral("http://127.0.0.1:%1").arg(link.port());
    MemoryStore store;
    std::unique_ptr<TontineApi> api = apiFor(linkUrl, &store);
    finish(api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
    const Json card = finish(api->adminCards()).at(0);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--send-deposit"), journalPath, linkUrl, QString::number(card["id"].get<qint64>()),
                   QString::number(card["client_id"].get<qint64>())});
    QVERIFY(program.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardOutput()).contains("READY"), 30000);
    // The deposit goes on a connection of its own, which the fault breaks.
    link.command(QStringLiteral("set %1 1").arg(fault));
    link.command(QStringLiteral("close-all"));
    QTest::qWait(300);
    const qint64 upBefore = link.stat(QStringLiteral("up_bytes"));
    program.write("GO\n");
    if (held > 0)
        QTRY_COMPARE_WITH_TIMEOUT(operationsHeld(service), 1, 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(link.stat(QStringLiteral("up_bytes")) > upBefore, 30000);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(!(said + program.readAllStandardOutput()).contains("ENDED"));

    // The link works again, for connections made from now on.
    link.command(QStringLiteral("set %1 0").arg(fault));
    link.command(QStringLiteral("close-all"));

    // The next start: the attempt is there, "À vérifier".
    auto journal = std::make_unique<MoneyJournal>(journalPath);
    const std::vector<JournalEntry> waiting = journal->waiting();
    QCOMPARE(int(waiting.size()), 1);
    QCOMPARE(waiting.front().amount, 4321.0);
    QCOMPARE(waiting.front().manager, QStringLiteral("admin"));
    const qint64 number = waiting.front().number;
    JournalDesk::install(*api, std::make_unique<JournalDesk>(*api, std::move(journal)));
    JournalDesk& desk = JournalDesk::of(*api);
    QSignalSpy settled(&desk, &JournalDesk::settled);
    QSignalSpy checking(&desk, &JournalDesk::checkingChanged);
    // The program's own read-backs (the test programs' default has none).
    desk.setReadBackDelays({2000, 6000, 18000});
    desk.signIn(QStringLiteral("admin"));
    if (held > 0) {
        // One more such record on the service than the journal knows of: it is that one.
        QVERIFY(settled.wait(30000));
        QCOMPARE(desk.journal().entry(number)->state, JournalEntry::State::Verified);
    } else {
        // None on the service, but less than a minute has passed: it waits, and nothing was resent.
        QTRY_VERIFY_WITH_TIMEOUT(checking.count() >= 2 && !desk.isChecking(), 30000);
        QCOMPARE(desk.journal().entry(number)->state, JournalEntry::State::ToCheck);
        QCOMPARE(desk.candidatesOf(number), 0);
    }
    QCOMPARE(operationsHeld(service), held);
}

// A program that ended (killed, or the computer switched off) left its lock, and the system gave its
// number to this program, as Windows does after a restart: the journal opens all the same, while a
// second journal on the same file in this program still finds it taken.
void JournalKillTest::lockLeftUnderThisProgramsNumber()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("savo_vodariz_journal.sqlite"));
    QFile left(path + QStringLiteral(".lock"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
               + QCoreApplication::applicationName().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    left.close();
    MoneyJournal journal(path);
    QVERIFY2(journal.isAvailable(), qPrintable(journal.problem()));
    JournalEntry facts;
    facts.manager = QStringLiteral("admin");
    facts.service = QStringLiteral("http://127.0.0.1:1");
    facts.cardId = 1;
    facts.clientId = 1;
    facts.amount = 500;
    QVERIFY(journal.begin(facts) > 0);
    MoneyJournal second(path);
    QVERIFY(!second.isAvailable());
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.value(1) == QLatin1String("--send-deposit"))
        return sendOneDeposit(arguments);
    JournalKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "journal_kill_test.moc"

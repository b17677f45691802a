// The table of faults against every kind of money write over real sockets: the link emulator between
// the program's client and the reference service makes each fault, and the service's own file says
// what it holds. Each write ends as the row says, the service holds it at most once, and the entry's
// state after a read-back is "Enregistrée (vérifiée)" exactly where the service holds it. Against a
// service that deduplicates on a key, each write that went out and stays to be checked is sent again
// under its key: the service then holds it exactly once, and the entry is "Enregistrée (vérifiée)".
#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "money_write_faults.h"
#include "outcome.h"
#include "real_servers.h"
#include "reference_service.h"
#include "test_fixtures.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {

using Kind = JournalEntry::Kind;
using State = JournalEntry::State;
using money_write_faults::Fault;
using money_write_faults::RefusingPort;

constexpr std::chrono::milliseconds silence{1000};

// How the emulator makes a row's fault, and whether the service then holds the write. Empty settings
// with `made` false: the emulator cannot make it.
struct LinkFault {
    QStringList settings;
    bool commits = false;
    bool made = true;
    QString why;
};

LinkFault linkFault(Fault fault)
{
    switch (fault) {
    case Fault::ConnectionRefused:
        return {{}, false}; // a port where nothing listens, no emulator needed
    // Silence where the answer would begin: the service has acted.
    case Fault::StallBeforeStatusLine: return {{QStringLiteral("stall-at-answer 1")}, true};
    case Fault::StallInBody:
        return {{QStringLiteral("count-from-body 1"), QStringLiteral("stall-after-bytes 5")}, true};
    case Fault::ClosedAfterCommit: return {{QStringLiteral("close-at-answer 1")}, true};
    case Fault::CutStatusLine: return {{QStringLiteral("close-after-bytes 11")}, true};
    case Fault::CutBody: return {{QStringLiteral("count-from-body 1"), QStringLiteral("close-after-bytes 5")}, true};
    case Fault::ServerErrorAfterCommit:
        return {{},
                false,
                false,
                QStringLiteral("the reference service never answers 500 once it has recorded a write, and the "
                               "emulator passes answers on without rewriting them")};
    // The first byte of the answer, then a reset: the service has recorded the write.
    case Fault::Reset: return {{QStringLiteral("reset-after-bytes 1")}, true};
    case Fault::TrickledPastSilence: return {{QStringLiteral("trickle-ms 2000")}, true};
    // The whole request left the program; the tunnel passes its first 20 bytes on, then closes.
    case Fault::ProxyClosesTunnel: return {{QStringLiteral("close-up-after-bytes 20")}, false};
    // Made with "blackhole" once a read has left a kept connection.
    case Fault::NatDroppedKeptConnection: return {{}, false};
    }
    return {};
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

bool isCardWrite(Kind kind)
{
    return kind == Kind::Deposit || kind == Kind::Withdrawal || kind == Kind::Loan || kind == Kind::RoundLine;
}

// A count from the service's own file.
int countIn(const ReferenceService& service, const QString& sql)
{
    const QString name = QStringLiteral("service-") + QString::number(quintptr(&sql));
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(service.databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// One kind of write through a link of its own, by a desk and a journal of its own.
struct LinkRun {
    Kind kind;
    JournalEntry facts;
    std::unique_ptr<LinkProxy> link;
    QTemporaryDir folder;
    MemoryStore store;
    std::unique_ptr<TontineApi> api;
    JournalDesk* desk = nullptr;
    bool done = false;
    WriteOutcome outcome;
    int heldBefore = 0;

    ~LinkRun()
    {
        if (api)
            JournalDesk::install(*api, nullptr);
    }

    // The service's records that are this write.
    QString countQuery() const
    {
        const QString amount = QString::number(qint64(facts.amount));
        if (isCardWrite(kind))
            return QStringLiteral("SELECT COUNT(*) FROM operations WHERE type = '%1' AND amount = %2 AND card_id = %3")
                .arg(JournalEntry::operationCode(kind), amount)
                .arg(*facts.cardId);
        if (kind == Kind::DirectLoan)
            return QStringLiteral("SELECT COUNT(*) FROM direct_loans WHERE principal = %1 AND client_id = %2")
                .arg(amount)
                .arg(*facts.clientId);
        if (kind == Kind::Repayment)
            return QStringLiteral("SELECT COUNT(*) FROM repayments WHERE loan_id = %1 AND amount = %2")
                .arg(*facts.loanId)
                .arg(amount);
        return QStringLiteral("SELECT COUNT(*) FROM operations WHERE id = %1 AND status = '%2'")
            .arg(*facts.operationId)
            .arg(kind == Kind::Approval ? u"VALIDEE" : u"REJETEE");
    }

    bool finished() const
    {
        if (!done)
            return false;
        const std::optional<JournalEntry> entry = desk->journal().entry(outcome.entry);
        return !entry || entry->state != State::ToCheck || !desk->isChecking();
    }
};

const QByteArray keyHeader = "Idempotency-Key";

// A reference service, and the test's own way to it without the emulator: it makes what the writes
// need.
struct Service {
    std::unique_ptr<ReferenceService> process;
    MemoryStore store;
    std::unique_ptr<TontineApi> direct;
    qint64 cardId = 0;
    qint64 clientId = 0;
    bool keyed = false;

    bool start(bool withKeys)
    {
        keyed = withKeys;
        process = withKeys ? std::make_unique<ReferenceService>(QStringList{
                      QStringLiteral("--demo"), QStringLiteral("--idempotency-header"), QString::fromLatin1(keyHeader)})
                           : std::make_unique<ReferenceService>();
        if (!process->isRunning())
            return false;
        direct = apiFor(process->baseUrl(), &store);
        finish(direct->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
        const Json card = finish(direct->adminCards()).at(0);
        cardId = card["id"].get<qint64>();
        clientId = card["client_id"].get<qint64>();
        return true;
    }
};

}

class MoneyWriteFaultsOverLinkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKindMeetsTheFault_data();
    void everyKindMeetsTheFault();
    void keyedResendHoldsEachWriteOnce_data();
    void keyedResendHoldsEachWriteOnce();

private:
    void runRow(Service& service, int row);
    JournalEntry factsFor(Service& service, Kind kind, int row);

    Service plain;
    Service keyed;
};

void MoneyWriteFaultsOverLinkTest::initTestCase()
{
    QVERIFY(plain.start(false));
    QVERIFY(keyed.start(true));
}

JournalEntry MoneyWriteFaultsOverLinkTest::factsFor(Service& service, Kind kind, int row)
{
    TontineApi* direct = service.direct.get();
    const qint64 cardId = service.cardId;
    const qint64 clientId = service.clientId;
    // Amounts of their own for each row and kind: no record of another case could be this one.
    const int kindIndex = int(std::find(money_write_faults::kinds().begin(), money_write_faults::kinds().end(), kind)
                              - money_write_faults::kinds().begin());
    JournalEntry facts;
    facts.kind = kind;
    facts.amount = 31000 + 10 * row + kindIndex;
    facts.clientId = clientId;
    if (isCardWrite(kind)) {
        facts.cardId = cardId;
        facts.interest = kind == Kind::Loan ? 250 : 0;
    } else if (kind == Kind::DirectLoan) {
        facts.openingFee = 500;
        facts.interestMode = QStringLiteral("FIXE");
        facts.interest = 250;
        facts.contractDate = today();
        facts.dueDate = QDate::currentDate().addDays(30).toString(Qt::ISODate);
    } else if (kind == Kind::Repayment) {
        const Json loan =
            finish(direct->createDirectLoan(clientId, today(), QDate::currentDate().addDays(60).toString(Qt::ISODate),
                                            QStringLiteral("FIXE"), 0, 0, 200000 + 10 * row));
        facts.loanId = loan["id"].get<qint64>();
    } else {
        // A deposit awaiting a decision, of an amount of its own.
        const double pending = 41000 + 10 * row + kindIndex;
        finish(direct->createAdminOperation(cardId, clientId, QStringLiteral("DEPOT"), pending, 0));
        for (const Json& operation : finish(direct->adminOperations()).elements())
            if (operation["amount"].get<double>() == pending)
                facts.operationId = operation["id"].get<qint64>();
        facts.operationType = QStringLiteral("DEPOT");
    }
    return facts;
}

void MoneyWriteFaultsOverLinkTest::everyKindMeetsTheFault_data()
{
    QTest::addColumn<int>("row");
    for (std::size_t i = 0; i < money_write_faults::rows().size(); ++i)
        QTest::newRow(money_write_faults::rows()[i].name) << int(i);
}

void MoneyWriteFaultsOverLinkTest::everyKindMeetsTheFault()
{
    QFETCH(int, row);
    runRow(plain, row);
}

void MoneyWriteFaultsOverLinkTest::keyedResendHoldsEachWriteOnce_data()
{
    everyKindMeetsTheFault_data();
}

void MoneyWriteFaultsOverLinkTest::keyedResendHoldsEachWriteOnce()
{
    QFETCH(int, row);
    runRow(keyed, row);
}

void MoneyWriteFaultsOverLinkTest::runRow(Service& service, int row)
{
    const money_write_faults::Row& fault = money_write_faults::rows()[std::size_t(row)];
    const LinkFault made = linkFault(fault.fault);
    if (!made.made)
        QSKIP(qPrintable(QStringLiteral("the emulator cannot make this: ") + made.why));
    const int servicePort = QUrl(service.process->baseUrl()).port();
    const bool nat = fault.fault == Fault::NatDroppedKeptConnection;

    RefusingPort refusing;
    std::vector<std::unique_ptr<LinkRun>> runs;
    for (const Kind kind : money_write_faults::kinds()) {
        auto run = std::make_unique<LinkRun>();
        run->kind = kind;
        try {
            run->facts = factsFor(service, kind, row);
        } catch (...) {
            QFAIL(qPrintable(QStringLiteral("could not make what the write needs: ")
                             + failureName(std::current_exception())));
        }
        if (kind == Kind::Approval || kind == Kind::Rejection)
            QVERIFY(run->facts.operationId);
        // Every request on a connection of its own, so that the fault meets the write; a kept one where
        // the NAT is to forget it.
        const LinkTimings timings{silence, std::chrono::seconds(nat ? 20 : 0)};
        if (fault.fault == Fault::ConnectionRefused) {
            run->api = apiFor(refusing.baseUrl(), &run->store, timings);
        } else {
            run->link = std::make_unique<LinkProxy>(servicePort);
            QVERIFY(run->link->isRunning());
            run->api = apiFor(QStringLiteral("http://127.0.0.1:%1").arg(run->link->port()), &run->store, timings);
        }
        // The sign-in is the run's setup, not its fault: on a loaded machine its exchange through the
        // link may stand still past the short deadline the faults need, so it is tried three times.
        for (int attempt = 1; run->link; ++attempt) {
            try {
                finish(run->api->loginAsAdmin(QStringLiteral("admin"), QStringLiteral("demo1234")));
                break;
            } catch (const ConnectionFailure&) {
                if (attempt < 3)
                    continue;
                QFAIL(qPrintable(QStringLiteral("no sign-in through the link in three tries: ")
                                 + failureName(std::current_exception())));
            } catch (const std::exception& failed) {
                QFAIL(qPrintable(QStringLiteral("no sign-in through the link: ") + failureName(std::current_exception())
                                 + u' ' + QString::fromUtf8(failed.what())));
            }
        }
        if (service.keyed)
            run->api->setIdempotencyHeader(keyHeader);
        JournalDesk::install(*run->api,
                             std::make_unique<JournalDesk>(*run->api, std::make_unique<MoneyJournal>(
                                                                          run->folder.filePath("journal.sqlite"))));
        run->desk = &JournalDesk::of(*run->api);
        run->desk->signIn(QStringLiteral("admin"));
        // The read-back is asked for once the link is whole again.
        run->desk->setReadBackDelays({});
        run->heldBefore = countIn(*service.process, run->countQuery());
        QCOMPARE(run->heldBefore, 0);
        for (const QString& setting : made.settings)
            QCOMPARE(run->link->command(QStringLiteral("set ") + setting), QStringLiteral("ok"));
        if (nat)
            QCOMPARE(run->link->command(QStringLiteral("blackhole")), QStringLiteral("ok 1"));
        runs.push_back(std::move(run));
    }

    for (const auto& run : runs)
        QCoro::connect(run->desk->recordAndSend(run->facts), run->desk, [r = run.get()](WriteOutcome ended) {
            r->outcome = std::move(ended);
            r->done = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run->done; }),
                             fault.budgetMs);
    // The write went on the connection the sign-in left, which the NAT had forgotten.
    if (nat)
        for (const auto& run : runs)
            QCOMPARE(run->link->stat(QStringLiteral("connections")), qint64(1));
    // The link is whole again: the read-backs are asked for ("Vérifier maintenant"), up to three times
    // as the desk itself reads back, since a busy service may keep one read past the short deadline.
    for (const auto& run : runs)
        if (run->link)
            for (const QString& setting : made.settings)
                run->link->command(QStringLiteral("set ") + setting.split(u' ').first() + QStringLiteral(" off"));
    // Under a key, what went out and waits is sent again with it, as the manager would from the
    // journal ("Renvoyer (sans risque de doublon)").
    if (service.keyed) {
        for (const auto& run : runs) {
            run->done = run->outcome.kind != WriteOutcome::Kind::Unknown;
            if (!run->done)
                QCoro::connect(run->desk->resendWithKey(run->outcome.entry), run->desk,
                               [r = run.get()](WriteOutcome) { r->done = true; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run->done; }),
                                 fault.budgetMs);
    }
    for (int round = 0; round < 3; ++round) {
        for (const auto& run : runs)
            if (run->desk->journal().waitingCount() > 0)
                QCoro::connect(run->desk->checkNow(), run->desk, [] {});
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run->finished(); }),
                                 fault.budgetMs);
    }

    QStringList actual, expected;
    for (const auto& run : runs) {
        const int held = countIn(*service.process, run->countQuery()) - run->heldBefore;
        const std::optional<JournalEntry> entry = run->desk->journal().entry(run->outcome.entry);
        const QString kind = JournalEntry::kindLabel(run->kind);
        actual << kind + QStringLiteral(": ") + money_write_faults::outcomeName(run->outcome.kind)
                      + QStringLiteral(" · ") + (entry ? entry->stateText() : QStringLiteral("(aucune entrée)"))
                      + QStringLiteral(" · tenue par le service ") + QString::number(held);
        if (entry && entry->state == State::ToCheck)
            actual.last() += QStringLiteral(" · candidats ") + QString::number(run->desk->candidatesOf(entry->number));
        JournalEntry wanted;
        const bool wentOut = fault.outcome != WriteOutcome::Kind::NotSent;
        const bool holds = made.commits || (service.keyed && wentOut);
        wanted.state = !wentOut ? State::NotSent : holds ? State::Verified : State::ToCheck;
        expected << kind + QStringLiteral(": ") + money_write_faults::outcomeName(fault.outcome) + QStringLiteral(" · ")
                        + wanted.stateText() + QStringLiteral(" · tenue par le service ")
                        + QString::number(holds ? 1 : 0);
        if (wanted.state == State::ToCheck)
            expected.last() += QStringLiteral(" · candidats 0");
        qInfo().noquote() << fault.name << "|" << actual.last();
    }
    QCOMPARE(actual, expected);
}

QTEST_MAIN(MoneyWriteFaultsOverLinkTest)
#include "money_write_faults_over_link_test.moc"

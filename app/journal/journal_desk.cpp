#include "journal_desk.h"

#include "journal/journal_unavailable.h"
#include "journal/money_journal.h"
#include "journal/read_back_rule.h"
#include "tontine_api/failures.h"
#include "tontine_api/tontine_api.h"
#include "values/answer_values.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <map>

namespace {

using Kind = JournalEntry::Kind;
using State = JournalEntry::State;

// The desk of each server client; a desk goes with the application at the latest.
std::map<const TontineApi*, QPointer<JournalDesk>>& desks()
{
    static std::map<const TontineApi*, QPointer<JournalDesk>> all;
    return all;
}

std::vector<int>& defaultDelays()
{
    // About 2, 6 and 18 s after an unknown outcome.
    static std::vector<int> delays{2000, 6000, 18000};
    return delays;
}

// The server's Date header ("Sun, 03 Jan 2027 08:02:13 GMT"); none when absent or unreadable.
QDateTime serverTime(const QByteArray& header)
{
    if (header.isEmpty())
        return {};
    // The fixed form HTTP requires, always in GMT, with English names.
    QDateTime time = QLocale::c().toDateTime(QString::fromLatin1(header).trimmed(),
                                             QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (!time.isValid())
        return {};
    time.setTimeZone(QTimeZone::utc());
    return time;
}

// The ids the write of `facts` is sent with; a missing one fails before anything is recorded.
void requireIds(const JournalEntry& facts)
{
    switch (facts.kind) {
    case Kind::Deposit:
    case Kind::Withdrawal:
    case Kind::Loan:
    case Kind::RoundLine:
        answer_values::requireId(facts.cardId);
        answer_values::requireId(facts.clientId);
        break;
    case Kind::DirectLoan: answer_values::requireId(facts.clientId); break;
    case Kind::Repayment: answer_values::requireId(facts.loanId); break;
    case Kind::Approval:
    case Kind::Rejection: answer_values::requireId(facts.operationId); break;
    }
}

// The status the server gave what it recorded: the operation's, or the loan's.
QString statusOf(const Json& answer)
{
    for (const char* key : {"operation", "loan"})
        if (std::optional<QString> status = answer_values::tryText(answer[key], "status"))
            return *status;
    return answer_values::tryText(answer, "status").value_or(QString());
}

QCoro::Task<Json> send(TontineApi& api, JournalEntry facts)
{
    switch (facts.kind) {
    case Kind::Deposit:
    case Kind::Withdrawal:
    case Kind::Loan:
    case Kind::RoundLine:
        co_return co_await api.createAdminOperation(*facts.cardId, *facts.clientId,
                                                    JournalEntry::operationCode(facts.kind), facts.amount,
                                                    facts.interest, facts.idempotencyKey);
    case Kind::DirectLoan:
        co_return co_await api.createDirectLoan(*facts.clientId, facts.contractDate, facts.dueDate, facts.interestMode,
                                                facts.interest, facts.openingFee, facts.amount, facts.idempotencyKey);
    case Kind::Repayment: co_return co_await api.repayDirectLoan(*facts.loanId, facts.amount, facts.idempotencyKey);
    case Kind::Approval:
    case Kind::Rejection:
        co_await api.decideOperation(*facts.operationId, facts.kind == Kind::Approval, facts.idempotencyKey);
        co_return Json();
    }
    co_return Json();
}

// How a sending that did not succeed ended: fills in `outcome` and gives the state its entry moves
// to, "À vérifier" whenever whether the write was carried out is not known.
State endedWith(const std::exception_ptr& error, WriteOutcome& outcome)
{
    try {
        std::rethrow_exception(error);
    } catch (const TontineApiException& refused) {
        // A server error says nothing of whether the write was carried out before it: it is checked,
        // never taken for a refusal, which would invite sending it again.
        if (refused.status >= 500) {
            outcome.kind = WriteOutcome::Kind::Unknown;
            outcome.exchange = Failure::Exchange::ServerError;
            return State::ToCheck;
        }
        outcome.kind = WriteOutcome::Kind::Refused;
        outcome.message = refused.message;
        outcome.status = refused.status;
        return State::Refused;
    } catch (const Failure& failure) {
        outcome.kind = failure.afterSending ? WriteOutcome::Kind::Unknown : WriteOutcome::Kind::NotSent;
        outcome.exchange = failure.exchange;
        if (failure.afterSending)
            return State::ToCheck;
        outcome.failure = error;
        return State::NotSent;
    } catch (...) {
        // Not a failure of the exchange: whether it went out is not known, so it is checked.
        outcome.kind = WriteOutcome::Kind::Unknown;
        outcome.failure = error;
        return State::ToCheck;
    }
}

bool readsOperations(const JournalEntry& entry)
{
    return entry.isCardWrite() || entry.kind == Kind::Approval || entry.kind == Kind::Rejection;
}

}

JournalDesk::JournalDesk(TontineApi& api, std::unique_ptr<MoneyJournal> journal, QObject* parent)
    : QObject(parent), api(api), entries(std::move(journal)), readBackDelays(defaultDelays())
{
    followServer();
    connect(entries.get(), &MoneyJournal::changed, this, [this] { emit waitingChanged(entries->waitingCount()); });
}

JournalDesk::~JournalDesk()
{
    auto& all = desks();
    for (auto it = all.begin(); it != all.end();)
        it = it->second == this ? all.erase(it) : std::next(it);
}

JournalDesk& JournalDesk::of(TontineApi& api)
{
    auto& all = desks();
    if (const auto found = all.find(&api); found != all.end() && found->second)
        return *found->second;
    auto* desk = new JournalDesk(api, std::make_unique<MoneyJournal>(MoneyJournal::defaultFilePath()),
                                 QCoreApplication::instance());
    all[&api] = desk;
    return *desk;
}

void JournalDesk::followServer()
{
    // The desk goes with its server client: its read-backs never reach a client that has gone. The
    // client's requests have all ended by then (it ends them first).
    connect(&api.httpClient(), &QObject::destroyed, this, [this] { delete this; });
}

void JournalDesk::setDefaultReadBackDelays(std::vector<int> delays)
{
    defaultDelays() = std::move(delays);
}

void JournalDesk::install(TontineApi& api, std::unique_ptr<JournalDesk> desk)
{
    auto& all = desks();
    if (const auto found = all.find(&api); found != all.end()) {
        QPointer<JournalDesk> old = found->second;
        all.erase(found);
        delete old.data();
    }
    if (desk)
        all[&api] = desk.release();
}

void JournalDesk::signIn(const QString& manager)
{
    signedIn = manager;
    if (!readBackDelays.empty() && entries->waitingCount() > 0)
        QTimer::singleShot(0, this, [this] { QCoro::connect(checkNow(), this, [] {}); });
}

QCoro::Task<WriteOutcome> JournalDesk::recordAndSend(JournalEntry facts)
{
    WriteOutcome outcome;
    try {
        requireIds(facts);
    } catch (const Failure&) {
        outcome.kind = WriteOutcome::Kind::NotSent;
        outcome.failure = std::current_exception();
        co_return outcome;
    }
    facts.manager = signedIn;
    facts.service = api.baseUrl;
    facts.sentAt = QDateTime::currentDateTime();
    // A key only for a service that takes one; an entry sent again keeps the key of the first, so that
    // the service carries the write out once even if the first did reach it.
    if (api.idempotencyHeader().isEmpty())
        facts.idempotencyKey.clear();
    else if (facts.idempotencyKey.isEmpty())
        facts.idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        outcome.entry = entries->begin(facts);
    } catch (const JournalUnavailable& unavailable) {
        outcome.kind = WriteOutcome::Kind::JournalUnavailable;
        outcome.message = unavailable.message();
        co_return outcome;
    }

    QPointer<JournalDesk> self(this);
    TontineApi& server = api;
    State to = State::Recorded;
    try {
        outcome.answer = co_await send(server, facts);
        outcome.kind = WriteOutcome::Kind::Recorded;
    } catch (...) {
        to = endedWith(std::current_exception(), outcome);
    }
    // The answer's time is read before anything else can run.
    const QDateTime answeredAt =
        (to == State::Recorded || to == State::Refused) ? serverTime(server.lastAnswerDate()) : QDateTime();
    if (!self)
        co_return outcome;
    try {
        self->entries->settle(outcome.entry, to, outcome.message, answeredAt, true, JournalEntry::SettledBy::None,
                              statusOf(outcome.answer));
    } catch (const JournalUnavailable&) {
        // The entry stays "En cours" on disk: the next opening of the journal makes it "À vérifier".
    }
    if (to == State::ToCheck)
        self->scheduleReadBacks();
    co_return outcome;
}

QCoro::Task<WriteOutcome> JournalDesk::resend(qint64 number)
{
    const std::optional<JournalEntry> first = entries->entry(number);
    WriteOutcome refused;
    refused.kind = WriteOutcome::Kind::NotSent;
    if (!first || first->state != State::NotRecorded)
        co_return refused;
    for (const JournalEntry& later : entries->entriesOn(first->day()))
        if (later.resendOf == number)
            co_return refused;
    for (const JournalEntry& later : entries->entriesFrom(first->day().addDays(1)))
        if (later.resendOf == number)
            co_return refused;
    JournalEntry again = *first;
    again.number = 0;
    again.resendOf = number;
    co_return co_await recordAndSend(std::move(again));
}

bool JournalDesk::canResendWithKey(const JournalEntry& entry) const
{
    return entry.state == State::ToCheck && !entry.idempotencyKey.isEmpty() && !api.idempotencyHeader().isEmpty()
           && entry.service == api.baseUrl && entry.manager == signedIn && !resending.contains(entry.number)
           && entry.lastSentAt().secsTo(QDateTime::currentDateTime()) < keyKeptForSecs;
}

QCoro::Task<WriteOutcome> JournalDesk::resendWithKey(qint64 number)
{
    WriteOutcome outcome;
    outcome.kind = WriteOutcome::Kind::NotSent;
    const std::optional<JournalEntry> entry = entries->entry(number);
    if (!entry || !canResendWithKey(*entry))
        co_return outcome;
    outcome.entry = number;
    try {
        // On disk before it leaves, like any write: the read-backs then wait a minute from now.
        if (!entries->noteKeyedResend(number))
            co_return outcome;
    } catch (const JournalUnavailable& unavailable) {
        outcome.kind = WriteOutcome::Kind::JournalUnavailable;
        outcome.message = unavailable.message();
        co_return outcome;
    }
    resending.insert(number);

    QPointer<JournalDesk> self(this);
    TontineApi& server = api;
    bool recorded = false;
    try {
        outcome.answer = co_await send(server, *entry);
        outcome.kind = WriteOutcome::Kind::Recorded;
        recorded = true;
    } catch (...) {
        // Only a success settles the entry. A refusal may be the service's answer to the first
        // sending replayed, or its answer to a key it keeps for another body or for a sending still
        // under way: it says nothing sure of the first, which stays to be checked.
        endedWith(std::current_exception(), outcome);
    }
    const QDateTime answeredAt = recorded ? serverTime(server.lastAnswerDate()) : QDateTime();
    if (!self)
        co_return outcome;
    self->resending.erase(number);
    if (recorded) {
        bool moved = false;
        try {
            moved = self->entries->settle(number, State::Verified, {}, answeredAt, true,
                                          JournalEntry::SettledBy::KeyedResend);
        } catch (const JournalUnavailable&) {
            // Left waiting: the next read-back finds the one record the key allows.
        }
        if (moved) {
            self->candidates.erase(number);
            emit self->settled(number, State::Verified);
        }
    } else {
        self->scheduleReadBacks();
    }
    co_return outcome;
}

bool JournalDesk::decide(qint64 number, bool isThere)
{
    const State to = isThere ? State::Verified : State::NotRecorded;
    const bool moved = entries->settle(number, to, {}, {}, true, JournalEntry::SettledBy::Manager);
    if (moved) {
        candidates.erase(number);
        emit settled(number, to);
    }
    return moved;
}

int JournalDesk::candidatesOf(qint64 number) const
{
    const auto found = candidates.find(number);
    return found == candidates.end() ? -1 : found->second;
}

QString JournalDesk::verdictText(JournalEntry::State state)
{
    if (state == State::Verified)
        return QStringLiteral("Vérification faite : l’opération est bien enregistrée sur le serveur.");
    if (state == State::NotRecorded)
        return QStringLiteral("Vérification faite : l’opération n’a pas été enregistrée. "
                              "Vous pouvez la renvoyer depuis le Journal.");
    return QString();
}

QCoro::Task<> JournalDesk::checkNow()
{
    if (checking) {
        again = true;
        co_return;
    }
    QPointer<JournalDesk> self(this);
    checking = true;
    emit checkingChanged(true);
    do {
        again = false;
        co_await readBackOnce();
        if (!self)
            co_return;
    } while (again);
    checking = false;
    emit checkingChanged(false);
}

QCoro::Task<> JournalDesk::readBackOnce()
{
    QPointer<JournalDesk> self(this);
    TontineApi& server = api;
    // Only what was sent to this service is read back from it.
    std::vector<JournalEntry> waiting = entries->waiting();
    std::erase_if(waiting, [&server](const JournalEntry& entry) { return entry.service != server.baseUrl; });
    if (waiting.empty())
        co_return;
    QElapsedTimer timer;
    timer.start();
    QDate oldest = QDate::currentDate();
    bool wantOperations = false;
    QSet<qint64> loanClients;
    for (const JournalEntry& entry : waiting) {
        oldest = std::min(oldest, entry.day());
        wantOperations = wantOperations || readsOperations(entry);
        if ((entry.kind == Kind::DirectLoan || entry.kind == Kind::Repayment) && entry.clientId)
            loanClients.insert(*entry.clientId);
    }

    // Each read under the usual deadline; one that fails, or that only the offline copy answered,
    // settles nothing.
    std::optional<Json> operations;
    if (wantOperations) {
        try {
            TontineApi::ManagerRead read = co_await server.adminOperationsWithOrigin();
            if (!read.fromOfflineCopy)
                operations = std::move(read.value);
        } catch (const std::exception&) {
        }
        if (!self)
            co_return;
    }
    std::map<qint64, Json> loansOf;
    for (const qint64 client : loanClients) {
        try {
            loansOf[client] = co_await server.adminDirectLoans(client);
        } catch (const std::exception&) {
        }
        if (!self)
            co_return;
    }
    lastReadMs = timer.elapsed();

    // What the journal knows, read after the server: an entry recorded meanwhile is counted.
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<JournalEntry> current = entries->waiting();
    std::erase_if(current, [&server](const JournalEntry& entry) { return entry.service != server.baseUrl; });
    const std::vector<JournalEntry> recent = entries->entriesFrom(oldest.addDays(-1));
    std::map<qint64, State> verdicts;
    std::map<qint64, int> found;
    const auto take = [&verdicts, &found](const read_back_rule::Findings& findings) {
        verdicts.insert(findings.verdicts.begin(), findings.verdicts.end());
        found.insert(findings.candidates.begin(), findings.candidates.end());
    };
    if (operations) {
        take(read_back_rule::cardWrites(current, recent, *operations, now));
        take(read_back_rule::decisions(current, *operations, now));
    }
    if (!loansOf.empty()) {
        const std::vector<JournalEntry> all = entries->entriesFrom(QDate(1970, 1, 1));
        for (const auto& [client, loans] : loansOf) {
            std::vector<JournalEntry> theirs;
            for (const JournalEntry& entry : current)
                if (entry.clientId == client)
                    theirs.push_back(entry);
            take(read_back_rule::directLoans(theirs, all, loans, now));
            take(read_back_rule::repayments(theirs, recent, loans, now));
        }
    }
    apply(verdicts, found);
}

void JournalDesk::apply(const std::map<qint64, JournalEntry::State>& verdicts, const std::map<qint64, int>& found)
{
    for (const auto& [number, count] : found)
        candidates[number] = count;
    for (const auto& [number, state] : verdicts) {
        bool moved = false;
        try {
            moved = entries->settle(number, state, {}, {}, true, JournalEntry::SettledBy::ReadBack);
        } catch (const JournalUnavailable&) {
            // Left waiting: the next read-back settles it again.
        }
        if (moved) {
            candidates.erase(number);
            emit settled(number, state);
        }
    }
}

void JournalDesk::scheduleReadBacks()
{
    // A new unknown outcome starts the series again; a series under way is not doubled.
    nextDelay = 0;
    if (readBacksPlanned)
        return;
    readBacksPlanned = true;
    nextReadBack();
}

void JournalDesk::nextReadBack()
{
    if (nextDelay >= readBackDelays.size()) {
        readBacksPlanned = false;
        return;
    }
    const int previous = nextDelay == 0 ? 0 : readBackDelays[nextDelay - 1];
    // Spaced by the plan, and at least three reads' time apart over a slow link; jitter of ±20 %
    // keeps workstations that met the same outage from reading all at once.
    qint64 gap = std::max<qint64>(readBackDelays[nextDelay] - previous, 3 * lastReadMs);
    gap = qint64(double(gap) * (0.8 + 0.4 * QRandomGenerator::global()->generateDouble()));
    ++nextDelay;
    QTimer::singleShot(int(std::min<qint64>(gap, 600000)), this, [this] {
        QPointer<JournalDesk> self(this);
        if (entries->waitingCount() == 0) {
            readBacksPlanned = false;
            return;
        }
        QCoro::connect(checkNow(), this, [self] {
            if (self)
                self->nextReadBack();
        });
    });
}

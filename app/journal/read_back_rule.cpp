#include "read_back_rule.h"

#include "values/answer_values.h"

#include <QDate>

#include <cmath>
#include <functional>
#include <optional>

namespace read_back_rule {

namespace {

using State = JournalEntry::State;
using Kind = JournalEntry::Kind;

// The service keeps whole amounts: an amount typed with a fraction is the record's within rounding.
bool sameAmount(double a, double b)
{
    return std::abs(a - b) < 0.51;
}

std::optional<qint64> idUnder(const Json& record, std::string_view key)
{
    const std::optional<double> number = answer_values::tryNumber(record, key);
    if (!number || *number != std::floor(*number))
        return std::nullopt;
    return qint64(*number);
}

// The day of a record's "date" ("2027-01-03" or "2027-01-03T08:02:13").
std::optional<QDate> dayUnder(const Json& record, std::string_view key)
{
    const std::optional<QString> text = answer_values::tryText(record, key);
    if (!text)
        return std::nullopt;
    const QDate day = QDate::fromString(text->left(10), Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// A name the service cannot have written for another manager: "Responsable" is only the program's own
// stand-in for a manager without a username.
bool knownManager(const QString& manager)
{
    return !manager.isEmpty() && manager != u"Responsable";
}

// A list's records that are objects.
std::vector<Json> recordsOf(const Json& list)
{
    std::vector<Json> found;
    for (const Json& record : list.elements())
        if (record.is_object())
            found.push_back(record);
    return found;
}

struct Rule {
    // Whether two entries are writes of the same facts.
    std::function<bool(const JournalEntry&, const JournalEntry&)> sameFacts;
    // Whether a record could be the write of `entry`, on the narrow count (`narrow` true: the same
    // day and operator where the record says them) or on the wide one.
    std::function<bool(const JournalEntry&, const Json&, bool narrow)> couldBe;
    // Whether the narrow count only takes the journal's entries of the same day.
    bool byDay = true;
    // Whether the narrow count only takes the server's records of the entry's own manager, and so the
    // journal's entries of that manager only.
    bool byManager = false;
};

Findings settle(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                const std::vector<Json>& records, const QDateTime& now, const Rule& rule)
{
    Findings findings;
    for (const JournalEntry& entry : waiting) {
        // An entry of a kind this rule does not read says nothing here, not even "no candidate".
        if (entry.state != State::ToCheck || !rule.sameFacts(entry, entry))
            continue;
        const QDate day = entry.day();
        int pending = 0, group = 0, recordedNarrow = 0, recordedWide = 0;
        for (const JournalEntry& other : journal) {
            // An entry sent to another service says nothing of this one's records.
            if (other.service != entry.service || !rule.sameFacts(entry, other))
                continue;
            const bool sameManager = !rule.byManager || !knownManager(entry.manager) || other.manager == entry.manager;
            const bool sameDay = (!rule.byDay || other.day() == day) && sameManager;
            const bool wideDay = !rule.byDay || other.day() >= day.addDays(-1);
            if (other.state == State::Pending && wideDay)
                ++pending;
            if (other.state == State::ToCheck && sameDay)
                ++group;
            if (other.isRecorded()) {
                recordedNarrow += sameDay ? 1 : 0;
                recordedWide += wideDay ? 1 : 0;
            }
        }
        int narrow = 0, wide = 0;
        for (const Json& record : records) {
            narrow += rule.couldBe(entry, record, true) ? 1 : 0;
            wide += rule.couldBe(entry, record, false) ? 1 : 0;
        }
        findings.candidates[entry.number] = std::max(wide - recordedWide, 0);
        if (pending > 0 || group == 0)
            continue;
        if (narrow - recordedNarrow == group)
            findings.verdicts[entry.number] = State::Verified;
        else if (wide <= recordedWide && settledLongEnough(entry, now))
            findings.verdicts[entry.number] = State::NotRecorded;
    }
    for (const auto& [number, state] : findings.verdicts)
        findings.candidates.erase(number);
    return findings;
}

}

bool settledLongEnough(const JournalEntry& entry, const QDateTime& now)
{
    // From the write's last sending: one sent again under its key may have arrived only then.
    const QDateTime last = entry.lastSentAt();
    return entry.connectionClosed && last.isValid() && last.secsTo(now) >= 60;
}

Findings cardWrites(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                    const Json& operations, const QDateTime& now)
{
    Rule rule;
    rule.byManager = true;
    rule.sameFacts = [](const JournalEntry& a, const JournalEntry& b) {
        return a.isCardWrite() && b.isCardWrite()
               && JournalEntry::operationCode(a.kind) == JournalEntry::operationCode(b.kind) && a.cardId == b.cardId
               && a.clientId == b.clientId && sameAmount(a.amount, b.amount) && sameAmount(a.interest, b.interest);
    };
    rule.couldBe = [](const JournalEntry& entry, const Json& record, bool narrow) {
        if (answer_values::tryText(record, "type") != JournalEntry::operationCode(entry.kind))
            return false;
        const std::optional<double> amount = answer_values::tryNumber(record, "amount");
        if (!amount || !sameAmount(*amount, entry.amount))
            return false;
        if (const std::optional<double> interest = answer_values::tryNumber(record, "interest"))
            if (!sameAmount(*interest, entry.interest))
                return false;
        // The card and the client where the record names them; else the card's code and the client's
        // name as shown.
        if (const std::optional<qint64> card = idUnder(record, "card_id")) {
            if (card != entry.cardId)
                return false;
        } else if (const std::optional<QString> code = answer_values::tryText(record, "card_code")) {
            if (!entry.cardCode.isEmpty() && *code != entry.cardCode)
                return false;
        }
        if (const std::optional<qint64> client = idUnder(record, "client_id")) {
            if (client != entry.clientId)
                return false;
        } else if (const std::optional<QString> name = answer_values::tryText(record, "client")) {
            if (!entry.clientName.isEmpty() && name->simplified() != entry.clientName.simplified())
                return false;
        }
        const std::optional<QDate> day = dayUnder(record, "date");
        if (!narrow)
            return !day || *day >= entry.day().addDays(-1);
        // The narrow count needs the day: a record of another day, or of no known day, is not counted.
        if (!day || *day != entry.day())
            return false;
        const std::optional<QString> operatorName = answer_values::tryText(record, "operator");
        return !operatorName || !knownManager(entry.manager) || *operatorName == entry.manager;
    };
    return settle(waiting, journal, recordsOf(operations), now, rule);
}

Findings directLoans(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                     const Json& loans, const QDateTime& now)
{
    Rule rule;
    // A loan's list names no creation day: every loan of the client with the same terms counts, and so
    // does every entry of the journal.
    rule.byDay = false;
    rule.sameFacts = [](const JournalEntry& a, const JournalEntry& b) {
        return a.kind == Kind::DirectLoan && b.kind == Kind::DirectLoan && a.clientId == b.clientId
               && sameAmount(a.amount, b.amount) && sameAmount(a.openingFee, b.openingFee)
               && a.interestMode == b.interestMode && a.interest == b.interest && a.contractDate == b.contractDate
               && a.dueDate == b.dueDate;
    };
    rule.couldBe = [](const JournalEntry& entry, const Json& loan, bool narrow) {
        if (const std::optional<qint64> client = idUnder(loan, "client_id"); client && client != entry.clientId)
            return false;
        const std::optional<double> principal = answer_values::tryNumber(loan, "principal");
        if (!principal || !sameAmount(*principal, entry.amount))
            return false;
        // The terms the list gives; the wide count takes a loan that lacks one of them.
        const std::optional<double> fee = answer_values::tryNumber(loan, "opening_fee");
        const std::optional<QString> mode = answer_values::tryText(loan, "interest_mode");
        const std::optional<QString> contract = answer_values::tryText(loan, "contract_date");
        const std::optional<QString> due = answer_values::tryText(loan, "due_date");
        if ((fee && !sameAmount(*fee, entry.openingFee)) || (mode && *mode != entry.interestMode)
            || (contract && *contract != entry.contractDate) || (due && *due != entry.dueDate))
            return false;
        return !narrow || (fee && mode && contract && due);
    };
    return settle(waiting, journal, recordsOf(loans), now, rule);
}

Findings repayments(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                    const Json& loans, const QDateTime& now)
{
    Findings findings;
    for (const JournalEntry& entry : waiting) {
        if (entry.kind != Kind::Repayment)
            continue;
        // The loan's own repayments, each an amount and a day.
        std::optional<Json> loan;
        for (const Json& record : recordsOf(loans))
            if (entry.loanId && idUnder(record, "id") == entry.loanId)
                loan = record;
        if (!loan)
            continue;
        Rule rule;
        rule.sameFacts = [](const JournalEntry& a, const JournalEntry& b) {
            return a.kind == Kind::Repayment && b.kind == Kind::Repayment && a.loanId == b.loanId
                   && sameAmount(a.amount, b.amount);
        };
        rule.couldBe = [](const JournalEntry& entry, const Json& repayment, bool narrow) {
            const std::optional<double> amount = answer_values::tryNumber(repayment, "amount");
            if (!amount || !sameAmount(*amount, entry.amount))
                return false;
            const std::optional<QDate> day = dayUnder(repayment, "date");
            if (!narrow)
                return !day || *day >= entry.day().addDays(-1);
            return day && *day == entry.day();
        };
        const Findings one =
            settle({entry}, journal, recordsOf(answer_values::listOrEmpty(*loan, "repayments")), now, rule);
        findings.verdicts.insert(one.verdicts.begin(), one.verdicts.end());
        findings.candidates.insert(one.candidates.begin(), one.candidates.end());
    }
    return findings;
}

Findings decisions(const std::vector<JournalEntry>& waiting, const Json& operations, const QDateTime& now)
{
    Findings findings;
    const std::vector<Json> records = recordsOf(operations);
    for (const JournalEntry& entry : waiting) {
        if (entry.state != State::ToCheck || (entry.kind != Kind::Approval && entry.kind != Kind::Rejection))
            continue;
        std::optional<QString> status;
        for (const Json& record : records)
            if (entry.operationId && idUnder(record, "id") == entry.operationId)
                status = answer_values::tryText(record, "status").value_or(QString());
        // An operation the list no longer shows, or shows without a status, tells nothing.
        if (!status || status->isEmpty()) {
            findings.candidates[entry.number] = 0;
            continue;
        }
        const QString mine = entry.kind == Kind::Approval ? QStringLiteral("VALIDEE") : QStringLiteral("REJETEE");
        if (*status == mine) {
            findings.verdicts[entry.number] = State::Verified;
        } else if (settledLongEnough(entry, now)) {
            // Still awaiting a decision, or decided the other way: this decision did not take.
            findings.verdicts[entry.number] = State::NotRecorded;
        } else {
            findings.candidates[entry.number] = 0;
        }
    }
    return findings;
}

}

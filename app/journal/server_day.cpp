/*
 * Sets the operations a server answer gives for one operator and day against the journal's card
 * entries for that day, and reports totals by heading plus the differences. Server records are
 * filtered and tallied first, then recorded entries each claim at most one of them. What stays
 * unclaimed is tried last against the entries still waiting, so a settled entry takes precedence
 * over an uncertain one.
 */
#include "server_day.h"

#include "values/answer_values.h"

#include <cmath>

namespace {

using Kind = JournalEntry::Kind;

std::size_t indexOf(DayClose::Heading heading)
{
    // The position found here indexes both the counts and the sums, so those arrays must keep the
    // order of `headings`.
    for (std::size_t k = 0; k < ServerDay::headings.size(); ++k)
        if (ServerDay::headings[k] == heading)
            return k;
    return 0;
}

bool isCardHeading(DayClose::Heading heading)
{
    return heading != DayClose::Heading::Repayments;
}

bool same(const ServerDay::Operation& operation, const JournalEntry& entry)
{
    const std::optional<DayClose::Heading> heading = DayClose::headingOf(entry.kind);
    // A card id missing on either side doesn't prevent a match; two differing ids do. Amounts of
    // 5000 and 5000.004 match, 5000 and 5000.01 don't.
    return heading && *heading == operation.heading && std::abs(operation.amount - entry.amount) < 0.005
           && (!entry.cardId || !operation.cardId || *entry.cardId == *operation.cardId);
}

}

// The server's records are selected by `operatorName`, the journal's by `manager`. A journal that
// cannot be read gives no entries, so every selected operation ends in `unknownToJournal`.
ServerDay ServerDay::compare(const Json& answer, const QString& operatorName, const QDate& day,
                             const MoneyJournal& journal, const QString& manager)
{
    using namespace answer_values;
    ServerDay result;
    const QString dayText = day.toString(Qt::ISODate);
    std::vector<Operation> operations;
    // The list itself, as the request core gives it, or the answer that holds it.
    const Json list = answer.is_array() ? answer : listOrEmpty(answer, "operations");
    for (const Json& record : list) {
        // The prefix test accepts both "2027-01-03" and "2027-01-03T08:02:13".
        if (!record.is_object() || plainOr(record, "operator").trimmed() != operatorName.trimmed()
            || !plainOr(record, "date").startsWith(dayText))
            continue;
        Operation operation;
        operation.id = tryId(record).value_or(0);
        const Kind kind = JournalEntry::cardKind(plainOr(record, "type"));
        operation.heading = *DayClose::headingOf(kind);
        operation.amount = tryNumber(record, "amount").value_or(0);
        if (const std::optional<double> card = tryNumber(record, "card_id"))
            operation.cardId = qint64(*card);
        operation.cardCode = plainOr(record, "card_code");
        operation.client = plainOr(record, "client");
        operation.date = plainOr(record, "date");
        const std::size_t at = indexOf(operation.heading);
        result.server.counts[at] += 1;
        result.server.sums[at] += operation.amount;
        operations.push_back(std::move(operation));
    }
    // Parallel to `operations`: with two recorded deposits of 5000 on one card and a single such
    // server record, the first entry takes it and the second goes to `notOnServer`.
    std::vector<bool> matched(operations.size(), false);
    std::vector<JournalEntry> waiting;
    for (const JournalEntry& entry : journal.entriesOn(day)) {
        const std::optional<DayClose::Heading> heading = DayClose::headingOf(entry.kind);
        // Direct loans are not in the list; their repayments neither.
        if (entry.manager != manager || !heading || !isCardHeading(*heading) || entry.kind == Kind::DirectLoan)
            continue;
        // Their outcome is unknown, so they stay out of the journal's totals and of `notOnServer`.
        if (entry.state == JournalEntry::State::ToCheck || entry.state == JournalEntry::State::Pending) {
            waiting.push_back(entry);
            continue;
        }
        if (!entry.isRecorded())
            continue;
        const std::size_t at = indexOf(*heading);
        result.journal.counts[at] += 1;
        result.journal.sums[at] += entry.amount;
        bool found = false;
        for (std::size_t k = 0; k < operations.size() && !found; ++k)
            if (!matched[k] && same(operations[k], entry))
                matched[k] = found = true;
        if (!found) {
            DayClose::Item item;
            item.entry = entry.number;
            item.kind = entry.kind;
            item.day = entry.day();
            item.amount = entry.amount;
            item.client = entry.clientName;
            item.reference = entry.cardCode;
            result.notOnServer.push_back(item);
        }
    }
    for (std::size_t k = 0; k < operations.size(); ++k) {
        if (matched[k])
            continue;
        qint64 candidate = 0;
        for (auto entry = waiting.begin(); entry != waiting.end() && !candidate; ++entry)
            if (same(operations[k], *entry)) {
                candidate = entry->number;
                // One waiting entry explains one operation: a second identical leftover becomes
                // unknown. Erasing invalidates the iterator, hence the number read beforehand and
                // the immediate break.
                waiting.erase(entry);
                break;
            }
        if (candidate)
            result.maybeWaiting.emplace_back(operations[k], candidate);
        else
            result.unknownToJournal.push_back(operations[k]);
    }
    return result;
}

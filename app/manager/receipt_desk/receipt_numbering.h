#pragma once

#include "journal/journal_entry.h"
#include "journal/money_journal.h"
#include "receipts/collection_receipt.h"
#include "receipts/receipt.h"

#include <QString>

#include <optional>

// The receipts' numbers and check values, kept in the journal of money writes: a receipt is made of a
// recorded entry only, numbered once in the series of this workstation and year, and made again as
// it was for a reprint.
namespace receipt_numbering {

// The company named on receipts: the build's setting.
QString companyName();
// This workstation's short name in the receipts' numbers: the build's setting, else the host's name
// (its first label, letters and digits, upper case, at most 12) or "POSTE". Kept in the journal the
// first time, so that a renamed computer keeps its series.
QString workstation(MoneyJournal& journal);
// "SV-<poste>-<year>" for today's year.
QString series(MoneyJournal& journal);

// Whether `entry` may have a receipt: a money write (not a decision) that the server holds.
bool mayHaveReceipt(const JournalEntry& entry);
// The subject under which the journal numbers an entry's receipt.
QString subjectOf(qint64 entry);

// The facts of an entry's receipt, from the journal alone: the operation, the amount, the card or
// the loan, the client, the server's time when its answer carried one (else the workstation's), the
// status the server gave, the manager named `managerName`.
Receipt factsOf(const JournalEntry& entry, const QString& managerName);

// The receipt of `entry`, numbered: the first time with `facts` (what the page that recorded it
// knows, over the journal's), then as it was first made. None for an entry that may not have one.
// Throws JournalUnavailable.
std::optional<Receipt> numbered(MoneyJournal& journal, const JournalEntry& entry, const Receipt& facts);

// The subject of a collector's round's receipt: its sendings (journal entries) and what each came to,
// so that the same round as it stands is numbered once, and a round changed since (a line settled or
// sent again) is a new statement with its own number. Empty when no line was sent.
QString roundSubject(const std::vector<std::pair<qint64, CollectionReceipt::Line::Outcome>>& sends);
// The round's receipt, numbered under `subject`: the first time with `facts`, then as it was made.
// Throws JournalUnavailable.
std::optional<CollectionReceipt> numberedRound(MoneyJournal& journal, const QString& subject,
                                               const CollectionReceipt& facts);

}

#pragma once

#include "journal/journal_entry.h"
#include "tontine_api/json.h"

#include <QDateTime>

#include <map>
#include <vector>

// How a read of the server settles the entries "À vérifier", by counting, never by testing whether one
// record exists: two real deposits of the same amount on the same card on one day are common.
//   - Verified: the server holds exactly as many records that could be these entries, beyond those the
//     journal already knows to be recorded, as there are entries waiting for the same facts.
//   - Not recorded: at least a minute has passed since the write last went out (its first sending, or
//     its last sending again under its key), its connection has ended, and the server holds no such
//     record beyond those the journal accounts for, over a wider window than the first rule's (the day
//     before included, any operator), so that a clock or a name that differs only ever keeps the entry
//     waiting.
//   - Otherwise the entry waits, and the manager sees how many records could be it.
// Facts waiting beside a write still under way ("En cours") are not settled: that write may be among
// the server's records.
namespace read_back_rule {

struct Findings {
    // Entries settled, and the state each moves to.
    std::map<qint64, JournalEntry::State> verdicts;
    // For each entry that waits: how many of the server's records could be it.
    std::map<qint64, int> candidates;
};

// The card operations and round lines among `waiting`, against the manager's operation list.
// `journal` holds the journal's entries from the day before the oldest waiting one on.
Findings cardWrites(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                    const Json& operations, const QDateTime& now);
// The direct loans opened among `waiting`, against one client's direct loans; `journal` holds every
// entry of the journal.
Findings directLoans(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                     const Json& loans, const QDateTime& now);
// The repayments among `waiting`, against the direct loans of their loans' client.
Findings repayments(const std::vector<JournalEntry>& waiting, const std::vector<JournalEntry>& journal,
                    const Json& loans, const QDateTime& now);
// The decisions among `waiting`, against the operation list: the decided operation's status.
Findings decisions(const std::vector<JournalEntry>& waiting, const Json& operations, const QDateTime& now);

// Whether an entry may be called "Non enregistrée" at `now` as far as time and its connection go.
bool settledLongEnough(const JournalEntry& entry, const QDateTime& now);

}

/*
 * Tallies journal entries by kind and outcome, one entry at a time or by groups already summed,
 * into lines created as kinds first appear.
 */
#include "day_figures.h"

#include <algorithm>

DayFigures DayFigures::of(const std::vector<JournalEntry>& entries)
{
    DayFigures figures;
    for (const JournalEntry& entry : entries)
        figures.add(entry.kind, entry.state, 1, entry.amount);
    return figures;
}

void DayFigures::add(JournalEntry::Kind kind, JournalEntry::State state, int count, double sum)
{
    using State = JournalEntry::State;
    // The lines stay in the kinds' order.
    auto line = std::lower_bound(lines.begin(), lines.end(), kind,
                                 [](const Line& held, JournalEntry::Kind wanted) { return held.kind < wanted; });
    // The search gives either the kind's line or the place that keeps the order. Inserting can
    // move the lines, so the returned iterator replaces the old one.
    if (line == lines.end() || line->kind != kind) {
        line = lines.insert(line, Line{});
        line->kind = kind;
    }
    // Counts every state, refused and unsent included.
    entries += count;
    switch (state) {
    case State::Recorded:
    case State::Verified:
        line->recorded += count;
        // Only these two states add to the sum.
        line->recordedSum += sum;
        break;
    case State::Refused: line->refused += count; break;
    case State::ToCheck:
        line->waiting += count;
        waiting += count;
        break;
    case State::NotRecorded: line->notRecorded += count; break;
    case State::NotSent: line->notSent += count; break;
    case State::Pending: line->pending += count; break;
    }
}

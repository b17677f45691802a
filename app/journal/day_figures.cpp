#include "day_figures.h"

#include <array>

DayFigures DayFigures::of(const std::vector<JournalEntry>& entries)
{
    using State = JournalEntry::State;
    constexpr int kinds = int(JournalEntry::Kind::Rejection) + 1;
    std::array<Line, kinds> byKind{};
    std::array<bool, kinds> seen{};
    DayFigures figures;
    for (const JournalEntry& entry : entries) {
        Line& line = byKind[size_t(entry.kind)];
        seen[size_t(entry.kind)] = true;
        ++figures.entries;
        switch (entry.state) {
        case State::Recorded:
        case State::Verified:
            ++line.recorded;
            line.recordedSum += entry.amount;
            break;
        case State::Refused: ++line.refused; break;
        case State::ToCheck:
            ++line.waiting;
            ++figures.waiting;
            break;
        case State::NotRecorded: ++line.notRecorded; break;
        case State::NotSent: ++line.notSent; break;
        case State::Pending: ++line.pending; break;
        }
    }
    for (int kind = 0; kind < kinds; ++kind) {
        if (!seen[size_t(kind)])
            continue;
        byKind[size_t(kind)].kind = JournalEntry::Kind(kind);
        figures.lines.push_back(byKind[size_t(kind)]);
    }
    return figures;
}

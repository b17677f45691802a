#pragma once

#include "journal/journal_entry.h"

#include <vector>

// A day's figures from its journal entries: for each kind of write, how many were recorded and their
// sum (checked ones included), and how many ended each other way.
struct DayFigures {
    struct Line {
        JournalEntry::Kind kind = JournalEntry::Kind::Deposit;
        int recorded = 0;
        double recordedSum = 0;
        int refused = 0;
        int waiting = 0;
        int notRecorded = 0;
        int notSent = 0;
        int pending = 0;
    };
    // One line per kind the day holds, in the kinds' order.
    std::vector<Line> lines;
    int entries = 0;
    int waiting = 0;

    static DayFigures of(const std::vector<JournalEntry>& entries);
    // Counts `count` entries of `kind` in `state`, whose amounts make `sum`.
    void add(JournalEntry::Kind kind, JournalEntry::State state, int count, double sum);
};

#pragma once

#include <QString>

#include <vector>

// A note or a coin of the currency the cash is counted in.
struct Denomination {
    int value = 0;
    bool coin = false;
    // "Billet de 10 000", "Pièce de 500".
    QString label() const;
    bool operator==(const Denomination&) const = default;
};

namespace cash_denominations {

// The franc CFA's notes and coins, the largest first: notes of 10 000, 5 000, 2 000, 1 000 and 500,
// coins of 500, 250, 200, 100, 50, 25, 10 and 5. The one list the count is made of, unless the
// workstation's setting names another.
const std::vector<Denomination>& francCfa();
// The workstation's setting: "B10000,B5000,…,P5" (B a note, P a coin), the largest first. An empty
// or unreadable setting gives the franc CFA's list.
std::vector<Denomination> fromSetting(const QString& setting);
QString settingOf(const std::vector<Denomination>& denominations);
// The key of that setting in the journal's file.
inline const QString settingKey = QStringLiteral("billetage");

}

// The count of notes and coins (billetage): how many of each denomination, and what they make.
struct CashCount {
    explicit CashCount(std::vector<Denomination> denominations = cash_denominations::francCfa());

    std::vector<Denomination> denominations;
    // One per denomination, in the same order.
    std::vector<int> quantities;

    void set(std::size_t index, int quantity);
    double total() const;
};

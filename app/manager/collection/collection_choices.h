#pragma once

#include "manager/collection/collection_line.h"
#include "tontine_api/json.h"

#include <QString>

#include <vector>

// What a collector's round covers: the cards of one group, or, among the cards without a group,
// those of one periodicity of contribution.
struct CollectionChoice {
    enum class Kind { Group, Periodicity };
    Kind kind = Kind::Group;
    // The group's name, or the periodicity in French words (its code as sent when unknown).
    QString title;
    // Indexes in the company's card list, in its order.
    std::vector<size_t> cards;

    // "Groupe : …" or "Périodicité : …", for the sheet and its receipt.
    QString sheetName() const;
};

namespace collection_choices {

// The groups first, then the periodicities of the cards without a group, each by name. A card's group
// is its "group_id" (named by its "group"), else its "group" text; a card with neither has none.
std::vector<CollectionChoice> from(const Json& cards);

// One line per card of the choice, its holder found among `clients` by the card's "client_id" (the
// card's own "client" name when the holder is not in the list); the amount starts as the "mise".
std::vector<CollectionLine> lines(const Json& cards, const Json& clients, const CollectionChoice& choice);

// A periodicity code of the server in French words ("JOURNALIERE" is "Journalière"); an unknown code
// as it was sent.
QString periodicityLabel(const QString& code);

// The expected amount as the amount field shows it: plain digits, a point for a fraction.
QString amountFieldText(double amount);

}

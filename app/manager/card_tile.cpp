/*
 * Turns a JSON card record into the texts of a tile, in a client layout and a company layout. Both
 * take their first two facts from the same helpers; the third is the card count, to which the
 * client layout may add the configured count.
 */
#include "card_tile.h"

#include "record_values.h"
#include "ui/text_format.h"

#include <nlohmann/json.hpp>

namespace {

const QString separator = QStringLiteral(" · ");

// The empty fallback lets callers test isEmpty to leave out an optional part.
QString valueText(const Json& card, const char* key)
{
    return text_format::textOr(card, key, QString());
}

CardTile::Fact miseFact(const Json& card)
{
    return {QStringLiteral("savings"), QStringLiteral("Mise"), record_values::amountOr(card, "mise")};
}

CardTile::Fact positionFact(const Json& card)
{
    return {QStringLiteral("place"), QStringLiteral("Position"), text_format::textOr(card, "position", QStringLiteral("0"))};
}

}

CardTile CardTile::ofClientCard(const Json& card)
{
    CardTile tile;
    tile.avatar = true;
    tile.title = text_format::textOr(card, "name", QStringLiteral("Carte"));
    const QString group = valueText(card, "group");
    if (!group.isEmpty())
        tile.title += QStringLiteral(" · Groupe : ") + group;
    tile.subtitle = QStringLiteral("Code : ") + text_format::textOr(card, "code", QStringLiteral("Non attribué"));
    tile.amount = record_values::amountOr(card, "balance");

    QString count = text_format::textOr(card, "card_count", QStringLiteral("0"));
    // The const operator[] needs a key that exists, so contains is asked first. Otherwise the
    // value stays null and fails the number test below.
    const Json configured = card.is_object() && card.contains("configured_card_count") ? card["configured_card_count"] : Json();
    // A count of "3" with a configured 5 reads "3 / 5"; a configured zero, negative or non-number
    // leaves "3".
    if (configured.is_number() && configured.get<double>() > 0)
        count += QStringLiteral(" / ") + text_format::plainText(configured);
    tile.facts = {miseFact(card), positionFact(card), Fact{QStringLiteral("style"), QStringLiteral("Cartes"), count}};

    const QString accountType = valueText(card, "account_type");
    const QString periodicity = valueText(card, "periodicite_mise");
    // The joined text is empty only when both parts are, so one test covers the two.
    if (!(accountType + periodicity).isEmpty()) {
        tile.footer = QStringLiteral("Compte : ") + accountType;
        if (!periodicity.isEmpty())
            tile.footer += QStringLiteral(" · Périodicité : ") + periodicity;
    }
    return tile;
}

CardTile CardTile::ofCompanyCard(const Json& card)
{
    // Avatar, amount and footer are not assigned in this layout: the balance goes into the
    // subtitle instead.
    CardTile tile;
    tile.title = text_format::textOr(card, "code", QStringLiteral("Carnet")) + separator
        + text_format::textOr(card, "client", QStringLiteral("Client"));
    tile.subtitle = QStringLiteral("Solde : ") + record_values::amountOr(card, "balance");
    tile.facts = {miseFact(card), positionFact(card),
                  Fact{QStringLiteral("style"), QStringLiteral("Cartes"),
                       text_format::textOr(card, "card_count", QStringLiteral("0"))}};
    return tile;
}

/*
 * Builds the texts of a tile from a card record, with one function for each of two layouts.
 * Whether a client card has a footer is decided in a function of its own, which ofClientCard also
 * calls, so a height reserved from that answer agrees with the tile built later. Fallback texts
 * are chosen here, at each place where a text is read.
 */
#include "card_tile.h"

#include "values/answer_values.h"
#include "values/text_format.h"

namespace {

const QString separator = QStringLiteral(" · ");

// Absent and empty texts become the same empty string, so callers need a single isEmpty test.
QString valueText(const Json& card, const char* key)
{
    return answer_values::tryText(card, key).value_or(QString());
}

CardTile::Fact miseFact(const Json& card)
{
    return {QStringLiteral("savings"), QStringLiteral("Mise"), answer_values::amountOrZero(card, "mise")};
}

// The "0" replaces a missing value only; an empty text that tryText did return would be kept.
CardTile::Fact positionFact(const Json& card)
{
    return {QStringLiteral("place"), QStringLiteral("Position"),
            answer_values::tryText(card, "position").value_or(QStringLiteral("0"))};
}

}

CardTile CardTile::ofClientCard(const Json& card)
{
    CardTile tile;
    tile.avatar = true;
    tile.title = answer_values::tryText(card, "name").value_or(QStringLiteral("Carte"));
    const QString group = valueText(card, "group");
    if (!group.isEmpty())
        tile.title += QStringLiteral(" · Groupe : ") + group;
    tile.subtitle =
        QStringLiteral("Code : ") + answer_values::tryText(card, "code").value_or(QStringLiteral("Non attribué"));
    tile.amount = answer_values::amountOrZero(card, "balance");

    QString count = answer_values::tryText(card, "card_count").value_or(QStringLiteral("0"));
    // Looking up an absent key on a const record is not allowed, hence the contains test. The null
    // used instead is not a number, so no configured count is added.
    const Json configured =
        card.is_object() && card.contains("configured_card_count") ? card["configured_card_count"] : Json();
    if (configured.is_number() && configured.get<double>() > 0)
        count += QStringLiteral(" / ") + text_format::plainText(configured);
    tile.facts = {miseFact(card), positionFact(card), Fact{QStringLiteral("style"), QStringLiteral("Cartes"), count}};

    // Use the shared test here rather than a second condition: if the two drifted apart, a footer
    // could appear in a tile whose height left no room for it.
    if (clientCardHasFooter(card)) {
        const QString accountType = valueText(card, "account_type");
        const QString periodicity = valueText(card, "periodicite_mise");
        tile.footer = QStringLiteral("Compte : ") + accountType;
        if (!periodicity.isEmpty())
            tile.footer += QStringLiteral(" · Périodicité : ") + periodicity;
    }
    return tile;
}

bool CardTile::clientCardHasFooter(const Json& card)
{
    // Either text is enough, so a card with just a periodicity still has a footer.
    return !valueText(card, "account_type").isEmpty() || !valueText(card, "periodicite_mise").isEmpty();
}

CardTile CardTile::ofCompanyCard(const Json& card)
{
    // The avatar stays off and the amount and footer stay empty, so the balance is shown in the
    // subtitle.
    CardTile tile;
    tile.title = answer_values::tryText(card, "code").value_or(QStringLiteral("Carnet")) + separator
                 + answer_values::tryText(card, "client").value_or(QStringLiteral("Client"));
    tile.subtitle = QStringLiteral("Solde : ") + answer_values::amountOrZero(card, "balance");
    tile.facts = {miseFact(card), positionFact(card),
                  Fact{QStringLiteral("style"), QStringLiteral("Cartes"),
                       answer_values::tryText(card, "card_count").value_or(QStringLiteral("0"))}};
    return tile;
}

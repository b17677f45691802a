#include "collection_choices.h"

#include "values/answer_values.h"
#include "values/display_name.h"
#include "values/text_format.h"

#include <QCollator>

#include <cmath>
#include <map>
#include <unordered_map>

QString CollectionChoice::sheetName() const
{
    return (kind == Kind::Group ? QStringLiteral("Groupe : ") : QStringLiteral("Périodicité : ")) + title;
}

namespace collection_choices {

namespace {

std::optional<qint64> integerAt(const Json& record, const char* key)
{
    const Json& value = answer_values::at(record, key);
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float() && std::isfinite(value.get<double>())
        && std::trunc(value.get<double>()) == value.get<double>() && std::abs(value.get<double>()) < 9e15)
        return qint64(value.get<double>());
    return std::nullopt;
}

QString textAt(const Json& record, const char* key)
{
    return answer_values::tryText(record, key).value_or(QString()).trimmed();
}

}

QString periodicityLabel(const QString& code)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"JOURNALIERE", "Journalière"},     {"HEBDOMADAIRE", "Hebdomadaire"}, {"BIMENSUELLE", "Bimensuelle"},
        {"QUINZAINE", "Quinzaine"},         {"MENSUELLE", "Mensuelle"},       {"BIMESTRIELLE", "Bimestrielle"},
        {"TRIMESTRIELLE", "Trimestrielle"}, {"SEMESTRIELLE", "Semestrielle"}, {"ANNUELLE", "Annuelle"}};
    for (const auto& [known, label] : labels)
        if (code == QLatin1String(known))
            return QString::fromUtf8(label);
    return code;
}

std::vector<CollectionChoice> from(const Json& cards)
{
    // Keyed so that each group or periodicity gathers its cards in the list's order.
    std::map<std::pair<qint64, QString>, CollectionChoice> groups;
    std::map<QString, CollectionChoice> periodicities;
    if (!cards.is_array())
        return {};
    size_t index = 0;
    for (const Json card : cards) {
        ++index;
        if (!card.is_object())
            continue;
        const std::optional<qint64> groupId = integerAt(card, "group_id");
        const QString groupName = textAt(card, "group");
        if (groupId || !groupName.isEmpty()) {
            // Without an id, the name is the group.
            CollectionChoice& choice = groups[{groupId.value_or(-1), groupId ? QString() : groupName}];
            choice.kind = CollectionChoice::Kind::Group;
            if (choice.title.isEmpty())
                choice.title = groupName.isEmpty() ? QStringLiteral("Groupe n° %1").arg(*groupId) : groupName;
            choice.cards.push_back(index - 1);
            continue;
        }
        const QString periodicity = textAt(card, "periodicite_mise");
        CollectionChoice& choice = periodicities[periodicity];
        choice.kind = CollectionChoice::Kind::Periodicity;
        choice.title = periodicity.isEmpty() ? QStringLiteral("Sans périodicité") : periodicityLabel(periodicity);
        choice.cards.push_back(index - 1);
    }
    QCollator byName{QLocale(QLocale::French)};
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sorted = [&byName](auto& keyed) {
        std::vector<CollectionChoice> result;
        for (auto& [key, choice] : keyed)
            result.push_back(std::move(choice));
        std::stable_sort(result.begin(), result.end(), [&byName](const CollectionChoice& a, const CollectionChoice& b) {
            return byName.compare(a.title, b.title) < 0;
        });
        return result;
    };
    std::vector<CollectionChoice> result = sorted(groups);
    for (CollectionChoice& choice : sorted(periodicities))
        result.push_back(std::move(choice));
    return result;
}

std::vector<CollectionLine> lines(const Json& cards, const Json& clients, const CollectionChoice& choice)
{
    const std::vector<Json> clientList = clients.elements();
    const std::vector<Json> cardList = cards.elements();
    std::unordered_map<qint64, size_t> holders;
    for (size_t index = 0; index < clientList.size(); ++index)
        if (const auto id = integerAt(clientList[index], "id"))
            holders.emplace(*id, index);
    std::vector<CollectionLine> result;
    result.reserve(choice.cards.size());
    for (const size_t index : choice.cards) {
        if (index >= cardList.size())
            continue;
        const Json& card = cardList[index];
        CollectionLine line;
        line.cardId = answer_values::tryId(card);
        line.clientId = integerAt(card, "client_id");
        const auto holder = line.clientId ? holders.find(*line.clientId) : holders.end();
        if (holder != holders.end()) {
            const Json& client = clientList[holder->second];
            line.holderName = display_name::forClient(client);
            line.holderCode = textAt(client, "code");
        }
        if (line.holderName.isEmpty())
            line.holderName = textAt(card, "client");
        if (line.holderName.isEmpty())
            line.holderName = QStringLiteral("Titulaire inconnu");
        line.cardCode = textAt(card, "code");
        line.cardName = textAt(card, "name");
        const std::optional<double> mise = answer_values::tryNumber(card, "mise");
        line.expected = mise && std::isfinite(*mise) ? *mise : 0;
        line.amountText = amountFieldText(line.expected);
        result.push_back(std::move(line));
    }
    return result;
}

QString amountFieldText(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    if (std::trunc(amount) == amount)
        return text_format::wholeNumber(amount);
    return text_format::realText(amount);
}

}

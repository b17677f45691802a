#pragma once

#include "tontine_api/json.h"

#include <QString>

#include <array>

// What one card tile shows, as texts ready to draw. Built from a card record of the server.
struct CardTile {
    struct Fact {
        QString icon;
        QString label;
        QString value;
    };

    QString title;
    QString subtitle;
    // At the right of the header; empty for none.
    QString amount;
    std::array<Fact, 3> facts;
    // The muted line under the facts; empty for none.
    QString footer;
    // A circular card avatar before the title.
    bool avatar = false;

    // A card of the client cards page: name (and group), code line, balance, facts with the
    // configured count, account line.
    static CardTile ofClientCard(const Json& card);
    // Whether ofClientCard gives this card a footer line, without making the rest of its tile.
    static bool clientCardHasFooter(const Json& card);
    // A card of the manager's profile: "code · client", the balance line, facts.
    static CardTile ofCompanyCard(const Json& card);
};

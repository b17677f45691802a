#pragma once

#include "ui/tab_page.h"

class AsyncView;
class CardTileList;
class TontineApi;

// The manager's "Profil" tab: who is signed in, three counts of the company and every card of the
// company ("Carnets de l’entreprise"). Read-only. The card tiles are rows of a list painted on
// demand, so a company of 10,000 cards costs what is on screen.
class ProfilePage : public TabPage {
    Q_OBJECT
public:
    ProfilePage(TontineApi& api, QString displayName, QWidget* parent = nullptr);

    // Asks again for both answers; what is on screen stays until the new outcome.
    void redraw() override;

    AsyncView* view() const { return body; }
    CardTileList* tileList() const;

    const QString displayName;

private:
    void load();

    TontineApi& api;
    AsyncView* body;
};

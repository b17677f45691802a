#pragma once

#include "tontine_api/json.h"
#include "ui/tab_page.h"

class AsyncView;
class TontineApi;

// The "Tableau de bord" tab: four counts of the manager's company. It asks for them each time it is
// shown and each time its tab is chosen again; the counts on screen stay until the new answer.
class AdminDashboardPage : public TabPage {
    Q_OBJECT
public:
    explicit AdminDashboardPage(TontineApi& api, QWidget* parent = nullptr);

    void redraw() override;
    AsyncView* view() const { return asyncView; }

    // The count shown for a key of the answer: its value as text, 0 when absent or null.
    static QString countText(const Json& answer, const char* key);

private:
    void reload() override;
    static QWidget* buildContent(const Json& answer);

    TontineApi& api;
    AsyncView* asyncView;
};

#pragma once

#include "tontine_api/json.h"
#include "ui/tab_page.h"

class AsyncView;
class TontineApi;

// The client's first tab: a greeting and the summary of their savings.
class DashboardPage : public TabPage {
    Q_OBJECT
public:
    DashboardPage(TontineApi& api, QString displayName, QWidget* parent = nullptr);

    // Asks again; what is on screen stays until the new answer.
    void redraw() override;

    AsyncView* view() const { return asyncView; }

private:
    QWidget* buildContent(const Json& dashboard) const;

    TontineApi& api;
    const QString displayName;
    AsyncView* asyncView;
};

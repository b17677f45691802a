#pragma once

#include "tontine_api/json.h"
#include "ui/tab_page.h"

class AsyncView;
class QWidget;
class TontineApi;

// The client's fourth tab: their name, their savings cards and their direct loans with repayments.
class ClientProfilePage : public TabPage {
    Q_OBJECT
public:
    ClientProfilePage(TontineApi& api, QString displayName, QWidget* parent = nullptr);

    void redraw() override;

    AsyncView* view() const { return asyncView; }

private:
    QWidget* buildContent(const Json& dashboard, const Json& loans) const;
    static QWidget* cardPanel(const Json& card);
    static QWidget* loanPanel(const Json& loan);

    TontineApi& api;
    const QString displayName;
    AsyncView* asyncView;
};

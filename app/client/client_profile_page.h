#pragma once

#include "tontine_api/json.h"
#include "ui/tab_page.h"

#include <functional>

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
    // Read the texts at once (a failure is the caller's), and build the panel when called.
    static std::function<QWidget*()> cardPanel(const Json& card);
    static std::function<QWidget*()> loanPanel(const Json& loan);

    TontineApi& api;
    const QString displayName;
    AsyncView* asyncView;
};

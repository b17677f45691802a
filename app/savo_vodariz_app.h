#pragma once

#include "shell/role_tabs.h"

#include <QWidget>

#include <memory>

class Navigator;
class TontineApi;

// The application root: theme, locale, the one TontineApi of the run, and the navigation history
// whose first screen is the login screen. Nothing here touches the network or storage.
class SavoVodarizApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("SAVO-VODARIZ");

    explicit SavoVodarizApp(QWidget* parent = nullptr);
    ~SavoVodarizApp() override;

    TontineApi& api() const { return *tontineApi; }
    Navigator& navigator() const { return *history; }

private:
    std::unique_ptr<TontineApi> tontineApi;
    const RoleTabTables tabs;
    Navigator* history;
};

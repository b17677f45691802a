#include "savo_vodariz_app.h"

#include "app_tabs.h"
#include "platform/components.h"
#include "platform/url_launcher.h"
#include "shell/login_page.h"
#include "shell/proxy_credentials_dialog.h"
#include "tontine_api/network_client.h"
#include "tontine_api/tontine_api.h"
#include "ui/navigator.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QVBoxLayout>

namespace {

// A saved receipt opens as any address does, through the engine's launcher.
bool openWithTheLauncher(const QUrl& file)
{
    try {
        return components::urlLauncher().launch(file);
    } catch (const UrlLauncherFailure&) {
        return false;
    }
}

}

SavoVodarizApp::SavoVodarizApp(QWidget* parent) : QWidget(parent), tabs(app_tabs::tables(&openWithTheLauncher))
{
    setWindowTitle(title);
    // The program's texts are French literals, and the toolkit's come from its French translation
    // (installed at start); numbers and dates the toolkit formats by itself follow English (United
    // States).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    auto client = std::make_unique<NetworkClient>();
    client->setProxyCredentialsAsk(
        [this](const QString& proxyHost) { return ProxyCredentialsDialog::ask(this, proxyHost); });
    tontineApi = std::make_unique<TontineApi>(QStringLiteral(SAVO_VODARIZ_BASE_URL), std::move(client),
                                              []() -> KeyValueStore& { return components::keyValueStore(); });

    history = new Navigator(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(history);
    history->push(new LoginPage(*tontineApi, tabs));
}

SavoVodarizApp::~SavoVodarizApp()
{
    // Screens go before the client they borrow.
    delete history;
}

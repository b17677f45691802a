#include "components.h"

#include "platform/url_launcher.h"
#include "sv_app_module.h"
#include "tontine_api/failures.h"
#include "tontine_api/key_value_store.h"
#include "url_launcher_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace components {

namespace {

std::unique_ptr<KeyValueStore> store;
std::string storeProblem = "the key/value store was not registered";
std::unique_ptr<UrlLauncher> launcher;

// Asks the native plug-in, through the engine, to open the address.
class EngineUrlLauncher : public UrlLauncher {
public:
    explicit EngineUrlLauncher(const SvAppEngine& engine) : engine(engine) {}

    bool launch(const QUrl& url) override
    {
        const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
        const int answer = engine.send_plugin_message(engine.engine, URL_LAUNCHER_PLUGIN_NAME,
                                                      URL_LAUNCHER_METHOD_LAUNCH, address.constData());
        if (answer < 0)
            throw UrlLauncherFailure("the URL-launcher plug-in is not available");
        return answer == 1;
    }

private:
    SvAppEngine engine;
};

}

void registerPathLookup()
{
    // The per-user folder is named after the program: ~/.local/share/savo_vodariz on Linux,
    // %LOCALAPPDATA%\savo_vodariz on Windows.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("savo_vodariz"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        throw std::runtime_error("no per-user application-data folder");
}

void registerKeyValueStore()
{
    try {
        store = std::make_unique<SqliteKeyValueStore>(SqliteKeyValueStore::defaultFilePath());
        // This library's statics are destroyed at exit, after the toolkit's SQL module: the store
        // closes its database before, when the application object goes.
        qAddPostRoutine([] { store.reset(); });
    } catch (const std::exception& error) {
        storeProblem = error.what();
        throw;
    }
}

void registerUrlLauncher(const SvAppEngine& engine)
{
    if (!engine.send_plugin_message)
        throw std::runtime_error("the engine offers no plug-in channel");
    launcher = std::make_unique<EngineUrlLauncher>(engine);
}

KeyValueStore& keyValueStore()
{
    if (!store)
        throw StoreFailure(storeProblem);
    return *store;
}

UrlLauncher& urlLauncher()
{
    if (!launcher)
        throw UrlLauncherFailure("the URL launcher was not registered");
    return *launcher;
}

void setKeyValueStore(std::unique_ptr<KeyValueStore> replacement)
{
    store = std::move(replacement);
}

void setUrlLauncher(std::unique_ptr<UrlLauncher> replacement)
{
    launcher = std::move(replacement);
}

}

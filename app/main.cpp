// The app module's two entry points, called by the engine: the registration routine, then main.
#include "platform/components.h"
#include "savo_vodariz_app.h"
#include "sv_app_module.h"
#include "tontine_api/network_client.h"
#include "ui/assets.h"
#include "ui/theme.h"
#include "ui/toolkit_translation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace savo_vodariz {

namespace {

// A component that fails to register is reported and the next one is tried.
void guarded(const char* name, const std::function<void()>& registration)
{
    try {
        registration();
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "`%s` threw an error: %s. The app may not function as expected until you remove this plugin "
                     "from CMakeLists.txt\n",
                     name, error.what());
    } catch (...) {
        std::fprintf(stderr,
                     "`%s` threw an error: unknown error. The app may not function as expected until you remove "
                     "this plugin from CMakeLists.txt\n",
                     name);
    }
}

}

// `register` is a keyword in C++: the registration routine is register_.
void register_(const SvAppEngine& engine)
{
    guarded("path_lookup", [] { components::registerPathLookup(); });
    guarded("key_value_store", [] { components::registerKeyValueStore(); });
    guarded("url_launcher", [&engine] { components::registerUrlLauncher(engine); });
}

void main(const SvAppEngine& engine)
{
    // Before anything reaches the network: the toolkit's warnings that print a proxy's user name stay
    // off the output.
    NetworkClient::keepCredentialsOffTheOutput();
    auto* view = static_cast<QWidget*>(engine.root_view);
    assets::setFolder(QString::fromUtf8(engine.assets_path ? engine.assets_path : "data/assets"));
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::apply(*application, assets::folder());
    // The toolkit's own texts (a text field's menu, its dialogs' buttons) in French, from the copy
    // shipped beside the assets when there is one.
    toolkit_translation::install(QFileInfo(assets::folder()).dir().filePath(QStringLiteral("translations")));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SavoVodarizApp(view));
}

}

extern "C" SV_APP_EXPORT void sv_app_register(const SvAppEngine* engine)
{
    savo_vodariz::register_(*engine);
}

// The arguments are not read: the program has no options.
extern "C" SV_APP_EXPORT void sv_app_main(const SvAppEngine* engine, int, const char**)
{
    savo_vodariz::main(*engine);
}

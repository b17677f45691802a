#include "url_launcher_plugin.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstring>

namespace {

// "launch": opens the address in the system's default browser; 1 when the system took it, 0 when not.
int handleMessage(const char* method, const char* argument, void*)
{
    if (std::strcmp(method, URL_LAUNCHER_METHOD_LAUNCH) != 0)
        return -1;
    const QUrl url(QString::fromUtf8(argument), QUrl::StrictMode);
    if (!url.isValid())
        return 0;
    return QDesktopServices::openUrl(url) ? 1 : 0;
}

}

extern "C" void UrlLauncherPluginRegisterWithRegistrar(SvPluginRegistrarRef registrar)
{
    SvPluginRegistrarSetMessageHandler(registrar, &handleMessage, nullptr);
}

/* The URL-launcher plug-in: opens an address in the system's default browser on the app's request. */
#ifndef URL_LAUNCHER_PLUGIN_H
#define URL_LAUNCHER_PLUGIN_H

#include "sv_engine.h"

#if defined(_WIN32)
#if defined(URL_LAUNCHER_PLUGIN_BUILD)
#define URL_LAUNCHER_EXPORT __declspec(dllexport)
#else
#define URL_LAUNCHER_EXPORT __declspec(dllimport)
#endif
#else
#define URL_LAUNCHER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The name under which the plug-in registers and the app addresses it. */
#define URL_LAUNCHER_PLUGIN_NAME "url_launcher"
/* The one method: argument is the address in UTF-8; answer 1 when the browser was asked to open it. */
#define URL_LAUNCHER_METHOD_LAUNCH "launch"

URL_LAUNCHER_EXPORT void UrlLauncherPluginRegisterWithRegistrar(SvPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif

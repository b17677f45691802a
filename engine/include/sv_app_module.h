/* What the engine and the app module say to each other.
 *
 * The app module is a shared library that exports the two symbols below. The engine calls
 * sv_app_register first (binding the app's platform components), then sv_app_main, both on the UI
 * thread, with the engine's services. */
#ifndef SV_APP_MODULE_H
#define SV_APP_MODULE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SvAppEngine {
    size_t struct_size;      /* sizeof(SvAppEngine) */
    void* engine;            /* handed back to the functions below */
    void* root_view;         /* the engine's view (a QWidget) that the app fills */
    const char* assets_path; /* the app's asset folder, UTF-8 */
    /* One message to a native plug-in: its answer (1 yes, 0 no), or negative when no plug-in of that
     * name is registered or it failed. */
    int (*send_plugin_message)(void* engine, const char* plugin_name, const char* method, const char* argument);
} SvAppEngine;

/* How the app module exports the two symbols. */
#if defined(_WIN32)
#define SV_APP_EXPORT __declspec(dllexport)
#else
#define SV_APP_EXPORT __attribute__((visibility("default")))
#endif

#define SV_APP_REGISTER_SYMBOL "sv_app_register"
#define SV_APP_MAIN_SYMBOL "sv_app_main"

typedef void (*SvAppRegisterFunction)(const SvAppEngine* engine);
typedef void (*SvAppMainFunction)(const SvAppEngine* engine, int argc, const char** argv);

#ifdef __cplusplus
}
#endif

#endif

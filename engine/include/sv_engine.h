/* SAVO-VODARIZ UI engine: the plain C interface that the hosts bind.
 *
 * The engine starts the UI toolkit, loads the app module named in the engine project, runs the
 * module's registration routine and then its entry point, and draws into a view that the host
 * adopts as the content of its top-level window. Everything here is called on the host's main
 * thread. */
#ifndef SV_ENGINE_H
#define SV_ENGINE_H

#include <stdbool.h>
#include <stdint.h>
#include <stddef.h>

#ifdef _WIN32
#include <windows.h>
#endif

#if defined(_WIN32)
#if defined(SV_ENGINE_BUILD)
#define SV_ENGINE_EXPORT __declspec(dllexport)
#else
#define SV_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define SV_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are UTF-16 on Windows and UTF-8 elsewhere, as each system names its files. */
#ifdef _WIN32
typedef wchar_t SvPathChar;
typedef HWND SvNativeWindow;
#else
typedef char SvPathChar;
typedef uintptr_t SvNativeWindow;
#endif

typedef struct SvViewController* SvViewControllerRef;
typedef struct SvEngine* SvEngineRef;
typedef struct SvView* SvViewRef;
typedef struct SvPluginRegistrar* SvPluginRegistrarRef;

/* What the engine runs: relative paths are taken as given, from the working folder. */
typedef struct {
    size_t struct_size;                /* sizeof(SvEngineProject) */
    const SvPathChar* assets_path;     /* the app's asset folder */
    const SvPathChar* icu_data_path;   /* ICU data file; may name a missing file when the system ICU serves */
    const SvPathChar* app_module_path; /* the compiled app module */
    int entrypoint_argc;               /* arguments handed to the app's entry point, UTF-8 */
    const char** entrypoint_argv;
} SvEngineProject;

/* Creates the engine from the project, runs the app module, and makes a view of that size.
 * Returns NULL when the engine cannot start; the controller may then also lack a view. */
SV_ENGINE_EXPORT SvViewControllerRef SvViewControllerCreate(int width, int height, const SvEngineProject* project);
/* Stops the engine (the app module's screens go away) and destroys the view. */
SV_ENGINE_EXPORT void SvViewControllerDestroy(SvViewControllerRef controller);
SV_ENGINE_EXPORT SvEngineRef SvViewControllerGetEngine(SvViewControllerRef controller);
SV_ENGINE_EXPORT SvViewRef SvViewControllerGetView(SvViewControllerRef controller);
/* The engine draws a new frame. */
SV_ENGINE_EXPORT void SvViewControllerForceRedraw(SvViewControllerRef controller);

/* The view's native window, to be adopted as the host window's content. */
SV_ENGINE_EXPORT SvNativeWindow SvViewGetNativeWindow(SvViewRef view);

/* The registrar through which a native plug-in of that name answers the app's messages. */
SV_ENGINE_EXPORT SvPluginRegistrarRef SvEngineGetRegistrarForPlugin(SvEngineRef engine, const char* plugin_name);

/* A plug-in's answer to one message from the app: 1 for yes, 0 for no, negative for a failure. */
typedef int (*SvPluginMessageHandler)(const char* method, const char* argument, void* user_data);
SV_ENGINE_EXPORT void SvPluginRegistrarSetMessageHandler(SvPluginRegistrarRef registrar, SvPluginMessageHandler handler,
                                                         void* user_data);

/* Runs once, after the engine's next frame. */
typedef void (*SvFrameCallback)(void* user_data);
SV_ENGINE_EXPORT void SvEngineSetNextFrameCallback(SvEngineRef engine, SvFrameCallback callback, void* user_data);
/* Reads the installed fonts again. */
SV_ENGINE_EXPORT void SvEngineReloadSystemFonts(SvEngineRef engine);

/* The engine's log output follows the process's standard streams again (after a console was opened). */
SV_ENGINE_EXPORT void SvDesktopResyncOutputStreams(void);

#ifdef _WIN32
/* First refusal of a top-level window message: true when the engine handled it, with *result set. */
SV_ENGINE_EXPORT bool SvViewControllerHandleTopLevelWindowProc(SvViewControllerRef controller, HWND hwnd, UINT message,
                                                               WPARAM wparam, LPARAM lparam, LRESULT* result);
SV_ENGINE_EXPORT UINT SvDesktopGetDpiForMonitor(HMONITOR monitor);
#else
/* The development host has no message loop of its own: it shows the view as a top-level window and
 * runs the engine's loop until that window is closed. */
SV_ENGINE_EXPORT void SvViewShowAsWindow(SvViewRef view, const char* title);
SV_ENGINE_EXPORT int SvEngineRunUntilViewClosed(SvEngineRef engine);
#endif

#ifdef __cplusplus
}
#endif

#endif

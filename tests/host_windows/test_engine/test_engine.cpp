// A stand-in for the UI engine's Windows library: the same C interface, a plain Win32 child window
// as the view, and a log of everything the host asks of it. Environment variables steer it:
//   SV_TEST_ENGINE_LOG             file to which each request is appended as one line
//   SV_TEST_ENGINE_FAIL            "controller": no controller; "view": a controller without view;
//                                  "engine": a controller without engine
//   SV_TEST_ENGINE_DPI             the DPI reported for every monitor (96 when unset)
//   SV_TEST_ENGINE_HANDLE_MESSAGE  a message number the engine claims as handled
//   SV_TEST_ENGINE_FRAME_EVENT     name of an event set after each next-frame callback ran
// They are read on every call, so a test may change them between steps.
#include "sv_test_engine.h"
#include "test_support.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <memory>
#include <string>
#include <vector>

struct SvPluginRegistrar {
    std::string name;
    SvPluginMessageHandler handler = nullptr;
    void* userData = nullptr;
};

struct SvEngine {
    std::vector<std::unique_ptr<SvPluginRegistrar>> registrars;
    SvFrameCallback frameCallback = nullptr;
    void* frameCallbackData = nullptr;
};

struct SvView {
    HWND window = nullptr;
};

struct SvViewController {
    std::unique_ptr<SvEngine> engine;
    std::unique_ptr<SvView> view;
};

namespace {

constexpr UINT kDrawFrame = WM_APP + 1;
constexpr UINT kLoopProbe = WM_APP + 2;
constexpr wchar_t kViewClassName[] = L"SvTestEngineView";
constexpr wchar_t kProbeClassName[] = L"SvTestEngineProbe";

HMODULE module = nullptr;
std::vector<SvViewController*> liveControllers;
HWND loopProbe = nullptr;

std::wstring Environment(const wchar_t* name)
{
    wchar_t buffer[1024];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, static_cast<DWORD>(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer)) {
        return {};
    }
    return std::wstring(buffer, length);
}

// Appends one line to the log file at once, so that the line survives whatever comes next.
void Log(const std::string& line)
{
    const std::wstring path = Environment(L"SV_TEST_ENGINE_LOG");
    if (path.empty()) {
        return;
    }
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

void SignalFrameEvent()
{
    const std::wstring name = Environment(L"SV_TEST_ENGINE_FRAME_EVENT");
    if (name.empty()) {
        return;
    }
    if (HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str())) {
        ::SetEvent(event);
        ::CloseHandle(event);
    }
}

SvViewController* ControllerOfView(HWND window)
{
    for (SvViewController* controller : liveControllers) {
        if (controller->view && controller->view->window == window) {
            return controller;
        }
    }
    return nullptr;
}

void DrawFrame(HWND window)
{
    SvViewController* controller = ControllerOfView(window);
    if (controller == nullptr) {
        return;
    }
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Log("frame");
    SvEngine* engine = controller->engine.get();
    if (engine != nullptr && engine->frameCallback != nullptr) {
        const SvFrameCallback callback = engine->frameCallback;
        void* data = engine->frameCallbackData;
        engine->frameCallback = nullptr;
        engine->frameCallbackData = nullptr;
        Log("frame_callback");
        callback(data);
        SignalFrameEvent();
    }
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case kDrawFrame: DrawFrame(window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        HBRUSH brush = ::CreateSolidBrush(RGB(0x1e, 0x8c, 0x8a));
        ::FillRect(dc, &paint.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Receives a message posted when a controller is destroyed: it is dispatched only when the thread's
// message loop still runs after that.
LRESULT CALLBACK ProbeProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == kLoopProbe) {
        Log("message_loop_alive");
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void RegisterClasses()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSW view{};
    view.lpfnWndProc = ViewProcedure;
    view.hInstance = module;
    view.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    view.lpszClassName = kViewClassName;
    ::RegisterClassW(&view);

    WNDCLASSW probe{};
    probe.lpfnWndProc = ProbeProcedure;
    probe.hInstance = module;
    probe.lpszClassName = kProbeClassName;
    ::RegisterClassW(&probe);
    registered = true;
}

// A process with a console can open its screen buffer.
std::string ConsoleState()
{
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        return "no";
    }
    ::CloseHandle(screen);
    return "yes";
}

std::string DpiAwareness()
{
    DPI_AWARENESS_CONTEXT context = ::GetThreadDpiAwarenessContext();
    if (::AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
        return "per_monitor_v2";
    }
    switch (::GetAwarenessFromDpiAwarenessContext(context)) {
    case DPI_AWARENESS_UNAWARE: return "unaware";
    case DPI_AWARENESS_SYSTEM_AWARE: return "system";
    case DPI_AWARENESS_PER_MONITOR_AWARE: return "per_monitor";
    default: return "invalid";
    }
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        module = instance;
    }
    return TRUE;
}

SvViewControllerRef SvViewControllerCreate(int width, int height, const SvEngineProject* project)
{
    Log("create " + std::to_string(width) + "x" + std::to_string(height));
    if (project != nullptr && project->struct_size >= sizeof(SvEngineProject)) {
        Log("assets " + support::Narrow(project->assets_path ? project->assets_path : L"(null)"));
        Log("icu " + support::Narrow(project->icu_data_path ? project->icu_data_path : L"(null)"));
        Log("app " + support::Narrow(project->app_module_path ? project->app_module_path : L"(null)"));
        Log("arguments " + std::to_string(project->entrypoint_argc));
        for (int i = 0; i < project->entrypoint_argc; ++i) {
            Log("argument " + std::to_string(i) + " " + project->entrypoint_argv[i]);
        }
    } else {
        Log("project invalid");
    }
    Log("console " + ConsoleState());
    Log("dpi_awareness " + DpiAwareness());

    const std::wstring failure = Environment(L"SV_TEST_ENGINE_FAIL");
    if (failure == L"controller") {
        return nullptr;
    }
    RegisterClasses();
    if (loopProbe == nullptr) {
        loopProbe = ::CreateWindowExW(0, kProbeClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    }

    auto controller = std::make_unique<SvViewController>();
    if (failure != L"engine") {
        controller->engine = std::make_unique<SvEngine>();
    }
    if (failure != L"view") {
        // Made as a child of the message-only window, until the host adopts it.
        HWND window = ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                        HWND_MESSAGE, nullptr, module, nullptr);
        if (window != nullptr) {
            controller->view = std::make_unique<SvView>();
            controller->view->window = window;
        }
    }
    liveControllers.push_back(controller.get());
    return controller.release();
}

void SvViewControllerDestroy(SvViewControllerRef controller)
{
    if (controller == nullptr) {
        return;
    }
    Log("destroy_controller");
    std::erase(liveControllers, controller);
    if (controller->view && controller->view->window != nullptr) {
        ::DestroyWindow(controller->view->window);
    }
    delete controller;
    if (loopProbe != nullptr) {
        ::PostMessageW(loopProbe, kLoopProbe, 0, 0);
    }
}

SvEngineRef SvViewControllerGetEngine(SvViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

SvViewRef SvViewControllerGetView(SvViewControllerRef controller)
{
    return controller ? controller->view.get() : nullptr;
}

void SvViewControllerForceRedraw(SvViewControllerRef controller)
{
    Log("redraw");
    if (controller != nullptr && controller->view) {
        // The frame is drawn from the message loop, as an engine draws when its next frame is due.
        ::PostMessageW(controller->view->window, kDrawFrame, 0, 0);
    }
}

SvNativeWindow SvViewGetNativeWindow(SvViewRef view)
{
    return view ? view->window : nullptr;
}

SvPluginRegistrarRef SvEngineGetRegistrarForPlugin(SvEngineRef engine, const char* plugin_name)
{
    const std::string name = plugin_name ? plugin_name : "";
    Log("registrar " + name);
    if (engine == nullptr) {
        return nullptr;
    }
    auto registrar = std::make_unique<SvPluginRegistrar>();
    registrar->name = name;
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

void SvPluginRegistrarSetMessageHandler(SvPluginRegistrarRef registrar, SvPluginMessageHandler handler, void* user_data)
{
    if (registrar == nullptr) {
        Log("register_plugin (no registrar)");
        return;
    }
    Log("register_plugin " + registrar->name);
    registrar->handler = handler;
    registrar->userData = user_data;
}

void SvEngineSetNextFrameCallback(SvEngineRef engine, SvFrameCallback callback, void* user_data)
{
    Log("next_frame_callback");
    if (engine != nullptr) {
        engine->frameCallback = callback;
        engine->frameCallbackData = user_data;
    }
}

void SvEngineReloadSystemFonts(SvEngineRef)
{
    Log("reload_fonts");
}

// Where a standard stream of the process's runtime now writes: a console, or anything else.
static std::string StreamKind(FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        return "none";
    }
    // Opened for writing only, a console handle answers no mode query; writing nothing tells it apart.
    DWORD written = 0;
    return ::WriteConsoleW(handle, L"", 0, &written, nullptr) ? "console" : "file";
}

void SvDesktopResyncOutputStreams(void)
{
    Log("resync_output_streams");
    Log("stdout " + StreamKind(stdout));
    Log("stderr " + StreamKind(stderr));
    // Engine output from now on: it must reach the console, not the files the process started with.
    std::fputs("engine output\n", stdout);
    std::fputs("engine error\n", stderr);
    std::fflush(stdout);
    std::fflush(stderr);
}

bool SvViewControllerHandleTopLevelWindowProc(SvViewControllerRef, HWND, UINT message, WPARAM, LPARAM, LRESULT* result)
{
    const std::wstring claimed = Environment(L"SV_TEST_ENGINE_HANDLE_MESSAGE");
    if (claimed.empty() || std::wcstoul(claimed.c_str(), nullptr, 0) != message) {
        return false;
    }
    Log("handled " + std::to_string(message));
    *result = SV_TEST_ENGINE_HANDLED_RESULT;
    return true;
}

UINT SvDesktopGetDpiForMonitor(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    Log(std::string("dpi_for_monitor ") + (::GetMonitorInfoW(monitor, &info) ? "valid" : "invalid"));
    const std::wstring dpi = Environment(L"SV_TEST_ENGINE_DPI");
    return dpi.empty() ? 96 : static_cast<UINT>(std::wcstoul(dpi.c_str(), nullptr, 10));
}

int SvTestEngineLiveControllers(void)
{
    return static_cast<int>(liveControllers.size());
}

int SvTestEngineSendPluginMessage(const char* plugin_name, const char* method, const char* argument)
{
    for (auto controller = liveControllers.rbegin(); controller != liveControllers.rend(); ++controller) {
        if (!(*controller)->engine) {
            continue;
        }
        for (const auto& registrar : (*controller)->engine->registrars) {
            if (registrar->name == plugin_name && registrar->handler != nullptr) {
                return registrar->handler(method, argument, registrar->userData);
            }
        }
    }
    return -100;
}

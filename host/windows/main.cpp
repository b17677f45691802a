#include <windows.h>
#include <objbase.h>

#include "engine_project.h"
#include "engine_window.h"
#include "utils.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // Started from a console, the program writes to it; started under a debugger, it gets its own.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
        OpenDebugConsole();
    }

    // The engine and its plug-ins may use COM.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(L"data");
    project.SetEntrypointArguments(ReadCommandLineArguments());

    EngineWindow window(project);
    const Win32Window::Point origin{10, 10};
    const Win32Window::Size size{1280, 720};
    if (!window.Create(L"savo_vodariz", origin, size)) {
        return 1;
    }
    window.SetQuitOnDestroy(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return 0;
}

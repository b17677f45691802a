/*
 * Ties the engine's lifetime to the native window: the controller is created once the base window
 * exists and released when the window is being destroyed. In between, messages go to the engine
 * first and reach the base class only if the engine does not claim them. A null controller marks
 * the time before and after, when messages skip the engine.
 */
#include "engine_window.h"

#include <iostream>

#include "url_launcher_plugin.h"

EngineWindow::EngineWindow(const EngineProject& project) : project(project) {}

EngineWindow::~EngineWindow()
{
    // Does nothing if OnDestroying already released the controller; otherwise the engine goes
    // before the base window does.
    controller.reset();
}

bool EngineWindow::OnCreated()
{
    if (!Win32Window::OnCreated()) {
        return false;
    }

    // The engine's view is created at the size of the client area, not at that of the whole window
    // with its frame.
    const RECT frame = ClientArea();
    controller = ViewController(project.CreateViewController(frame.right - frame.left, frame.bottom - frame.top));
    SvViewRef view = controller ? SvViewControllerGetView(controller.get()) : nullptr;
    if (view == nullptr) {
        std::cerr << "Failed to create view controller." << std::endl;
        return false;
    }
    SvEngineRef engine = SvViewControllerGetEngine(controller.get());
    if (engine == nullptr) {
        return false;
    }

    RegisterNativePlugins(engine);
    SetContentWindow(SvViewGetNativeWindow(view));

    // The window stays hidden until the engine has drawn; the forced redraw makes sure that a frame
    // follows the callback's registration.
    SvEngineSetNextFrameCallback(
        engine, [](void* window) { static_cast<EngineWindow*>(window)->Show(); }, this);
    SvViewControllerForceRedraw(controller.get());
    return true;
}

void EngineWindow::OnDestroying()
{
    // Stops the engine and removes its view while the window and the message loop still exist.
    controller.reset();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Messages can arrive before OnCreated has made the controller. They can also arrive while it
    // is being destroyed, when reset() has already made the pointer null.
    if (controller) {
        LRESULT result = 0;
        if (SvViewControllerHandleTopLevelWindowProc(controller.get(), window, message, wparam, lparam, &result)) {
            return result;
        }
    }

    if (message == WM_FONTCHANGE && controller) {
        if (SvEngineRef engine = SvViewControllerGetEngine(controller.get())) {
            SvEngineReloadSystemFonts(engine);
        }
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void RegisterNativePlugins(SvEngineRef engine)
{
    UrlLauncherPluginRegisterWithRegistrar(SvEngineGetRegistrarForPlugin(engine, URL_LAUNCHER_PLUGIN_NAME));
}

#ifndef SAVO_VODARIZ_ENGINE_WINDOW_H
#define SAVO_VODARIZ_ENGINE_WINDOW_H

#include <memory>

#include "engine_project.h"
#include "sv_engine.h"
#include "win32_window.h"

// The main window: runs the UI engine on the app module and shows the engine's view as its content.
// The engine sees every window message first and stops when the window is destroyed.
class EngineWindow : public Win32Window {
public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

protected:
    bool OnCreated() override;
    void OnDestroying() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;

private:
    struct ViewControllerRelease {
        void operator()(SvViewControllerRef controller) const { SvViewControllerDestroy(controller); }
    };
    using ViewController = std::unique_ptr<SvViewController, ViewControllerRelease>;

    EngineProject project;
    ViewController controller;
};

// Registers the host's native plug-ins with a running engine.
void RegisterNativePlugins(SvEngineRef engine);

#endif

// The development host: the same engine interface as the Windows host, with the engine's own
// window and loop.
#include "sv_engine.h"
#include "url_launcher_plugin.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path programFolder(const char* argv0)
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::absolute(argv0) : self).parent_path();
}

void showWindow(void* view)
{
    SvViewShowAsWindow(static_cast<SvViewRef>(view), "savo_vodariz");
}

}

int main(int argc, char** argv)
{
    // The installation layout: the folder "data" beside the program.
    const std::filesystem::path data = programFolder(argv[0]) / "data";
    const std::string assets = (data / "assets").string();
    const std::string icuData = (data / "icudtl.dat").string();
    const std::string appModule = (data / "app.so").string();
    std::vector<const char*> arguments(argv + 1, argv + argc);

    SvEngineProject project{};
    project.struct_size = sizeof project;
    project.assets_path = assets.c_str();
    project.icu_data_path = icuData.c_str();
    project.app_module_path = appModule.c_str();
    project.entrypoint_argc = int(arguments.size());
    project.entrypoint_argv = arguments.data();

    SvViewControllerRef controller = SvViewControllerCreate(1280, 720, &project);
    SvEngineRef engine = SvViewControllerGetEngine(controller);
    SvViewRef view = SvViewControllerGetView(controller);
    if (!engine || !view) {
        std::fputs("Failed to create view controller.\n", stderr);
        SvViewControllerDestroy(controller);
        return 1;
    }
    UrlLauncherPluginRegisterWithRegistrar(SvEngineGetRegistrarForPlugin(engine, URL_LAUNCHER_PLUGIN_NAME));
    // The window shows once the engine has drawn its first frame.
    SvEngineSetNextFrameCallback(engine, &showWindow, view);
    SvViewControllerForceRedraw(controller);
    const int exitCode = SvEngineRunUntilViewClosed(engine);
    SvViewControllerDestroy(controller);
    return exitCode;
}

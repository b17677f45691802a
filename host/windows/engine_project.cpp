/*
 * Turns a project folder and the program's arguments into the C structure that the engine is
 * started from. The paths are joined once at construction and kept as members, so the structure
 * can point into them during the creation call.
 */
#include "engine_project.h"

namespace {

// The folder inside the project folder where the engine's packaging puts the app's assets.
constexpr wchar_t kAssetFolderName[] = L"assets";

} // namespace

// The folder is given without a trailing separator: "data" becomes "data\assets",
// "data\icudtl.dat" and "data\app.so".
EngineProject::EngineProject(const std::wstring& folder)
    : assetsPath(folder + L"\\" + kAssetFolderName), icuDataPath(folder + L"\\icudtl.dat"),
      appModulePath(folder + L"\\app.so")
{
}

void EngineProject::SetEntrypointArguments(std::vector<std::string> arguments)
{
    entrypointArguments = std::move(arguments);
}

SvViewControllerRef EngineProject::CreateViewController(int width, int height) const
{
    // Holds borrowed pointers into entrypointArguments, so that vector must not change until the
    // creation call below returns.
    std::vector<const char*> argv;
    argv.reserve(entrypointArguments.size());
    for (const std::string& argument : entrypointArguments) {
        argv.push_back(argument.c_str());
    }

    SvEngineProject project{};
    project.struct_size = sizeof(project);
    project.assets_path = assetsPath.c_str();
    project.icu_data_path = icuDataPath.c_str();
    project.app_module_path = appModulePath.c_str();
    project.entrypoint_argc = static_cast<int>(argv.size());
    project.entrypoint_argv = argv.empty() ? nullptr : argv.data();
    return SvViewControllerCreate(width, height, &project);
}

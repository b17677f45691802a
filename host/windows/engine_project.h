#ifndef SAVO_VODARIZ_ENGINE_PROJECT_H
#define SAVO_VODARIZ_ENGINE_PROJECT_H

#include <string>
#include <vector>

#include "sv_engine.h"

// What the engine runs: the app module, its ICU data and its assets inside one project folder,
// and the arguments handed to the app's entry point. Paths stay relative, as given.
class EngineProject {
public:
    explicit EngineProject(const std::wstring& folder);

    const std::wstring& AssetsPath() const { return assetsPath; }
    const std::wstring& IcuDataPath() const { return icuDataPath; }
    const std::wstring& AppModulePath() const { return appModulePath; }

    void SetEntrypointArguments(std::vector<std::string> arguments);
    const std::vector<std::string>& EntrypointArguments() const { return entrypointArguments; }

    // Creates an engine view controller of that size from this project; null when the engine
    // cannot be started.
    SvViewControllerRef CreateViewController(int width, int height) const;

private:
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appModulePath;
    std::vector<std::string> entrypointArguments;
};

#endif

#pragma once

#include <memory>

class KeyValueStore;
class UrlLauncher;
struct SvAppEngine;

// The app's platform components, bound once at start by the registration routine.
namespace components {

// Finds the per-user application-data folder; throws when there is none.
void registerPathLookup();
// Opens the key/value store in that folder; throws StoreFailure when it cannot be used.
void registerKeyValueStore();
// Binds the URL launcher to the engine's plug-in channel.
void registerUrlLauncher(const SvAppEngine& engine);

// The store; throws StoreFailure (with the reason) when its registration failed.
KeyValueStore& keyValueStore();
// The launcher; throws UrlLauncherFailure when its registration failed.
UrlLauncher& urlLauncher();

// Tests put their own in place.
void setKeyValueStore(std::unique_ptr<KeyValueStore> store);
void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher);

}

#pragma once

#include <QUrl>

#include <stdexcept>

// Opens an address in the system's default browser, outside the program's window.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when the browser was asked to open it, false when it could not be. Throws
    // UrlLauncherFailure when the launcher itself is missing or broken.
    virtual bool launch(const QUrl& url) = 0;
};

class UrlLauncherFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

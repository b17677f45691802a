#pragma once

#include "tontine_api/network_client.h"
#include "ui/dialogs.h"

#include <optional>

class TextField;

// Asks for the user name and password that a proxy between this computer and the service wants.
// What is typed stays in memory for the run: it is never stored, shown again or written anywhere.
class ProxyCredentialsDialog : public dialogs::Frame {
    Q_OBJECT
public:
    ProxyCredentialsDialog(QWidget* window, const QString& proxyHost);

    TextField* userField() const { return user; }
    TextField* passwordField() const { return password; }

    // Shows the dialog over `window` and waits for the answer (requests that meet the proxy meanwhile
    // wait for it too); nothing when it is dismissed, left without a user name, or the window goes
    // away.
    static std::optional<ProxyCredentials> ask(QWidget* window, const QString& proxyHost);

private:
    TextField* user;
    TextField* password;
};

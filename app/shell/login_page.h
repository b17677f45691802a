#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BusyButton;
class QLabel;
class QPushButton;
class SegmentedSwitch;
class TextField;
class TontineApi;
struct RoleTabTables;

// The first screen of every run and of every sign-out: one form for a client (code) and a manager
// (identifier and password).
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // `tabs` are both roles' tabs, for the home shell a sign-in opens; they outlive the screen.
    LoginPage(TontineApi& api, const RoleTabTables& tabs, QWidget* parent = nullptr);

    QCoro::Task<> submit();

    // For tests and screenshots.
    SegmentedSwitch* roleSwitch() const { return role; }
    TextField* identifierField() const { return identifier; }
    TextField* passwordField() const { return password; }
    BusyButton* signInButton() const { return signIn; }
    QPushButton* klasioButton() const { return discover; }
    QPushButton* aboutButton() const { return about; }
    QString errorText() const;
    bool isBusy() const { return busy; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setAdmin(bool admin);
    bool validate();
    void setBusy(bool value);
    void showError(const QString& text);
    void refocusAfterFailure(bool refused);
    void openKlasio();
    void openAbout();

    TontineApi& api;
    const RoleTabTables& tabs;
    bool isAdmin = false;
    bool busy = false;
    // Shown, and the connection not yet opened ahead.
    bool openAheadOnScreen = false;
    // Where the focus went when the button was disabled under it, during a sign-in.
    QPointer<QWidget> focusHandedOn;

    SegmentedSwitch* role;
    TextField* identifier;
    TextField* password;
    QLabel* error;
    BusyButton* signIn;
    QPushButton* discover;
    QPushButton* about;
};

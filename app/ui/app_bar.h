#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The flat title bar of a screen: brand blue, the title left-aligned in bold, an optional back
// control on the left and icon actions on the right.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    // A back arrow that pops the screen from the navigation history.
    QToolButton* addBackButton();
    // Asked before the back arrow (or its keys) leaves the screen: false stays, and the screen may
    // then ask the user and leave by itself.
    void setLeaveCheck(std::function<bool()> check) { leaveCheck = std::move(check); }
    // An icon action; its tooltip is also its accessible name.
    QToolButton* addAction(const QString& icon, const QString& tooltip);

    QString title() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QToolButton* iconButton(const QString& icon, const QString& tooltip);
    QHBoxLayout* layout;
    QLabel* titleLabel;
    std::function<bool()> leaveCheck;
};

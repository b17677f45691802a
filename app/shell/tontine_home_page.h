#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

class AppBar;
class Badge;
class NavigationBar;
class OfflineMark;
class QToolButton;
class QVBoxLayout;
class TabPage;
class TontineApi;
struct RoleTabTables;

// The frame of a signed-in user: the role's title, the web-site and sign-out actions, the role's tabs
// and the page of the selected tab. Only the selected page exists; it is built anew when its tab is
// selected from another one. Choosing the tab already on show keeps the page and asks it to redraw.
class TontineHomePage : public QWidget {
    Q_OBJECT
public:
    // `tables` are both roles' tabs; they outlive the shell.
    TontineHomePage(TontineApi& api, const RoleTabTables& tables, bool isAdmin, QString displayName,
                    QWidget* parent = nullptr);

    QCoro::Task<> openWebSession();
    QCoro::Task<> signOut();
    void selectTab(int index);

    // For tests and screenshots.
    AppBar* appBar() const { return bar; }
    NavigationBar* navigationBar() const { return tabs; }
    TabPage* currentPage() const { return page; }
    QToolButton* webButton() const { return web; }
    QToolButton* signOutButton() const { return leave; }
    OfflineMark* offlineMark() const { return offline; }
    // A manager's journal: its button, and the badge that counts the entries "À vérifier".
    QToolButton* journalButton() const { return journal; }
    Badge* waitingBadge() const { return waiting; }
    // Opens the journal over the window (Ctrl+J from every screen of it).
    void openJournal();

    const bool isAdmin;
    const QString displayName;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void showWaiting(int count);
    // How many reads the management tab starts at once.
    static constexpr int managementReads = 4;

private:
    TontineApi& api;
    const RoleTabTables& roleTabs;
    AppBar* bar;
    NavigationBar* tabs;
    QToolButton* web;
    QToolButton* leave;
    OfflineMark* offline;
    QToolButton* journal = nullptr;
    Badge* waiting = nullptr;
    QVBoxLayout* body;
    TabPage* page = nullptr;
    int selectedIndex = 0;
};

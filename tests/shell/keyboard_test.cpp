/*
 * Drives a signed-in window with key events and checks where the focus, the selected tab and the
 * navigation history end up. Each test builds its own KeyboardFixture, which puts a home page over
 * a scripted peer and a memory store. Keys go through press() to whichever widget has the focus at
 * that moment, so the window has to be active before a test begins. Tests that need a page deeper
 * in the history push it onto the fixture's navigator or open it by key. settle() waits for the
 * current tab's load to end, which must happen before a test can tell a reload from the first
 * load.
 */
#include "manager/card_tiles/card_tile_list.h"
#include "manager/client_cards/admin_card_operations_page.h"
#include "manager/client_cards/admin_client_cards_page.h"
#include "manager/client_cards/card_operation_dialog.h"
#include "manager/management/admin_management_page.h"
#include "manager/management/management_content.h"
#include "scripted_peer.h"
#include "shell/tontine_home_page.h"
#include "test_fixtures.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/busy_button.h"
#include "ui/dialogs.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/tab_page.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

namespace {

const char* const clients = R"({"clients":[{"id":7,"code":"CL-0007","first_name":"Awa","last_name":"Diallo"}]})";
const char* const operations =
    R"({"operations":[{"id":11,"type":"DEPOT","amount":5000,"client":"Awa Diallo","status":"EN_ATTENTE"}]})";

// Same record as the one entry of `clients`, parsed for pages that a test builds directly. Its id
// 7 is also the client_id of card() and of the card the fixture serves, so the data agree with one
// another.
Json client()
{
    return Json::parse(R"({"id":7,"code":"CL-0007","first_name":"Awa","last_name":"Diallo"})");
}

// Repeats the id, code and client of the card served by the fixture and adds a balance, which the
// served list leaves out.
Json card()
{
    return Json::parse(R"({"id":3,"code":"A12","client_id":7,"balance":15000.0})");
}

// What a user types lands where the focus is, or on the window when nothing has it.
void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The focus is read anew for each key, so a key that moves it decides where the next one
    // lands.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key, modifiers);
}

// The controls Tab reaches from the focus, in order, once round.
QList<QWidget*> tabRound(QWidget* window)
{
    QList<QWidget*> reached;
    QWidget* first = QApplication::focusWidget();
    // Sixty steps bound the walk in case the focus never comes round; a longer round would be
    // returned cut short.
    for (int step = 0; step < 60; ++step) {
        press(window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // The round ends when the focus is lost, is back at the start, or meets a control already
        // listed, which also catches a cycle that bypasses the start. The start itself is left
        // out: from the back arrow, deposit, withdrawal and loan are appended, and the fourth Tab
        // lands on the arrow again and stops the loop.
        if (!now || now == first || reached.contains(now))
            break;
        reached.append(now);
    }
    return reached;
}

// Whether `later` comes after `earlier` as a page is read: below it, or on the same line to its right.
bool readsAfter(const QWidget* earlier, const QWidget* later)
{
    // A container that is itself a tab stop, such as a scroll area, overlaps the controls inside
    // it, so the geometry below would put them neither under it nor to its right.
    if (earlier->isAncestorOf(later))
        return true;
    // Both rectangles are in window coordinates; positions relative to different parents could not
    // be compared.
    const QRect a(earlier->mapTo(earlier->window(), QPoint()), earlier->size());
    const QRect b(later->mapTo(later->window(), QPoint()), later->size());
    // QRect::bottom() is top + height - 1. With `earlier` at top 10 and 20 high, bottom is 29: a
    // control at top 20 shares the line and must start at or past the right edge, while one at top
    // 29 already counts as below. A control wholly above fails both tests and gives false.
    const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
    return sameLine ? b.left() >= a.right() : b.top() >= a.bottom();
}

}

// A signed-in window: the home shell at the root of the navigation history, every list answered.
struct KeyboardFixture {
    // The order of the members matters: they are destroyed in reverse, so the navigator goes
    // before the api, and the api before the store and the peer it was built from.
    ScriptedPeer peer;
    MemoryStore store;
    std::unique_ptr<TontineApi> api = apiFor(peer, &store);
    Navigator navigator;
    QPointer<TontineHomePage> home;
    PathRoutes routes;

    explicit KeyboardFixture(bool isAdmin = true)
    {
        // The fallback and the standing answers are in place before the home page is made, so its
        // first load already finds them. F5 asks for the same paths again, so one answer has to
        // serve repeated requests.
        peer.setFallback(routes.handler());
        routes.standing["/api/tontine/admin/clients"] = ScriptedPeer::json(200, clients);
        routes.standing["/api/tontine/admin/operations"] = ScriptedPeer::json(200, operations);
        routes.standing["/api/tontine/admin/groups"] = ScriptedPeer::json(200, R"({"groups":[]})");
        routes.standing["/api/tontine/admin/cards"] =
            ScriptedPeer::json(200, R"({"cards":[{"id":3,"code":"A12","client_id":7}]})");
        navigator.resize(1000, 720);
        home = new TontineHomePage(*api, roleTabs(), isAdmin, QStringLiteral("Awa"));
        navigator.push(home);
        navigator.show();
        navigator.activateWindow();
        // A failing QVERIFY returns from the function it stands in. Here that is the lambda, so
        // the failure is recorded and the constructor runs on. Without an active window
        // focusWidget() is null, and press() would send its keys to the window instead of a
        // control.
        [&] { QVERIFY(QTest::qWaitForWindowActive(&navigator)); }();
    }
    // Looked up afresh on each call, because the current page changes with the tab. The result is
    // null on a page without an AsyncView, which settle() tests before asking whether it is
    // loading.
    AsyncView* pageView() const { return home->currentPage()->findChild<AsyncView*>(); }
    void settle()
    {
        // QTRY_VERIFY keeps the event loop running while it polls, so the peer's answers can
        // arrive. On a timeout only the lambda is left and the calling test goes on.
        [&] { QTRY_VERIFY(pageView() && !pageView()->isLoading()); }();
    }
    // The leading :: picks the free function, which the member of the same name would otherwise
    // hide.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { ::press(&navigator, key, modifiers); }
};

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this once before the first test, so windows are laid out and painted with the
    // theme already applied; the reading-order and ring checks depend on both.
    void initTestCase() { applyProgramTheme(); }
    void tabsByNumber_data();
    void tabsByNumber();
    void f5ReloadsTheScreenOnShow_data();
    void f5ReloadsTheScreenOnShow();
    void keysWaitWhileADialogIsOpen();
    void ctrlFGoesToTheSearch();
    void escapeAndAltLeftGoBack_data();
    void escapeAndAltLeftGoBack();
    void backReturnsToTheCardLeft_data();
    void backReturnsToTheCardLeft();
    void tabFollowsTheReadingOrder();
    void focusedControlsShowARing();
};

void KeyboardTest::tabsByNumber_data()
{
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<int>("digit");
    // `digit` is the key pressed, `selected` the zero-based tab expected, so Ctrl+3 gives 2. A
    // manager has three tabs and stays on tab 0 after Ctrl+4, where a client reaches tab 3.
    QTest::addColumn<int>("selected");
    QTest::newRow("manager Ctrl+2") << true << 2 << 1;
    QTest::newRow("manager Ctrl+3") << true << 3 << 2;
    QTest::newRow("manager has no fourth tab") << true << 4 << 0;
    QTest::newRow("client Ctrl+4") << false << 4 << 3;
    QTest::newRow("client Ctrl+3") << false << 3 << 2;
}

void KeyboardTest::tabsByNumber()
{
    QFETCH(bool, isAdmin);
    QFETCH(int, digit);
    QFETCH(int, selected);
    KeyboardFixture f(isAdmin);
    // From the navigation bar and from nowhere at all.
    f.home->navigationBar()->button(0)->setFocus();
    // The digit keys have consecutive codes, so Key_0 + 2 is Key_2.
    f.press(Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
    QCOMPARE(f.home->navigationBar()->selected(), selected);
    QTRY_VERIFY(f.home->currentPage()->isVisible());
    // Returning to tab 0 gives the second press something to change: if it did nothing, the rows
    // expecting 1, 2 or 3 would fail.
    f.press(Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(f.home->navigationBar()->selected(), 0);
    if (QApplication::focusWidget())
        QApplication::focusWidget()->clearFocus();
    f.press(Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
    QCOMPARE(f.home->navigationBar()->selected(), selected);
}

void KeyboardTest::f5ReloadsTheScreenOnShow_data()
{
    QTest::addColumn<bool>("isAdmin");
    QTest::addColumn<int>("tab");
    QTest::newRow("manager dashboard") << true << 0;
    QTest::newRow("management") << true << 1;
    QTest::newRow("manager profile") << true << 2;
    QTest::newRow("client dashboard") << false << 0;
    QTest::newRow("client groups") << false << 1;
    QTest::newRow("client operations") << false << 2;
    QTest::newRow("client profile") << false << 3;
}

void KeyboardTest::f5ReloadsTheScreenOnShow()
{
    QFETCH(bool, isAdmin);
    QFETCH(int, tab);
    KeyboardFixture f(isAdmin);
    f.home->selectTab(tab);
    f.settle();
    // Whichever control has the focus: the page's own, the navigation bar's, or none. (The management
    // page's search field keeps F5 to itself: a test of its own covers it.)
    const bool management = isAdmin && tab == 1;
    // On a page without a line edit findChild() returns null, and that entry then acts like the
    // last one, with the focus cleared.
    QWidget* own = management ? static_cast<QWidget*>(f.home->currentPage()->findChild<QListView*>())
                              : f.home->currentPage()->findChild<QLineEdit*>();
    const QList<QWidget*> focusHolders{own, f.home->navigationBar()->button(tab), nullptr};
    for (QWidget* holder : focusHolders) {
        if (holder)
            holder->setFocus();
        else if (QApplication::focusWidget())
            QApplication::focusWidget()->clearFocus();
        // Counted just before the key, since the first load and the earlier rounds have already
        // sent requests.
        const qsizetype before = f.peer.requests.size();
        f.press(Qt::Key_F5);
        // Loading has to be under way as soon as the key has been handled. Otherwise settle()
        // would pass at once on the finished earlier load.
        QVERIFY(f.pageView()->isLoading());
        f.settle();
        QVERIFY(f.peer.requests.size() > before);
    }
}

void KeyboardTest::keysWaitWhileADialogIsOpen()
{
    KeyboardFixture f;
    f.home->selectTab(1);
    f.settle();
    // The pointer may turn null once the dialog is closed, so the checks below take either null or
    // isClosing() as closed.
    QPointer<dialogs::Frame> dialog = new dialogs::Frame(f.home->currentPage(), QStringLiteral("Titre"), new QWidget);
    dialog->open();
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_F5), Qt::ControlModifier | Qt::Key_3, Qt::ControlModifier | Qt::Key_F}) {
        f.press(key.key(), key.keyboardModifiers());
        // Without the dialog, F5 would show as loading and Ctrl+3 as tab 2 selected. The tab was
        // settled beforehand, so a load seen here would come from the key.
        QVERIFY(!f.pageView()->isLoading());
        QCOMPARE(f.home->navigationBar()->selected(), 1);
        QVERIFY(dialog && !dialog->isClosing());
    }
    // Escape closes the dialog alone; the keys work again afterwards.
    f.press(Qt::Key_Escape);
    QVERIFY(!dialog || dialog->isClosing());
    QCOMPARE(f.navigator.top(), f.home.data());
    // The dialog may still be closing at this point, and the load has to start all the same.
    f.press(Qt::Key_F5);
    QVERIFY(f.pageView()->isLoading());
    f.settle();
}

void KeyboardTest::ctrlFGoesToTheSearch()
{
    KeyboardFixture f;
    f.home->selectTab(1);
    f.settle();
    auto* page = qobject_cast<AdminManagementPage*>(f.home->currentPage());
    QVERIFY(page && page->content());
    QLineEdit* search = page->content()->searchField()->edit();
    search->setText(QStringLiteral("awa"));
    // The focus starts outside the search field, so finding it there afterwards is the key's
    // doing.
    f.home->navigationBar()->button(1)->setFocus();
    f.press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search);
    // Typing replaces the previous search.
    QCOMPARE(search->selectedText(), QStringLiteral("awa"));
    // Elsewhere Ctrl+F does nothing.
    f.press(Qt::Key_1, Qt::ControlModifier);
    f.settle();
    f.press(Qt::Key_F, Qt::ControlModifier);
    // Staying on tab 0 shows that the key does not switch to the tab that has the search field.
    QCOMPARE(f.home->navigationBar()->selected(), 0);
}

void KeyboardTest::escapeAndAltLeftGoBack_data()
{
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
}

void KeyboardTest::escapeAndAltLeftGoBack()
{
    QFETCH(int, keyCode);
    QFETCH(int, modifiers);
    const QKeyCombination key{Qt::KeyboardModifiers(modifiers), Qt::Key(keyCode)};
    KeyboardFixture f;
    auto* cards = new AdminClientCardsPage(*f.api, client());
    f.navigator.push(cards);
    QTRY_VERIFY(!cards->view()->isLoading());
    auto* operationsPage = new AdminCardOperationsPage(*f.api, client(), card());
    f.navigator.push(operationsPage);
    // A hidden widget does not receive the focus until it is shown, so the page is waited for
    // before the button is given it.
    QTRY_VERIFY(operationsPage->isVisible());
    operationsPage->depositButton()->setFocus();

    // With a dialog open, the key is the dialog's.
    QPointer<CardOperationDialog> dialog = operationsPage->createOperation(QStringLiteral("DEPOT"));
    // Opening the dialog puts the focus in its amount field at once, so the next key goes to that
    // line edit.
    QVERIFY(dialog->amountField()->edit()->hasFocus());
    f.press(key.key(), key.keyboardModifiers());
    if (key.key() == Qt::Key_Escape)
        QVERIFY(!dialog || dialog->isClosing());
    else
        QVERIFY(dialog && !dialog->isClosing());
    // Home, cards and operations make three: in neither row may the key have popped the page
    // behind the dialog.
    QCOMPARE(f.navigator.depth(), 3);
    // After Alt+Left the dialog is still open and would take the next key too, so it is closed
    // here by hand.
    if (dialog && !dialog->isClosing())
        dialog->reject();

    f.press(key.key(), key.keyboardModifiers());
    QCOMPARE(f.navigator.top(), cards);
    // F5 on the cards page asks for them again, the cards shown meanwhile.
    const qsizetype loads = f.peer.requestsTo("/api/tontine/admin/cards").size();
    f.press(Qt::Key_F5);
    // isVisibleTo() asks whether the line shows within its page, so the answer does not depend on
    // the page itself being on screen yet after the pop.
    QVERIFY(cards->refreshingLine()->isVisibleTo(cards));
    QVERIFY(cards->view()->content());
    QTRY_COMPARE(f.peer.requestsTo("/api/tontine/admin/cards").size(), loads + 1);
    QTRY_VERIFY(!cards->refreshingLine()->isVisibleTo(cards));

    f.press(key.key(), key.keyboardModifiers());
    QCOMPARE(f.navigator.top(), f.home.data());
    // The root has nowhere to go back to.
    f.press(key.key(), key.keyboardModifiers());
    QCOMPARE(f.navigator.top(), f.home.data());
}

void KeyboardTest::backReturnsToTheCardLeft_data()
{
    QTest::addColumn<int>("how"); // 0 Escape, 1 Alt+Left, 2 Enter on the back arrow
    QTest::newRow("Escape") << 0;
    QTest::newRow("Alt+Left") << 1;
    QTest::newRow("Enter on the back arrow") << 2;
}

// From the keyboard alone: Enter opens a card's operations, Enter on a button presses it, and back
// on the client's cards the focus is on the card the user left.
void KeyboardTest::backReturnsToTheCardLeft()
{
    QFETCH(int, how);
    KeyboardFixture f;
    auto* cards = new AdminClientCardsPage(*f.api, client());
    f.navigator.push(cards);
    QTRY_VERIFY(cards->tileList() && cards->tileList()->isVisible());
    CardTileList* list = cards->tileList();
    list->setFocus(Qt::TabFocusReason);
    // Enter acts on the current tile, so one is chosen first: row 0, the single card the fixture
    // serves.
    list->setCurrentIndex(list->model()->index(0, 0));
    f.press(Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<AdminCardOperationsPage*>(f.navigator.top()));
    // The list opened this page, not the test, so it is fetched from the top of the history. The
    // qobject_cast above has already proved the type.
    auto* operationsPage = static_cast<AdminCardOperationsPage*>(f.navigator.top());
    QTRY_VERIFY(operationsPage->isVisible());

    operationsPage->depositButton()->setFocus(Qt::TabFocusReason);
    f.press(Qt::Key_Return);
    QPointer<CardOperationDialog> dialog = f.navigator.findChild<CardOperationDialog*>();
    QVERIFY(dialog && !dialog->isClosing());
    dialog->reject();
    // Checked without waiting: the focus has to be back by the time reject() returns, and the
    // Escape and Alt+Left rows press their key from there.
    QCOMPARE(QApplication::focusWidget(), operationsPage->depositButton());

    switch (how) {
    case 0: f.press(Qt::Key_Escape); break;
    case 1: f.press(Qt::Key_Left, Qt::AltModifier); break;
    case 2:
        operationsPage->appBar()->findChild<QToolButton*>()->setFocus(Qt::TabFocusReason);
        f.press(Qt::Key_Return);
        break;
    }
    QCOMPARE(f.navigator.top(), cards);
    // The tiles are items of one list widget, so the focus comes back to the list and not to a
    // widget of the card.
    QCOMPARE(QApplication::focusWidget(), list);
}

void KeyboardTest::tabFollowsTheReadingOrder()
{
    KeyboardFixture f;
    auto* page = new AdminCardOperationsPage(*f.api, client(), card());
    f.navigator.push(page);
    QTRY_VERIFY(page->isVisible());
    QToolButton* back = page->appBar()->findChild<QToolButton*>();
    back->setFocus(Qt::TabFocusReason);
    const QList<QWidget*> reached = tabRound(&f.navigator);
    // From control to control: the page's body, short enough to need no scrolling by keys, is no
    // stop of its own (its buttons scroll into view as they take the focus).
    const QList<QWidget*> expected{page->depositButton(), page->withdrawalButton(), page->loanButton()};
    QCOMPARE(reached, expected);
    // Nor does a click on its blank part take the focus there.
    page->depositButton()->setFocus(Qt::TabFocusReason);
    // A point 8 pixels in from the loan button's left edge and 24 below its height, turned into
    // page coordinates. With a button 40 high that is y = 64 counted from its top.
    const QPoint belowButtons = page->loanButton()->mapTo(page, QPoint(8, page->loanButton()->height() + 24));
    QWidget* blank = page->childAt(belowButtons);
    QVERIFY(blank && !qobject_cast<QAbstractButton*>(blank));
    QTest::mouseClick(blank, Qt::LeftButton, {}, blank->mapFrom(page, belowButtons));
    QCOMPARE(QApplication::focusWidget(), page->depositButton());

    // In a dialog: its fields, then "Annuler", then the confirm button, and round again.
    CardOperationDialog* dialog = page->createOperation(QStringLiteral("PRET"));
    // The control holding the focus when the dialog opens is the start of the round, so it is
    // absent from the expected list.
    const QList<QWidget*> inDialog = tabRound(&f.navigator);
    const QList<QWidget*> dialogOrder{dialog->interestField()->edit(), dialog->cancelButton(), dialog->confirm()};
    QCOMPARE(inDialog, dialogOrder);
    dialog->reject();

    // The management page, from the app bar down to the navigation bar.
    f.navigator.pop();
    f.home->selectTab(1);
    f.settle();
    f.home->webButton()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> round = tabRound(&f.navigator);
    // tabRound() leaves out its start, so it is put back in front to have the first step compared
    // as well.
    round.prepend(f.home->webButton());
    auto* management = qobject_cast<AdminManagementPage*>(f.home->currentPage());
    // These stops are required by name, because the order check alone would also pass on a round
    // that skipped them.
    for (QWidget* control : QList<QWidget*>{f.home->signOutButton(), management->content()->searchField()->edit(),
                                            management->content()->clientList(), management->content()->operationList(),
                                            f.home->navigationBar()->button(0)})
        QVERIFY2(round.contains(control), qPrintable(control->objectName()));
    // Starting at 1 compares neighbours and leaves out the step from the last stop back to the
    // first, which leads up the page.
    for (qsizetype step = 1; step < round.size(); ++step)
        QVERIFY2(readsAfter(round[step - 1], round[step]),
                 qPrintable(QStringLiteral("%1 then %2")
                                .arg(round[step - 1]->metaObject()->className(), round[step]->metaObject()->className())));
}

void KeyboardTest::focusedControlsShowARing()
{
    KeyboardFixture f;
    auto* page = new AdminCardOperationsPage(*f.api, client(), card());
    f.navigator.push(page);
    QTRY_VERIFY(page->isVisible());
    CardOperationDialog* dialog = page->createOperation(QStringLiteral("DEPOT"));
    // A filled button, a text button, an app bar action; then the navigation bar's destinations.
    const QList<QWidget*> controls{dialog->confirm(), dialog->cancelButton()};
    // A ring is recognised by its painting: the control is grabbed without and then with the
    // focus, and the two images must differ. hasFocus() is required too, since a change in the
    // image alone would not prove that the control took the focus.
    const auto looksChangedByFocus = [](QWidget* control) {
        control->clearFocus();
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        const bool focused = control->hasFocus();
        const QImage ringed = control->grab().toImage();
        return focused && plain != ringed;
    };
    dialog->amountField()->edit()->setText(QStringLiteral("100"));
    for (QWidget* control : controls)
        QVERIFY2(looksChangedByFocus(control), control->metaObject()->className());
    dialog->reject();
    // A rejected dialog may remain a child of the page for a while. Gone or closing are both
    // accepted before the page's own controls are given the focus.
    QTRY_VERIFY(!page->findChild<CardOperationDialog*>() || page->findChild<CardOperationDialog*>()->isClosing());
    for (QWidget* control : QList<QWidget*>{page->depositButton(), page->appBar()->findChild<QToolButton*>()})
        QVERIFY2(looksChangedByFocus(control), control->metaObject()->className());
    f.navigator.pop();
    QVERIFY(looksChangedByFocus(f.home->navigationBar()->button(1)));
    QVERIFY(looksChangedByFocus(f.home->webButton()));
    // A long scrolling page is a stop of its own, with its ring: arrows and Page Down scroll it.
    f.home->selectTab(1);
    f.settle();
    auto* area = f.home->currentPage()->findChild<QScrollArea*>();
    // setFocus() does not ask for the focus policy, so the ring check alone would not show that
    // the keyboard can reach the area.
    QVERIFY(area && area->focusPolicy() != Qt::NoFocus);
    QVERIFY(looksChangedByFocus(area));
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"

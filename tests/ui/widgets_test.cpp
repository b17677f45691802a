#include "test_fixtures.h"
#include "ui/app_bar.h"
#include "ui/busy_button.h"
#include "ui/card_fact.h"
#include "ui/chip.h"
#include "ui/dialogs.h"
#include "ui/expandable_panel.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"
#include "ui/slow_link.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

// A shown window holding the widget under test.
struct Window {
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    Window()
    {
        window.resize(480, 360);
        window.show();
    }
    template <typename W> W* hold(W* widget)
    {
        layout->addWidget(widget);
        layout->addStretch(1);
        QCoreApplication::processEvents();
        return widget;
    }
};

// A form around a button: counts the Enter presses that reach it.
class EnterWatcher : public QWidget {
public:
    int enters = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            ++enters;
        QWidget::keyPressEvent(event);
    }
};

// A screen with a title bar (a back arrow unless it is the first, and one icon action) over two
// buttons, as the program's screens are.
struct Screen {
    QWidget* page = new QWidget;
    AppBar* bar;
    QToolButton* back = nullptr;
    QToolButton* action;
    QPushButton* first;
    QPushButton* second;
    Screen(const QString& title, bool withBack)
    {
        auto* layout = new QVBoxLayout(page);
        bar = new AppBar(title, page);
        if (withBack)
            back = bar->addBackButton();
        action = bar->addAction(QStringLiteral("search"), QStringLiteral("Rechercher"));
        first = new QPushButton(QStringLiteral("Premier"), page);
        second = new QPushButton(QStringLiteral("Second"), page);
        layout->addWidget(bar);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addStretch(1);
    }
};

// A shown history whose first screen is "Accueil".
struct History {
    Navigator navigator;
    Screen root{QStringLiteral("Accueil"), false};
    History()
    {
        navigator.resize(480, 360);
        navigator.push(root.page);
        navigator.show();
        navigator.activateWindow();
    }
    // Once the window is active, the first screen's second button takes the focus.
    bool focusOnRoot()
    {
        if (!QTest::qWaitForWindowActive(&navigator))
            return false;
        root.second->setFocus(Qt::TabFocusReason);
        return true;
    }
};

class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void chipClicks_data();
    void chipClicks();
    void chipDelete();
    void panelStartsFoldedAndToggles_data();
    void panelStartsFoldedAndToggles();
    void panelTrailingWidgetKeepsItsClicks();
    void serverTextsShowAsWritten();
    void lastingMessageStaysUntilClosed();
    void laterMessageOfTheSameSourceReplacesALastingOne_data();
    void laterMessageOfTheSameSourceReplacesALastingOne();
    void messagesLeaveTheNavigationClickable();
    void lastingMessageGoesWithItsScreen_data();
    void lastingMessageGoesWithItsScreen();
    void busyButtonSaysItStillWaits_data();
    void busyButtonSaysItStillWaits();
    void doubleClickActsOnlyWhereItBegan();
    void cardFactShowsItsTextsInOrder_data();
    void cardFactShowsItsTextsInOrder();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterInADialog_data();
    void enterInADialog();
    void backGivesTheFocusBack_data();
    void backGivesTheFocusBack();
    void focusComesBackScreenByScreen();
};

void WidgetsTest::chipClicks_data()
{
    QTest::addColumn<bool>("clickable");
    QTest::addColumn<int>("how"); // 0 click, 1 Space, 2 Enter, 3 press then release outside
    QTest::addColumn<int>("clicks");
    QTest::newRow("action chip, click") << true << 0 << 1;
    QTest::newRow("action chip, Space") << true << 1 << 1;
    QTest::newRow("action chip, Enter") << true << 2 << 1;
    QTest::newRow("action chip, released outside") << true << 3 << 0;
    QTest::newRow("plain chip, click") << false << 0 << 0;
    QTest::newRow("plain chip, Enter") << false << 2 << 0;
}

void WidgetsTest::chipClicks()
{
    QFETCH(bool, clickable);
    QFETCH(int, how);
    QFETCH(int, clicks);
    Window w;
    auto* chip = w.hold(new Chip(QStringLiteral("Réinitialiser")));
    chip->setIcon(QStringLiteral("restart_alt"));
    chip->setClickable(clickable);
    QSignalSpy spy(chip, &Chip::clicked);
    const QPoint centre = chip->rect().center();
    switch (how) {
    case 0: QTest::mouseClick(chip, Qt::LeftButton, {}, centre); break;
    case 1:
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Space);
        break;
    case 2:
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Return);
        break;
    case 3:
        QTest::mousePress(chip, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(chip, Qt::LeftButton, {}, QPoint(chip->width() + 20, centre.y()));
        break;
    }
    QCOMPARE(spy.count(), clicks);
    QCOMPARE(chip->text(), QStringLiteral("Réinitialiser"));
    QCOMPARE(chip->accessibleName(), QStringLiteral("Réinitialiser"));
    QVERIFY(chip->width() >= chip->sizeHint().width());
}

void WidgetsTest::chipDelete()
{
    Window w;
    auto* chip = w.hold(new Chip(QStringLiteral("En cours")));
    QVERIFY(!chip->deleteButton()->isVisible());
    chip->setDeletable(true, QStringLiteral("Retirer le filtre"));
    QTRY_VERIFY(chip->deleteButton()->isVisible());
    QCOMPARE(chip->deleteButton()->accessibleName(), chip->deleteButton()->toolTip());
    QSignalSpy deleted(chip, &Chip::deleteRequested);
    QSignalSpy clicked(chip, &Chip::clicked);
    QTest::mouseClick(chip->deleteButton(), Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(clicked.count(), 0);
    chip->setDeletable(false);
    QVERIFY(!chip->deleteButton()->isVisible());
}

void WidgetsTest::panelStartsFoldedAndToggles_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click on the header") << false;
    QTest::newRow("Enter on the focused header") << true;
}

void WidgetsTest::panelStartsFoldedAndToggles()
{
    QFETCH(bool, byKeyboard);
    Window w;
    auto* panel =
        w.hold(new ExpandablePanel(QStringLiteral("PRT-0001 · 5000 FCFA"), QStringLiteral("Contrat : 2024-01-05")));
    auto* body = new QLabel(QStringLiteral("Remboursements"));
    panel->setBody(body);
    QCoreApplication::processEvents();
    QVERIFY(!panel->isExpanded());
    QVERIFY(!body->isVisible());
    QCOMPARE(panel->title(), QStringLiteral("PRT-0001 · 5000 FCFA"));
    QCOMPARE(panel->subtitle(), QStringLiteral("Contrat : 2024-01-05"));
    const int foldedHeight = panel->sizeHint().height();

    QSignalSpy spy(panel, &ExpandablePanel::expandedChanged);
    const auto toggle = [&] {
        if (byKeyboard) {
            panel->header()->setFocus();
            QTest::keyClick(panel->header(), Qt::Key_Return);
        } else {
            // On the title text: a click anywhere on the header counts.
            QLabel* title = panel->header()->findChild<QLabel*>();
            QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        }
    };
    toggle();
    QVERIFY(panel->isExpanded());
    QTRY_VERIFY(body->isVisible());
    QVERIFY(panel->sizeHint().height() > foldedHeight);
    toggle();
    QVERIFY(!panel->isExpanded());
    QVERIFY(!body->isVisible());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy[0][0].toBool(), true);
    QCOMPARE(spy[1][0].toBool(), false);
}

void WidgetsTest::panelTrailingWidgetKeepsItsClicks()
{
    Window w;
    auto* panel = w.hold(new ExpandablePanel(QStringLiteral("Prêt")));
    auto* repay = new QPushButton(QStringLiteral("Rembourser"));
    panel->setTrailing(repay);
    panel->setBody(new QLabel(QStringLiteral("détail")));
    QTRY_VERIFY(repay->isVisible());
    // In place of the chevron.
    QVERIFY(!panel->showsChevron());
    QSignalSpy pressed(repay, &QPushButton::clicked);
    QTest::mouseClick(repay, Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    QVERIFY(!panel->isExpanded());
    panel->setTrailing(nullptr);
    QVERIFY(panel->showsChevron());
}

void WidgetsTest::serverTextsShowAsWritten()
{
    // A name or a message with markup in it is shown with its tags, not laid out by them.
    const QString marked = QStringLiteral("<b>Montant</b><br>refusé");
    Window w;
    auto* bar = w.hold(new AppBar(marked));
    const AppBar plain(QStringLiteral("Montant"));
    QCOMPARE(bar->findChild<QLabel*>()->sizeHint().height(), plain.findChild<QLabel*>()->sizeHint().height());
    Window other;
    snack_bar::show(&w.window, marked);
    snack_bar::show(&other.window, QStringLiteral("Montant"));
    auto* snack = w.window.findChild<QLabel*>(QStringLiteral("snackBar"));
    auto* plainSnack = other.window.findChild<QLabel*>(QStringLiteral("snackBar"));
    QVERIFY(snack && plainSnack);
    QCOMPARE(snack->height(), plainSnack->height());
}

// The texts of the messages on show in `window`, oldest first.
QStringList shownMessages(QWidget& window)
{
    QStringList texts;
    for (QLabel* bar : window.findChildren<QLabel*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            texts << bar->text();
    return texts;
}

// A message that must not be missed outlives transient ones shown after it from elsewhere, which sit
// above it, and goes when its "Fermer" is pressed.
void WidgetsTest::lastingMessageStaysUntilClosed()
{
    Window w;
    QWidget* page = w.hold(new QWidget);
    QWidget* other = w.hold(new QWidget);
    const QString lasting = QStringLiteral("L’opération a peut-être été enregistrée.");
    snack_bar::showUntilDismissed(page, lasting);
    QPushButton* close = snack_bar::currentAction(&w.window);
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Fermer"));
    snack_bar::show(other, QStringLiteral("Reçu enregistré."));
    QCOMPARE(snack_bar::current(&w.window), QStringLiteral("Reçu enregistré."));
    const auto bars = w.window.findChildren<QLabel*>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly);
    QCOMPARE(bars.size(), 2);
    QVERIFY(bars[1]->geometry().bottom() < bars[0]->geometry().top());
    // The transient message goes in its time (4 s); the lasting one is still there after it.
    QTRY_COMPARE_WITH_TIMEOUT(snack_bar::current(&w.window), lasting, 8000);
    QTest::mouseClick(snack_bar::currentAction(&w.window), Qt::LeftButton);
    QTRY_COMPARE(snack_bar::current(&w.window), QString());
}

// clang-format off
void WidgetsTest::laterMessageOfTheSameSourceReplacesALastingOne_data()
{
    QTest::addColumn<bool>("sameSource");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("shown");
    const QString unknown = QStringLiteral("Peut-être enregistrée.");
    const QString later = QStringLiteral("Opération enregistrée.");
    QTest::newRow("same source, transient") << true << "transient" << QStringList{later};
    QTest::newRow("same source, with an action") << true << "action" << QStringList{later};
    QTest::newRow("same source, lasting") << true << "lasting" << QStringList{later};
    QTest::newRow("other source, transient") << false << "transient" << QStringList{unknown, later};
    QTest::newRow("other source, lasting") << false << "lasting" << QStringList{later};
}
// clang-format on

// The same action ending another way later (a retry that recorded the deposit) takes the place of
// the message that it may have failed: the two never show together.
void WidgetsTest::laterMessageOfTheSameSourceReplacesALastingOne()
{
    QFETCH(bool, sameSource);
    QFETCH(QString, kind);
    QFETCH(QStringList, shown);
    Window w;
    QWidget* page = w.hold(new QWidget);
    QWidget* other = w.hold(new QWidget);
    snack_bar::showUntilDismissed(page, QStringLiteral("Peut-être enregistrée."));
    QWidget* source = sameSource ? page : other;
    const QString later = QStringLiteral("Opération enregistrée.");
    if (kind == u"lasting")
        snack_bar::showUntilDismissed(source, later);
    else if (kind == u"action")
        snack_bar::show(source, later, QStringLiteral("Reçu"), [] {});
    else
        snack_bar::show(source, later);
    QCOMPARE(shownMessages(w.window), shown);
}

// A page of a history with a navigation bar at its bottom, as the home shell lays it out, and a
// second screen to open over it.
struct NavigationScreens {
    Navigator navigator;
    QWidget* home = new QWidget;
    QWidget* tab = new QWidget;
    NavigationBar* tabs = new NavigationBar({{QStringLiteral("Tableau de bord"), QStringLiteral("dashboard")},
                                             {QStringLiteral("Gestion"), QStringLiteral("manage_accounts")}},
                                            home);
    QWidget* over = new QWidget;
    NavigationScreens()
    {
        auto* layout = new QVBoxLayout(home);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab, 1);
        layout->addWidget(tabs);
        navigator.resize(640, 480);
        navigator.push(home);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    }
    int navigationTop() const { return tabs->mapTo(&navigator, QPoint(0, 0)).y(); }
    QLabel* bar() const { return navigator.findChild<QLabel*>(QStringLiteral("snackBar")); }
};

// A message never covers the bottom navigation: every destination still takes a click where it shows.
// Under a screen opened over the page, it comes down to the window's bottom, and goes back up after.
void WidgetsTest::messagesLeaveTheNavigationClickable()
{
    NavigationScreens s;
    snack_bar::show(s.tab, QStringLiteral("Opération enregistrée. Un reçu est prêt à être ouvert."),
                    QStringLiteral("Reçu"), [] {});
    QLabel* bar = s.bar();
    QVERIFY(bar && bar->isVisible());
    QVERIFY(bar->geometry().bottom() < s.navigationTop());
    for (int index = 0; index < s.tabs->count(); ++index) {
        QToolButton* destination = s.tabs->button(index);
        const QPoint middle = destination->mapTo(&s.navigator, destination->rect().center());
        QWidget* hit = s.navigator.childAt(middle);
        QVERIFY(hit == destination || destination->isAncestorOf(hit));
        QSignalSpy chosen(s.tabs, &NavigationBar::destinationSelected);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&s.navigator, middle));
        QCOMPARE(chosen.count(), 1);
    }
    const int aboveNavigation = bar->geometry().bottom();
    s.navigator.push(s.over);
    QTRY_VERIFY(bar->geometry().bottom() > s.navigationTop());
    s.navigator.pop();
    QTRY_COMPARE(bar->geometry().bottom(), aboveNavigation);
}

void WidgetsTest::lastingMessageGoesWithItsScreen_data()
{
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<bool>("lasting");
    QTest::addColumn<bool>("stays");
    QTest::newRow("lasting, screen opened over it") << "cover" << true << false;
    QTest::newRow("lasting, back") << "back" << true << false;
    QTest::newRow("lasting, another tab") << "tab" << true << false;
    QTest::newRow("transient, screen opened over it") << "cover" << false << true;
    QTest::newRow("transient, back") << "back" << false << false;
}

// A lasting message is about the screen it was shown on: leaving that screen dismisses it, rather
// than carrying it to screens it says nothing about. A transient one goes with its source.
void WidgetsTest::lastingMessageGoesWithItsScreen()
{
    QFETCH(QString, leaving);
    QFETCH(bool, lasting);
    QFETCH(bool, stays);
    NavigationScreens s;
    QWidget* page = s.tab;
    if (leaving == u"back") {
        s.navigator.push(s.over);
        page = s.over;
    }
    const QString message = QStringLiteral("Peut-être enregistrée.");
    if (lasting)
        snack_bar::showUntilDismissed(page, message);
    else
        snack_bar::show(page, message, QStringLiteral("Reçu"), [] {});
    QCOMPARE(snack_bar::current(&s.navigator), message);
    if (leaving == u"cover") {
        s.navigator.push(s.over);
    } else if (leaving == u"back") {
        s.navigator.pop();
    } else {
        // As the home shell changes tabs: the page leaves, and another takes its place.
        s.tab->hide();
        s.tab->deleteLater();
    }
    QTRY_COMPARE(snack_bar::current(&s.navigator), stays ? message : QString());
}

void WidgetsTest::busyButtonSaysItStillWaits_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("line");
    QTest::newRow("a form's whole width") << true << "Connexion lente… toujours en attente du serveur";
    QTest::newRow("a dialog's row") << false << "Toujours en attente…";
}

// After a while, the spinner of a busy button is joined by a line: the program still waits for the
// server. A dialog's narrow button widens to say it whole. The next wait starts afresh.
void WidgetsTest::busyButtonSaysItStillWaits()
{
    QFETCH(bool, wide);
    QFETCH(QString, line);
    slow_link::setNoticeDelay(std::chrono::milliseconds(20));
    const auto restore = qScopeGuard([] { slow_link::setNoticeDelay(std::chrono::seconds(5)); });
    Window w;
    auto* button = new BusyButton(QStringLiteral("Valider"));
    if (wide) {
        w.hold(button);
    } else {
        // As a dialog lays out its buttons: pushed to the end of a row.
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(new QPushButton(QStringLiteral("Annuler")));
        row->addWidget(button);
        w.layout->addLayout(row);
        w.layout->addStretch(1);
    }
    QTRY_VERIFY(button->isVisible());
    button->setBusy(true);
    QVERIFY(button->text().isEmpty());
    QCOMPARE(button->waitingText(), QString());
    QTRY_COMPARE(button->waitingText(), line);
    QVERIFY(button->width() >= QFontMetrics(button->font()).horizontalAdvance(line));
    // Told whole, whatever the room.
    QCOMPARE(button->accessibleDescription(), QStringLiteral("Connexion lente… toujours en attente du serveur"));
    button->setBusy(false);
    QCOMPARE(button->text(), QStringLiteral("Valider"));
    QCOMPARE(button->waitingText(), QString());
    button->setBusy(true);
    QCOMPARE(button->waitingText(), QString());
    QTRY_COMPARE(button->waitingText(), line);
}

void WidgetsTest::cardFactShowsItsTextsInOrder_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("with a value") << "5000 FCFA";
    QTest::newRow("empty value") << "";
}

void WidgetsTest::cardFactShowsItsTextsInOrder()
{
    QFETCH(QString, value);
    Window w;
    auto* fact = w.hold(new CardFact(QStringLiteral("savings"), QStringLiteral("Mise"), value));
    QTRY_VERIFY(fact->valueLabel()->isVisible());
    QCOMPARE(fact->labelLabel()->text(), QStringLiteral("Mise"));
    QCOMPARE(fact->valueLabel()->text(), value);
    QCOMPARE(fact->iconLabel()->text(), QStringLiteral("savings"));
    QVERIFY(fact->valueLabel()->font().bold());
    QVERIFY(fact->labelLabel()->font().pointSizeF() < fact->valueLabel()->font().pointSizeF());
    // The colours as drawn: a grey caption, an icon in the secondary colour.
    QCOMPARE(fact->labelLabel()->palette().color(QPalette::WindowText), theme::muted);
    QCOMPARE(fact->iconLabel()->palette().color(QPalette::WindowText), theme::secondary);
    // A column: icon, then label, then value, each starting at the same edge; an empty value still
    // takes its line.
    const QRect icon = fact->iconLabel()->geometry();
    const QRect label = fact->labelLabel()->geometry();
    const QRect shown = fact->valueLabel()->geometry();
    QVERIFY(icon.bottom() < label.top());
    QVERIFY(label.bottom() < shown.top());
    QCOMPARE(icon.left(), label.left());
    QCOMPARE(label.left(), shown.left());
    QVERIFY(shown.height() >= fact->valueLabel()->fontMetrics().height());
}

// The second press of a double-click that opened a screen does not act on that screen; anywhere
// else a double-click is what it always was.
void WidgetsTest::doubleClickActsOnlyWhereItBegan()
{
    Navigator navigator;
    navigator.resize(400, 300);
    auto* first = new QPushButton(QStringLiteral("Ouvrir"));
    auto* second = new QPushButton(QStringLiteral("Agir"));
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* edit = new QLineEdit(QStringLiteral("deux mots"));
    layout->addWidget(second, 1);
    layout->addWidget(edit);
    QObject::connect(first, &QPushButton::clicked, &navigator, [&] { navigator.push(page); });
    navigator.push(first);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    QSignalSpy acted(second, &QPushButton::clicked);
    QWindow* window = navigator.windowHandle();
    const QPoint middle = navigator.rect().center();
    first->resize(navigator.size());
    second->setMinimumHeight(200);

    QTest::mouseDClick(window, Qt::LeftButton, {}, middle);
    QCOMPARE(navigator.top(), page);
    QVERIFY(second->geometry().contains(middle));
    QCOMPARE(acted.count(), 0);
    // A later click acts as ever, and a double-click in a text still selects a word.
    QTest::mouseClick(window, Qt::LeftButton, {}, middle);
    QCOMPARE(acted.count(), 1);
    QTest::mouseDClick(window, Qt::LeftButton, {}, edit->mapTo(&navigator, QPoint(8, edit->height() / 2)));
    QCOMPARE(edit->selectedText(), QStringLiteral("deux"));
}

void WidgetsTest::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button"); // push, tool, checkable, autoDefault, disabled
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("repeats"); // auto-repeated presses while the key is held
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("formSees");
    // clang-format off
    QTest::newRow("push button, Return")              << "push"        << int(Qt::Key_Return) << int(Qt::NoModifier)      << 0 << 1 << 0;
    QTest::newRow("push button, keypad Enter")        << "push"        << int(Qt::Key_Enter)  << int(Qt::KeypadModifier)  << 0 << 1 << 0;
    QTest::newRow("tool button, Return")              << "tool"        << int(Qt::Key_Return) << int(Qt::NoModifier)      << 0 << 1 << 0;
    QTest::newRow("checkable tool button, Return")    << "checkable"   << int(Qt::Key_Return) << int(Qt::NoModifier)      << 0 << 1 << 0;
    QTest::newRow("auto-default button, once")        << "autoDefault" << int(Qt::Key_Return) << int(Qt::NoModifier)      << 0 << 1 << 0;
    QTest::newRow("Return held down, once")           << "push"        << int(Qt::Key_Return) << int(Qt::NoModifier)      << 3 << 1 << 0;
    QTest::newRow("disabled button, never")           << "disabled"    << int(Qt::Key_Return) << int(Qt::NoModifier)      << 0 << 0 << 1;
    QTest::newRow("Ctrl+Return is the form's")        << "push"        << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0 << 1;
    QTest::newRow("Space as ever")                    << "push"        << int(Qt::Key_Space)  << int(Qt::NoModifier)      << 0 << 1 << 0;
    // clang-format on
}

// Enter presses the focused button as Space does, once, and goes no further.
void WidgetsTest::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, repeats);
    QFETCH(int, clicks);
    QFETCH(int, formSees);
    Window w;
    auto* form = w.hold(new EnterWatcher);
    auto* layout = new QVBoxLayout(form);
    QAbstractButton* control = nullptr;
    if (button == u"tool" || button == u"checkable") {
        auto* tool = new QToolButton(form);
        tool->setText(QStringLiteral("Filtrer"));
        tool->setCheckable(button == u"checkable");
        control = tool;
    } else {
        auto* push = new QPushButton(QStringLiteral("Enregistrer"), form);
        push->setAutoDefault(button == u"autoDefault");
        control = push;
    }
    layout->addWidget(control);
    QTRY_VERIFY(control->isVisible());
    if (button == u"disabled")
        control->setEnabled(false);
    else
        control->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(control, &QAbstractButton::clicked);

    // Delivered as the window delivers keys: to the focused control (a disabled one, which cannot
    // hold the focus, is given the key all the same).
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QTest::keyPress(control, Qt::Key(key), mods);
    for (int held = 0; held < repeats; ++held) {
        QKeyEvent again(QEvent::KeyPress, key, mods, QString(), true);
        QApplication::sendEvent(control, &again);
    }
    QTest::keyRelease(control, Qt::Key(key), mods);
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(form->enters, formSees);
    if (button == u"checkable")
        QVERIFY(control->isChecked());
}

void WidgetsTest::enterInADialog_data()
{
    QTest::addColumn<int>("focused"); // 0 the field, 1 "Annuler", 2 the confirm button
    QTest::addColumn<bool>("accepted");
    QTest::newRow("in the field: the form sends") << 0 << true;
    QTest::newRow("on Annuler: cancels") << 1 << false;
    QTest::newRow("on the confirm button: confirms") << 2 << true;
}

// In a dialog, Enter in a field still sends the form, and Enter on a button is that button's.
void WidgetsTest::enterInADialog()
{
    QFETCH(int, focused);
    QFETCH(bool, accepted);
    Window w;
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    auto* field = new QLineEdit;
    auto* dialog = new dialogs::Frame(&w.window, QStringLiteral("Montant"), field);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &Overlay::accept);
    QSignalSpy closed(dialog, &Overlay::closed);
    dialog->open();
    QTRY_VERIFY(field->isVisible());
    QWidget* const targets[] = {field, dialog->cancelButton(), dialog->confirmButton()};
    targets[focused]->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), targets[focused]);
    QTest::keyClick(targets[focused], Qt::Key_Return);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed[0][0].toBool(), accepted);
}

void WidgetsTest::backGivesTheFocusBack_data()
{
    QTest::addColumn<int>("how");       // 0 Escape, 1 Alt+Left, 2 click on the back arrow, 3 Enter on it
    QTest::addColumn<int>("meanwhile"); // 0 nothing, 1 the control is deleted, 2 it is disabled
    // clang-format off
    QTest::newRow("Escape")                        << 0 << 0;
    QTest::newRow("Alt+Left")                      << 1 << 0;
    QTest::newRow("click on the back arrow")       << 2 << 0;
    QTest::newRow("Enter on the back arrow")       << 3 << 0;
    QTest::newRow("the control is gone")           << 0 << 1;
    QTest::newRow("the control is disabled")       << 2 << 2;
    // clang-format on
}

// Going back gives the focus to the control of the screen below that had it when the top screen
// opened; the title bar's icons never take it on the way. Without that control, the focus stays in
// the window, on the screen below.
void WidgetsTest::backGivesTheFocusBack()
{
    QFETCH(int, how);
    QFETCH(int, meanwhile);
    History history;
    QVERIFY(history.focusOnRoot());
    Navigator& navigator = history.navigator;
    Screen& root = history.root;
    Screen top(QStringLiteral("Carte"), true);
    navigator.push(top.page);
    QTRY_VERIFY(top.page->isVisible());
    top.second->setFocus(Qt::TabFocusReason);
    QPointer<QPushButton> left = root.second;
    if (meanwhile == 1)
        delete root.second;
    else if (meanwhile == 2)
        root.second->setEnabled(false);

    QList<QWidget*> focused;
    connect(qApp, &QApplication::focusChanged, this, [&](QWidget*, QWidget* now) { focused.append(now); });
    switch (how) {
    case 0: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
    case 1: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); break;
    case 2: QTest::mouseClick(top.back, Qt::LeftButton); break;
    case 3:
        top.back->setFocus(Qt::TabFocusReason);
        focused.clear();
        QTest::keyClick(top.back, Qt::Key_Return);
        break;
    }
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    QCOMPARE(navigator.top(), root.page);
    QWidget* now = QApplication::focusWidget();
    if (meanwhile == 0) {
        QCOMPARE(now, left.data());
        QCOMPARE(focused, QList<QWidget*>{left.data()});
    } else {
        QVERIFY(now && root.page->isAncestorOf(now));
        QVERIFY(!left || now != left.data());
    }
}

// Two screens deep, each step back finds the control it left.
void WidgetsTest::focusComesBackScreenByScreen()
{
    History history;
    QVERIFY(history.focusOnRoot());
    Navigator& navigator = history.navigator;
    Screen& root = history.root;
    Screen middle(QStringLiteral("Client"), true);
    navigator.push(middle.page);
    middle.first->setFocus(Qt::TabFocusReason);
    Screen top(QStringLiteral("Carte"), true);
    navigator.push(top.page);
    top.second->setFocus(Qt::TabFocusReason);
    // A screen put in place of the top one gives the focus back under it all the same.
    Screen replacement(QStringLiteral("Carte"), true);
    navigator.replace(replacement.page);
    replacement.first->setFocus(Qt::TabFocusReason);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(navigator.top(), middle.page);
    QCOMPARE(QApplication::focusWidget(), middle.first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(navigator.top(), root.page);
    QCOMPARE(QApplication::focusWidget(), root.second);
}

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"

/*
 * Checks what the program's widgets tell assistive technology: their role, name, description,
 * state and press action. Each case builds widgets and reads them back through told(), so it sees
 * what a screen reader is given and not the widgets' own properties. Where a widget can be
 * operated, press() acts through the same interface, and the case then waits for the signal or
 * state that should follow.
 */
#include "test_fixtures.h"
#include "ui/accessibility.h"
#include "ui/api_error.h"
#include "ui/badge.h"
#include "ui/dialogs.h"
#include "ui/expandable_panel.h"
#include "ui/icons.h"
#include "ui/navigation_bar.h"
#include "ui/segmented_switch.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What an assistive technology is told of a widget.
QAccessibleInterface* told(QWidget* widget)
{
    // Qt creates the interface on the first query, keeps it for the widget's life and owns it, so
    // callers must not delete it or use it after the widget is gone.
    return QAccessible::queryAccessibleInterface(widget);
}

// Goes through the action interface instead of simulating a mouse click, and first checks that a
// press is offered at all. A failed QVERIFY leaves only this function: the test is marked as
// failed, but the caller goes on with its next line.
void press(QWidget* widget)
{
    QAccessibleActionInterface* actions = told(widget)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // On a standard Qt button this is an animated click, which takes effect a moment later;
    // callers therefore wait for the result with a QTRY macro.
    actions->doAction(QAccessibleActionInterface::pressAction());
}

}

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first case, so that all the widgets are built under the program's
    // theme.
    void initTestCase() { applyProgramTheme(); }
    void roleGivenAfterTheWidgetWasDescribed();
    void glyphsSayNothingButTheirGivenName();
    void tabsAndSegmentsArePressedLikeAClick();
    void panelHeaderIsAnExpandingButton();
    void messagesAreNotifications();
    void dialogIsNamedByItsTitle();
};

void AccessibilityTest::roleGivenAfterTheWidgetWasDescribed()
{
    // Building a widget may describe it already (its text announced as it is set): the role given
    // afterwards still wins.
    QLabel label(QStringLiteral("Opération enregistrée."));
    // This query matters beyond its check: it makes Qt create the label's interface with the
    // default role, which is the state the later setRole has to override.
    QCOMPARE(told(&label)->role(), QAccessible::StaticText);
    accessibility::setRole(&label, QAccessible::Notification);
    QCOMPARE(told(&label)->role(), QAccessible::Notification);
    QCOMPARE(told(&label)->text(QAccessible::Name), QStringLiteral("Opération enregistrée."));
}

void AccessibilityTest::glyphsSayNothingButTheirGivenName()
{
    QWidget holder;
    QLabel* glyph = icons::label(QStringLiteral("credit_card"), Qt::black, 24, &holder);
    Badge* badge = Badge::icon(QStringLiteral("payments"), 22, 44, Qt::black, Qt::white, &holder);
    // The casts give the list one element type, which cannot be deduced from a QLabel pointer and
    // a Badge pointer. An icon's own name, such as credit_card, must not be read out, so the
    // accessible name stays empty.
    for (QWidget* shown : {static_cast<QWidget*>(glyph), static_cast<QWidget*>(badge)}) {
        QCOMPARE(told(shown)->role(), QAccessible::Graphic);
        QCOMPARE(told(shown)->text(QAccessible::Name), QString());
    }
    // A glyph that alone says something is given its word.
    glyph->setAccessibleName(QStringLiteral("Remboursé"));
    QCOMPARE(told(glyph)->text(QAccessible::Name), QStringLiteral("Remboursé"));
}

void AccessibilityTest::tabsAndSegmentsArePressedLikeAClick()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new NavigationBar({{QStringLiteral("Accueil"), QStringLiteral("home")},
                                    {QStringLiteral("Groupes"), QStringLiteral("groups")}},
                                   &window);
    auto* roles = new SegmentedSwitch({QStringLiteral("person"), QStringLiteral("Client")},
                                      {QStringLiteral("admin_panel_settings"), QStringLiteral("Responsable")}, &window);
    layout->addWidget(tabs);
    layout->addWidget(roles);
    // Gives a known start, so that pressing tab 1 is a real change. The spy is created after it
    // and counts only the press.
    tabs->select(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(told(tabs)->role(), QAccessible::PageTabList);
    QCOMPARE(told(tabs->button(1))->role(), QAccessible::PageTab);
    QCOMPARE(told(tabs->button(1))->text(QAccessible::Name), QStringLiteral("Groupes"));
    QVERIFY(told(tabs->button(0))->state().selected);
    QSignalSpy chosen(tabs, &NavigationBar::destinationSelected);
    press(tabs->button(1));
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 1);
    QVERIFY(told(tabs->button(1))->state().selected);
    QVERIFY(!told(tabs->button(0))->state().selected);

    // Segments report their choice as checked, as radio buttons do, where the tabs above report
    // theirs as selected.
    QCOMPARE(told(roles->segment(1))->role(), QAccessible::RadioButton);
    QVERIFY(told(roles->segment(0))->state().checked);
    QSignalSpy switched(roles, &SegmentedSwitch::selectionChanged);
    press(roles->segment(1));
    QTRY_COMPARE(switched.size(), 1);
    QVERIFY(told(roles->segment(1))->state().checked);
}

void AccessibilityTest::panelHeaderIsAnExpandingButton()
{
    ExpandablePanel panel(QStringLiteral("PD-00001 · 150000 FCFA"), QStringLiteral("Échéance : 2025-09-10"));
    panel.setBody(new QLabel(QStringLiteral("Remboursements")));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QAccessibleInterface* head = told(panel.header());
    QCOMPARE(head->role(), QAccessible::PushButton);
    QCOMPARE(head->text(QAccessible::Name), QStringLiteral("PD-00001 · 150000 FCFA"));
    // Both flags are needed: expandable says that the header can open something, collapsed that it
    // is closed now.
    QVERIFY(head->state().expandable && head->state().collapsed);
    press(panel.header());
    QTRY_VERIFY(panel.isExpanded());
    // state() returns a copy made at the time of the call, so it is asked again after the press.
    QVERIFY(told(panel.header())->state().expanded);
}

void AccessibilityTest::messagesAreNotifications()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new TextField(QStringLiteral("Montant"), QStringLiteral("payments"), &window);
    auto* error = new ApiError(QStringLiteral("Impossible de charger les groupes."), &window);
    layout->addWidget(field);
    layout->addWidget(error);
    window.resize(480, 360);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Each of them appears without the focus going to it: it is a notification, spoken as it appears.
    snack_bar::show(&window, QStringLiteral("Opération enregistrée."));
    // The bar is looked up by its object name, so renaming it breaks this test.
    auto* bar = window.findChild<QLabel*>(QStringLiteral("snackBar"));
    QVERIFY(bar);
    field->setError(QStringLiteral("Ce champ est requis."));
    const QList<std::pair<QWidget*, QString>> notes{
        {bar, QStringLiteral("Opération enregistrée.")},
        {error->messageLabel(), QStringLiteral("Impossible de charger les groupes.")},
    };
    for (const auto& [widget, text] : notes) {
        QCOMPARE(told(widget)->role(), QAccessible::Notification);
        QCOMPARE(told(widget)->text(QAccessible::Name), text);
    }
    // Starts false, so that the check below also fails when no label shows the message. The label
    // is picked by its text because the field may hold several.
    bool fieldErrorIsNotification = false;
    for (QLabel* label : field->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Ce champ est requis."))
            fieldErrorIsNotification = told(label)->role() == QAccessible::Notification;
    QVERIFY(fieldErrorIsNotification);
    // The field itself carries its message, said whenever it gets the focus.
    QCOMPARE(told(field->edit())->text(QAccessible::Description), QStringLiteral("Ce champ est requis."));
}

// The name must be the title alone: the body's text, "Montant", is not part of it.
void AccessibilityTest::dialogIsNamedByItsTitle()
{
    QWidget window;
    window.resize(480, 360);
    window.show();
    auto* dialog = new dialogs::Frame(&window, QStringLiteral("Dépôt · CA-0001"), new QLabel(QStringLiteral("Montant")));
    // open() returns at once, so the checks run while the dialog is showing.
    dialog->open();
    QCOMPARE(told(dialog)->role(), QAccessible::Dialog);
    QCOMPARE(told(dialog)->text(QAccessible::Name), QStringLiteral("Dépôt · CA-0001"));
}

// Widgets need a full QApplication, which this macro creates when Qt Widgets is in use.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"

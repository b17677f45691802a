/*
 * Opens bottom sheets and dialogs over a small window and checks how they close, using simulated
 * clicks, drags and keys. Each test builds its own WindowFixture, passes the fixture's page to the
 * overlay, and most watch the closed signal, whose bool argument is true after accept. That signal
 * is expected at once, while the overlay's own deletion comes later, so plain comparisons check
 * the first and waiting ones the second.
 */
#include "test_fixtures.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// A window with a page holding a button, under which overlays open.
struct WindowFixture {
    QWidget window;
    // The window owns the page and the page owns the button, so the fixture deletes neither. The
    // members must stay in this order, as these initialisers use the member above them.
    QWidget* page = new QWidget(&window);
    // The page has no layout, so the button keeps its top-left corner, clear of a centred dialog
    // or a sheet at the bottom.
    QPushButton* underneath = new QPushButton(QStringLiteral("Filtrer"), page);
    WindowFixture()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(800, 600);
        window.show();
        QCoreApplication::processEvents();
    }
    // The widget that a click at the centre of the button underneath would reach.
    QWidget* reachedAtButton() const { return window.childAt(underneath->mapTo(&window, underneath->rect().center())); }
};

// Sheet content: a title, a field and an apply button.
QWidget* sheetContent(QPushButton*& apply, QLineEdit*& field, QLabel*& title)
{
    // Has no parent yet: the tests pass it straight to the BottomSheet constructor. The three
    // references are filled before that constructor runs, so a test can use them right after it.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    title = new QLabel(QStringLiteral("Filtrer les opérations"), content);
    field = new QLineEdit(content);
    apply = new QPushButton(QStringLiteral("Appliquer"), content);
    layout->addWidget(title);
    layout->addWidget(field);
    layout->addWidget(apply);
    return content;
}

// Presses on `grip` inside the sheet's panel, drags down by `distance` and releases. The sheet holds
// the mouse from the press on, as the window system's grab would give it.
void dragPanel(BottomSheet* sheet, QWidget* grip, int distance)
{
    const QPoint start = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    // Mapped once, before the panel starts to move. Mapping again inside the loop would add the
    // panel's own movement to the drag.
    const QPoint inSheet = grip->mapTo(sheet, start);
    // Steps of 20 pixels: a distance of 150 gives moves at 20 to 140 and a release at 150, one of
    // 40 gives moves at 20 and 40 and a release at 40.
    for (int moved = 20; moved <= distance; moved += 20) {
        QMouseEvent move(QEvent::MouseMove, inSheet + QPoint(0, moved), sheet->mapToGlobal(inSheet + QPoint(0, moved)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(sheet, &move);
    }
    const QPoint end = inSheet + QPoint(0, distance);
    QMouseEvent release(QEvent::MouseButtonRelease, end, sheet->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(sheet, &release);
}

class OverlaysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyProgramTheme(); }
    void bottomSheetClosesAsTold_data();
    void bottomSheetClosesAsTold();
    void bottomSheetIsModal();
    void shortDragSettlesBack();
    void dialogClosesAsTold_data();
    void dialogClosesAsTold();
    void closingTheScreenUnderneathClosesSilently();
};

void OverlaysTest::bottomSheetClosesAsTold_data()
{
    QTest::addColumn<int>("how"); // 0 apply, 1 scrim tap, 2 Escape, 3 drag down
    QTest::addColumn<bool>("applied");
    QTest::newRow("apply") << 0 << true;
    QTest::newRow("tap on the scrim") << 1 << false;
    QTest::newRow("Escape") << 2 << false;
    QTest::newRow("dragged down") << 3 << false;
}

void OverlaysTest::bottomSheetClosesAsTold()
{
    QFETCH(int, how);
    QFETCH(bool, applied);
    WindowFixture f;
    QPushButton* apply;
    QLineEdit* field;
    QLabel* title;
    // Qt clears this pointer when the sheet is deleted, which lets the test see the end of an
    // object it does not delete itself.
    QPointer<BottomSheet> sheet = new BottomSheet(f.page, sheetContent(apply, field, title));
    QObject::connect(apply, &QPushButton::clicked, sheet, &Overlay::accept);
    QSignalSpy closed(sheet.data(), &Overlay::closed);
    sheet->open();
    // It slides up to rest on the bottom edge of the window, over the whole width up to its maximum.
    QCOMPARE(sheet->geometry(), f.window.rect());
    // The sheet fills the window at once but its panel is still sliding, so the panel's place is
    // waited for.
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), f.window.rect().bottom());
    QTRY_VERIFY(sheet->panel()->geometry().top() > f.window.height() / 2);
    QCOMPARE(sheet->panel()->geometry().center().x(), f.window.rect().center().x());
    QVERIFY(apply->isVisible());

    // A tap inside the panel, off any control, closes nothing.
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    QCOMPARE(closed.count(), 0);

    switch (how) {
    case 0: QTest::mouseClick(apply, Qt::LeftButton); break;
    // The point is near the top of the window, while the panel's top was found below the middle at
    // 300, so the click lands on the scrim.
    case 1: QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20)); break;
    case 2: QTest::keyClick(field, Qt::Key_Escape); break;
    case 3: dragPanel(sheet, title, 150); break;
    }
    // No waiting here: the signal has to come while the event is handled, not at the end of the
    // slide.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed[0][0].toBool(), applied);
    // The window takes clicks again at once; the sheet slides out and goes.
    QCOMPARE(f.reachedAtButton(), f.underneath);
    QTRY_VERIFY(sheet.isNull());
    QCOMPARE(closed.count(), 1);
}

void OverlaysTest::bottomSheetIsModal()
{
    WindowFixture f;
    QPushButton* apply;
    QLineEdit* field;
    QLabel* title;
    f.underneath->setFocus();
    QPointer<BottomSheet> sheet = new BottomSheet(f.page, sheetContent(apply, field, title));
    sheet->open();
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), f.window.rect().bottom());
    // Clicks on the page land on the scrim; the keyboard stays inside the panel.
    QCOMPARE(f.reachedAtButton(), sheet.data());
    QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    // Three Tabs, then three Shift+Tabs. The content brings one field and one button, so three
    // steps are enough to run past the last control and show that the focus does not leave.
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), step < 3 ? Qt::Key_Tab : Qt::Key_Backtab,
                        step < 3 ? Qt::NoModifier : Qt::ShiftModifier);
        QVERIFY2(sheet->isAncestorOf(QApplication::focusWidget()), qPrintable(QString::number(step)));
    }
    // Following the window's size.
    f.window.resize(500, 900);
    QTRY_COMPARE(sheet->geometry(), f.window.rect());
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), f.window.rect().bottom());
    QCOMPARE(sheet->panel()->width(), 500);
    sheet->reject();
    // The focus goes back where it was.
    QCOMPARE(QApplication::focusWidget(), f.underneath);
}

void OverlaysTest::shortDragSettlesBack()
{
    WindowFixture f;
    QPushButton* apply;
    QLineEdit* field;
    QLabel* title;
    QPointer<BottomSheet> sheet = new BottomSheet(f.page, sheetContent(apply, field, title));
    QSignalSpy closed(sheet.data(), &Overlay::closed);
    sheet->open();
    QTRY_COMPARE(sheet->panel()->geometry().bottom(), f.window.rect().bottom());
    const QRect rest = sheet->panel()->geometry();
    dragPanel(sheet, title, 40);
    QCOMPARE(closed.count(), 0);
    QTRY_COMPARE(sheet->panel()->geometry(), rest);
    sheet->reject();
}

void OverlaysTest::dialogClosesAsTold_data()
{
    QTest::addColumn<int>("how"); // 0 confirm, 1 Annuler, 2 tap outside, 3 Escape
    QTest::addColumn<bool>("accepted");
    QTest::newRow("confirm") << 0 << true;
    QTest::newRow("Annuler") << 1 << false;
    QTest::newRow("tap outside") << 2 << false;
    QTest::newRow("Escape") << 3 << false;
}

void OverlaysTest::dialogClosesAsTold()
{
    QFETCH(int, how);
    QFETCH(bool, accepted);
    WindowFixture f;
    auto* content = new QLabel(QStringLiteral("Montant"));
    QPointer<dialogs::Frame> dialog =
        new dialogs::Frame(f.page, QStringLiteral("Remboursement"), content, QStringLiteral("Enregistrer"));
    QSignalSpy closed(dialog.data(), &Overlay::closed);
    dialog->open();
    QCOMPARE(dialog->title(), QStringLiteral("Remboursement"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Annuler"));
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Enregistrer"));
    QTRY_VERIFY(dialog->confirmButton()->isVisible());
    // Centred in the window.
    const QRect panel = dialog->panel()->geometry();
    // One pixel is allowed for rounding: the centre of an 800 wide window is 399, and a 401 wide
    // panel starting at 200 has its centre at 400.
    QVERIFY(qAbs(panel.center().x() - f.window.rect().center().x()) <= 1);
    QVERIFY(qAbs(panel.center().y() - f.window.rect().center().y()) <= 1);
    QCOMPARE(f.reachedAtButton(), dialog.data());
    QTest::mouseClick(content, Qt::LeftButton);
    QCOMPARE(closed.count(), 0);
    switch (how) {
    case 0: QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); break;
    case 1: QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); break;
    case 2: QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); break;
    // Goes to whatever holds the focus, so this row also needs the focus to be where Escape
    // reaches the dialog.
    case 3: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
    }
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed[0][0].toBool(), accepted);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(closed.count(), 1);
}

void OverlaysTest::closingTheScreenUnderneathClosesSilently()
{
    WindowFixture f;
    QPointer<dialogs::Frame> dialog = new dialogs::Frame(f.page, QStringLiteral("Titre"), new QLabel);
    bool heard = false;
    QObject::connect(dialog, &Overlay::closed, [&] { heard = true; });
    dialog->open();
    // Qt takes a deleted child off its parent, so the window will not delete the page twice. The
    // button goes with the page, so f.underneath and reachedAtButton() must not be used from here
    // on.
    delete f.page;
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(!heard);
}

QTEST_MAIN(OverlaysTest)
#include "overlays_test.moc"

/*
 * Drives a single-day picker and a date-range picker with mouse clicks and key presses, then
 * checks the chosen dates, the confirm button, the captions and the colours of the day cells. A
 * test builds its picker over the fixture's page, attaches any signal spies before opening it, and
 * waits for the calendar to be visible before clicking a day. Confirming emits picked and closes
 * with true, while cancelling closes with false and emits no picked. Most dates are fixed in March
 * 2024; the test about today works from the system clock.
 */
#include "test_fixtures.h"
#include "ui/calendar_view.h"
#include "ui/date_picker.h"
#include "ui/date_range_picker.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

namespace {

// Both bounds can be chosen themselves: 5 and 20 March are accepted, 4 and 21 March are refused.
const QDate first(2024, 3, 5);
const QDate last(2024, 3, 20);

QDate march(int day)
{
    return QDate(2024, 3, day);
}

// Clicks a day of the month on show, as the user would.
void clickDay(CalendarView* calendar, QDate day)
{
    // The rectangle is in the coordinates of the day area, which is why the click goes to that
    // widget and not to the calendar. An empty rectangle means the day has no cell on show.
    // QVERIFY2 then marks the test as failed but returns only from this helper, so the calling
    // test goes on.
    const QRect cell = calendar->dayRect(day);
    QVERIFY2(!cell.isEmpty(), qPrintable(day.toString(Qt::ISODate)));
    QTest::mouseClick(calendar->dayArea(), Qt::LeftButton, {}, cell.center());
}

}

// A shown window with a page to open the pickers over.
struct PickerFixture {
    QWidget window;
    // The page is created before the window is shown, so it becomes visible with it. A child added
    // to a window already on show would need its own show().
    QWidget* page = new QWidget(&window);
    PickerFixture()
    {
        window.resize(900, 800);
        page->resize(900, 800);
        window.show();
        QCoreApplication::processEvents();
    }
};

class DatePickersTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. The colour checks compare cells with theme
    // values, so the theme has to be in place by then.
    void initTestCase() { applyProgramTheme(); }
    void dayPickerKeepsToItsBounds();
    void dayPickerPreselection_data();
    void dayPickerPreselection();
    void dayPickerCancelReturnsNothing_data();
    void dayPickerCancelReturnsNothing();
    void keyboardStopsAtTheBounds();
    void captionsAreFrench();
    void rangeIsOrderedAndHighlighted();
    void rangeKeepsToItsBounds();
    void rangePreselectedAndCancelled_data();
    void rangePreselectedAndCancelled();
    void todayCarriesTheFrame_data();
    void todayCarriesTheFrame();
};

void DatePickersTest::dayPickerKeepsToItsBounds()
{
    PickerFixture f;
    auto* picker = new DatePicker(f.page, first, last);
    // The spies are attached before the picker opens, so no early signal is missed. They keep
    // copies of the arguments, so they can still be read after the picker has closed.
    QSignalSpy picked(picker, &DatePicker::picked);
    QSignalSpy closed(picker, &Overlay::closed);
    picker->open();
    QTRY_VERIFY(picker->calendar()->isVisible());
    QVERIFY(!picker->selectedDate());
    QVERIFY(!picker->confirmButton()->isEnabled());
    // "Valider" with nothing chosen does nothing.
    picker->accept();
    QCOMPARE(closed.count(), 0);
    // The days just outside the bounds, 4 and 21, are tried along with days further off. A refused
    // click must leave the selection empty, not move it to the nearest allowed day.
    for (QDate outside : {march(3), march(4), march(21), march(28)}) {
        clickDay(picker->calendar(), outside);
        QVERIFY2(!picker->selectedDate(), qPrintable(outside.toString(Qt::ISODate)));
        QVERIFY(!picker->confirmButton()->isEnabled());
    }
    clickDay(picker->calendar(), last);
    QCOMPARE(picker->selectedDate(), std::optional<QDate>(last));
    // A second click replaces the first choice: after 20 and then 10, only 10 March is reported.
    clickDay(picker->calendar(), march(10));
    QCOMPARE(picker->selectedDate(), std::optional<QDate>(march(10)));
    QVERIFY(picker->confirmButton()->isEnabled());
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked[0][0].toDate(), march(10));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed[0][0].toBool(), true);
}

void DatePickersTest::dayPickerPreselection_data()
{
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QDate>("selected");
    QTest::newRow("within the bounds") << march(12) << march(12);
    QTest::newRow("the first day") << first << first;
    // A preselected day outside the bounds is dropped, not moved to the nearest bound: 1 March
    // gives no selection instead of 5 March.
    QTest::newRow("before the first day") << march(1) << QDate();
    QTest::newRow("after the last day") << march(25) << QDate();
}

void DatePickersTest::dayPickerPreselection()
{
    QFETCH(QDate, initial);
    QFETCH(QDate, selected);
    PickerFixture f;
    auto* picker = new DatePicker(f.page, first, last, initial);
    picker->open();
    // Turning an empty selection into an invalid QDate lets one column of the table describe both
    // cases, and its isValid() then tells whether the button should be enabled.
    QCOMPARE(picker->selectedDate().value_or(QDate()), selected);
    QCOMPARE(picker->confirmButton()->isEnabled(), selected.isValid());
    picker->reject();
}

void DatePickersTest::dayPickerCancelReturnsNothing_data()
{
    QTest::addColumn<int>("how"); // 0 Annuler, 1 Escape, 2 tap outside
    QTest::newRow("Annuler") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("tap outside") << 2;
}

void DatePickersTest::dayPickerCancelReturnsNothing()
{
    QFETCH(int, how);
    PickerFixture f;
    // A QPointer, because the picker is expected to delete itself after closing and the last check
    // waits for that.
    QPointer<DatePicker> picker = new DatePicker(f.page, first, last, march(8));
    QSignalSpy picked(picker.data(), &DatePicker::picked);
    QSignalSpy closed(picker.data(), &Overlay::closed);
    picker->open();
    QTRY_VERIFY(picker->calendar()->isVisible());
    // Changes the choice from 8 to 14 March first, so that cancelling has something to discard.
    clickDay(picker->calendar(), march(14));
    QCOMPARE(picker->selectedDate(), std::optional<QDate>(march(14)));
    switch (how) {
    case 0: QTest::mouseClick(picker->cancelButton(), Qt::LeftButton); break;
    // Key presses go to the parent of the day area, the widget that takes the keyboard focus,
    // while clicks go to the day area itself.
    case 1: QTest::keyClick(picker->calendar()->dayArea()->parentWidget(), Qt::Key_Escape); break;
    // The click is sent to the overlay near its top left corner, away from the calendar and the
    // buttons.
    case 2: QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(3, 3)); break;
    }
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed[0][0].toBool(), false);
    QCOMPARE(picked.count(), 0);
    QTRY_VERIFY(picker.isNull());
}

void DatePickersTest::keyboardStopsAtTheBounds()
{
    PickerFixture f;
    auto* picker = new DatePicker(f.page, first, last, first);
    picker->open();
    QWidget* days = picker->calendar()->dayArea()->parentWidget();
    days->setFocus();
    // From 5 March, Left would lead to 4 March and Up to 27 February. Both are before the first
    // day, so the selection stays where it is.
    QTest::keyClick(days, Qt::Key_Left);
    QTest::keyClick(days, Qt::Key_Up);
    QCOMPARE(picker->selectedDate(), std::optional<QDate>(first));
    QTest::keyClick(days, Qt::Key_Right);
    QCOMPARE(picker->selectedDate(), std::optional<QDate>(march(6)));
    // Starting from 6 March, the steps of a week lead to 13 and 20 March; the remaining two would
    // pass the last day and must not.
    for (int step = 0; step < 4; ++step)
        QTest::keyClick(days, Qt::Key_Down);
    QVERIFY(*picker->selectedDate() <= last);
    picker->reject();
}

void DatePickersTest::captionsAreFrench()
{
    PickerFixture f;
    auto* picker = new DatePicker(f.page, first, last);
    picker->open();
    QCOMPARE(picker->title(), QStringLiteral("Choisir une date"));
    // findChild returns the first label found, so this also requires the title to come before the
    // other labels. The summary line is then looked up at index 1.
    QCOMPARE(picker->findChild<QLabel*>()->text(), QStringLiteral("Choisir une date"));
    const auto* view = picker->calendar()->findChild<QTableView*>();
    QVERIFY(view);
    // Weeks start on Monday.
    QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("lun."));
    // Row 0 of the calendar's model holds the names of the weekdays, and column 6 is the last day
    // of the week.
    QCOMPARE(view->model()->index(0, 6).data().toString(), QStringLiteral("dim."));
    // The button is reached by the object name that QCalendarWidget gives it inside Qt, since
    // there is no public accessor for it.
    const auto* month = picker->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("mars"));
    // The month's name is not under its menu arrow: the button is wide enough for its text.
    QVERIFY(month->width() >= month->fontMetrics().horizontalAdvance(month->text()));
    // The arrows need an accessible name so that assistive tools can announce them.
    for (const char* arrow : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"})
        QVERIFY(!picker->calendar()->findChild<QToolButton*>(QString::fromLatin1(arrow))->accessibleName().isEmpty());
    QCOMPARE(picker->cancelButton()->text(), QStringLiteral("Annuler"));
    QCOMPARE(picker->confirmButton()->text(), QStringLiteral("Valider"));
    // Nothing chosen yet: the line under the title says so rather than stay empty.
    QCOMPARE(picker->findChildren<QLabel*>().value(1)->text(), QStringLiteral("Aucune date choisie"));
    picker->reject();

    auto* chosen = new DatePicker(f.page, first, last, march(8));
    // Read without calling open(), so the summary has to be filled in as soon as the picker is
    // constructed.
    QCOMPARE(chosen->findChildren<QLabel*>().value(1)->text(), QStringLiteral("ven. 8 mars 2024"));
    chosen->reject();
    auto* range = new DateRangePicker(f.page, first, last);
    QCOMPARE(range->title(), QStringLiteral("Choisir une période"));
    QCOMPARE(range->summaryText(), QStringLiteral("Date de début – Date de fin"));
    range->reject();
}

void DatePickersTest::rangeIsOrderedAndHighlighted()
{
    PickerFixture f;
    auto* picker = new DateRangePicker(f.page, first, last);
    QSignalSpy picked(picker, &DateRangePicker::picked);
    picker->open();
    QTRY_VERIFY(picker->calendar()->isVisible());
    QVERIFY(!picker->confirmButton()->isEnabled());
    // The first click sets only the start, so the range is incomplete and cannot be confirmed yet.
    clickDay(picker->calendar(), march(15));
    QCOMPARE(picker->rangeStart(), std::optional<QDate>(march(15)));
    QVERIFY(!picker->rangeEnd());
    QVERIFY(!picker->confirmButton()->isEnabled());
    // An end before the start: the two swap.
    clickDay(picker->calendar(), march(8));
    QCOMPARE(picker->rangeStart(), std::optional<QDate>(march(8)));
    QCOMPARE(picker->rangeEnd(), std::optional<QDate>(march(15)));
    QVERIFY(picker->confirmButton()->isEnabled());
    QCOMPARE(picker->summaryText(), QStringLiteral("8 mars 2024 – 15 mars 2024"));
    // Days outside the bounds stay pale under a chosen range.
    QCOMPARE(picker->calendar()->dateTextFormat(march(2)).foreground().color(), QColor(0xFFB4C0C9));

    // Reads the colour a day was given through its text format. A day without a highlight has an
    // empty brush, whose colour is still a valid black, so such days are checked by brush style
    // instead.
    const auto background = [&](int day) { return picker->calendar()->dateTextFormat(march(day)).background().color(); };
    QCOMPARE(background(8), theme::primary);
    QCOMPARE(background(15), theme::primary);
    // For the range 8 to 15 March, the ends have the strong colour and 9 and 14 are the outermost
    // days with the light one. The days just beyond, 7 and 16, must have no background.
    QCOMPARE(background(9), theme::primaryContainer);
    QCOMPARE(background(14), theme::primaryContainer);
    QVERIFY(picker->calendar()->dateTextFormat(march(16)).background().style() == Qt::NoBrush);
    QVERIFY(picker->calendar()->dateTextFormat(march(7)).background().style() == Qt::NoBrush);

    // A third click starts a new range, and the old highlight goes.
    clickDay(picker->calendar(), march(18));
    QCOMPARE(picker->rangeStart(), std::optional<QDate>(march(18)));
    QVERIFY(!picker->rangeEnd());
    QVERIFY(!picker->confirmButton()->isEnabled());
    // 10 March lay inside the old range of 8 to 15, so a highlight left over from it would show
    // here.
    QVERIFY(picker->calendar()->dateTextFormat(march(10)).background().style() == Qt::NoBrush);
    // The same day twice is a range of one day.
    clickDay(picker->calendar(), march(18));
    QCOMPARE(picker->rangeEnd(), std::optional<QDate>(march(18)));
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked[0][0].toDate(), march(18));
    QCOMPARE(picked[0][1].toDate(), march(18));
}

void DatePickersTest::rangeKeepsToItsBounds()
{
    PickerFixture f;
    auto* picker = new DateRangePicker(f.page, first, last);
    picker->open();
    QTRY_VERIFY(picker->calendar()->isVisible());
    clickDay(picker->calendar(), march(2));
    QVERIFY(!picker->rangeStart());
    clickDay(picker->calendar(), march(10));
    // A refused click on the end keeps the start already chosen, so the range can still be
    // completed.
    clickDay(picker->calendar(), march(27));
    QCOMPARE(picker->rangeStart(), std::optional<QDate>(march(10)));
    QVERIFY(!picker->rangeEnd());
    QVERIFY(!picker->confirmButton()->isEnabled());
    // Enter on the day under the keyboard cursor sets the end.
    QWidget* days = picker->calendar()->dayArea()->parentWidget();
    days->setFocus();
    // The cursor is still on 10 March after the refused click, so two steps to the right reach 12
    // March. Unlike in the day picker, moving the cursor chooses nothing until Return is pressed.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Right);
    QVERIFY(!picker->rangeEnd());
    QTest::keyClick(days, Qt::Key_Return);
    QCOMPARE(picker->rangeEnd(), std::optional<QDate>(march(12)));
    picker->reject();
}

void DatePickersTest::rangePreselectedAndCancelled_data()
{
    QTest::addColumn<QDate>("initialStart");
    QTest::addColumn<QDate>("initialEnd");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::newRow("in order") << march(6) << march(12) << march(6) << march(12);
    QTest::newRow("reversed") << march(12) << march(6) << march(6) << march(12);
    // One end outside the bounds discards the whole range; it is not cut down to 5 to 12 March.
    QTest::newRow("partly outside the bounds") << march(1) << march(12) << QDate() << QDate();
}

void DatePickersTest::rangePreselectedAndCancelled()
{
    QFETCH(QDate, initialStart);
    QFETCH(QDate, initialEnd);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    PickerFixture f;
    auto* picker = new DateRangePicker(f.page, first, last, DateRangePicker::Range{initialStart, initialEnd});
    QSignalSpy picked(picker, &DateRangePicker::picked);
    QSignalSpy closed(picker, &Overlay::closed);
    picker->open();
    QCOMPARE(picker->rangeStart().value_or(QDate()), start);
    QCOMPARE(picker->rangeEnd().value_or(QDate()), end);
    QCOMPARE(picker->confirmButton()->isEnabled(), start.isValid());
    // 9 March lies inside the range of 6 to 12, so its light colour shows that a preselected range
    // is highlighted without any click.
    if (start.isValid())
        QCOMPARE(picker->calendar()->dateTextFormat(march(9)).background().color(), theme::primaryContainer);
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed[0][0].toBool(), false);
    QCOMPARE(picked.count(), 0);
}

void DatePickersTest::todayCarriesTheFrame_data()
{
    QTest::addColumn<QLocale>("programLocale");
    QTest::addColumn<bool>("range");
    QTest::addColumn<int>("daysAhead"); // how far after today the last day that can be chosen lies
    // The program's own default locale starts weeks on Sunday; the calendars start them on Monday.
    // clang-format off
    QTest::newRow("day, weeks from Sunday")          << QLocale(QLocale::English, QLocale::UnitedStates) << false << 0;
    QTest::newRow("range, weeks from Sunday")        << QLocale(QLocale::English, QLocale::UnitedStates) << true  << 0;
    QTest::newRow("range ten years ahead, Sunday")   << QLocale(QLocale::English, QLocale::UnitedStates) << true  << 3650;
    QTest::newRow("day, weeks from Saturday")        << QLocale(QLocale::Arabic, QLocale::Egypt)         << false << 0;
    QTest::newRow("range, weeks from Saturday")      << QLocale(QLocale::Arabic, QLocale::Egypt)         << true  << 0;
    QTest::newRow("day, weeks from Monday")          << QLocale(QLocale::French, QLocale::France)        << false << 0;
    // clang-format on
}

// Opened with nothing chosen, a picker frames today (its keyboard cursor), whatever locale the
// program runs in, and the arrows move from there.
void DatePickersTest::todayCarriesTheFrame()
{
    QFETCH(QLocale, programLocale);
    QFETCH(bool, range);
    QFETCH(int, daysAhead);
    // A default-constructed QLocale takes the current default, so it has to be made before
    // setDefault replaces it. The guard puts it back even when a failed check returns early, which
    // keeps later rows and tests unaffected.
    const QLocale before;
    QLocale::setDefault(programLocale);
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    PickerFixture f;
    const QDate today = QDate::currentDate();
    // These local bounds hide the March constants of the same names. With the first day 60 days
    // back, yesterday can always be chosen.
    const QDate first = today.addDays(-60);
    const QDate last = today.addDays(daysAhead);
    DateRangePicker* rangePicker = range ? new DateRangePicker(f.page, first, last) : nullptr;
    DatePicker* dayPicker = range ? nullptr : new DatePicker(f.page, first, last);
    // The two picker classes share only a base, so the cast is needed to give the conditional
    // expression one type. Only one of the two pointers is set in each row.
    Overlay* picker = range ? static_cast<Overlay*>(rangePicker) : dayPicker;
    CalendarView* calendar = range ? rangePicker->calendar() : dayPicker->calendar();
    picker->open();
    QTRY_VERIFY(calendar->isVisible());
    const auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(view);
    QVERIFY(!calendar->dayRect(today).isEmpty());
    // The view's current index is its keyboard cursor. Comparing its rectangle with today's cell
    // shows that the cursor and the calendar's own layout agree on where today is.
    QCOMPARE(view->visualRect(view->currentIndex()), calendar->dayRect(today));

    // Left from the frame is the day before today.
    QWidget* days = calendar->dayArea()->parentWidget();
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Left);
    // In the day picker the arrow key already selects; in the range picker it only moves the
    // cursor, so Return is needed to set the start.
    if (range) {
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(rangePicker->rangeStart(), std::optional<QDate>(today.addDays(-1)));
    } else {
        QCOMPARE(dayPicker->selectedDate(), std::optional<QDate>(today.addDays(-1)));
    }
    picker->reject();
}

QTEST_MAIN(DatePickersTest)
#include "date_pickers_test.moc"

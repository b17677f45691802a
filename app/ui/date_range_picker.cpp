/*
 * Lets the user build a range from two chosen days on one calendar. Clicks arrive through the
 * calendar's signal and Enter or Space through an event filter; both end in chooseDay(), which
 * updates start and end. refresh() then redraws the highlight, the summary and the confirm button
 * from those two values, so it must run after they change. Once both are set, start is never after
 * end.
 */
#include "date_range_picker.h"

#include "calendar_view.h"
#include "theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

DateRangePicker::DateRangePicker(QWidget* anchor, QDate first, QDate last, std::optional<Range> initial)
    : DateRangePicker(anchor, CalendarView::withSummary(first, last, 14), initial)
{
}

DateRangePicker::DateRangePicker(QWidget* anchor, CalendarView::WithSummary parts, std::optional<Range> initial)
    : dialogs::Frame(anchor, QStringLiteral("Choisir une période"), parts.content), days(parts.days),
      summary(parts.summary)
{
    const auto within = [this](QDate day) {
        return day.isValid() && day >= days->minimumDate() && day <= days->maximumDate();
    };
    // Both ends must be in bounds, or the whole initial range is dropped. Ends given in reverse
    // are put in order.
    if (initial && within(initial->start) && within(initial->end)) {
        start = qMin(initial->start, initial->end);
        end = qMax(initial->start, initial->end);
        days->setSelectedDate(*end);
        // Selecting the end turns the calendar to its month, so the page is set afterwards: for 28
        // February to 3 March, February shows.
        days->setCurrentPage(start->year(), start->month());
    }
    // Only a click or Enter sets an end; the arrow keys just move the cursor.
    connect(days, &QCalendarWidget::clicked, this, &DateRangePicker::chooseDay);
    // The keys are watched on the day area's parent, the same widget that eventFilter() compares
    // with.
    if (QWidget* area = days->dayArea())
        area->parentWidget()->installEventFilter(this);
    refresh();
}

void DateRangePicker::chooseDay(QDate day)
{
    if (!day.isValid() || day < days->minimumDate() || day > days->maximumDate())
        return;
    // Clicking the 8th and then the 5th gives 5 to 8; a further click on the 12th starts again
    // with 12 and no end. Clicking one day twice gives a range of that single day.
    if (!start || end) {
        start = day;
        end.reset();
    } else if (day < *start) {
        end = start;
        start = day;
    } else {
        end = day;
    }
    refresh();
}

void DateRangePicker::refresh()
{
    // The old highlight goes first, or days of the previous range would stay coloured.
    days->clearDayFormats();
    QTextCharFormat inside;
    inside.setBackground(theme::primaryContainer);
    inside.setForeground(theme::onSurface);
    QTextCharFormat edge;
    edge.setBackground(theme::primary);
    edge.setForeground(theme::onPrimary);
    edge.setFontWeight(QFont::Bold);
    // Only the days strictly between the ends get the lighter look: for 5 to 8, the 6th and 7th. A
    // range of one or two days has none.
    if (start && end)
        for (QDate day = start->addDays(1); day < *end; day = day.addDays(1))
            days->setDateTextFormat(day, inside);
    if (start)
        days->setDateTextFormat(*start, edge);
    if (end)
        days->setDateTextFormat(*end, edge);
    // The calendar's own selection is the last day clicked, always an end of the range.
    days->setSelectionVisible(start.has_value());
    summary->setText(summaryText());
    confirmButton()->setEnabled(start && end);
}

QString DateRangePicker::summaryText() const
{
    const auto written = [](const std::optional<QDate>& day, const QString& missing) {
        return day ? CalendarView::shortDay(*day) : missing;
    };
    return written(start, QStringLiteral("Date de début")) + QStringLiteral(" – ")
           + written(end, QStringLiteral("Date de fin"));
}

void DateRangePicker::accept()
{
    if (!start || !end || isClosing())
        return;
    emit picked(*start, *end);
    dialogs::Frame::accept();
}

bool DateRangePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The null check comes before the parent is read.
    if (event->type() == QEvent::KeyPress && days->dayArea() && watched == days->dayArea()->parentWidget()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            chooseDay(days->selectedDate());
            // Returning true stops the key here, so the calendar does not handle it as well.
            return true;
        }
    }
    return dialogs::Frame::eventFilter(watched, event);
}

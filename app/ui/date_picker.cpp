/*
 * Keeps the chosen day, the calendar's highlight, the summary line and the confirm button in step.
 * Clicks and cursor moves both go through choose(), and accept() hands the result out.
 */
#include "date_picker.h"

#include "calendar_view.h"
#include "theme.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

DatePicker::DatePicker(QWidget* anchor, QDate first, QDate last, std::optional<QDate> initial)
    : DatePicker(anchor, CalendarView::withSummary(first, last, 16), initial)
{
}

// The calendar and summary are built before this constructor runs, because the base frame needs
// their content widget.
DatePicker::DatePicker(QWidget* anchor, CalendarView::WithSummary parts, std::optional<QDate> initial)
    : dialogs::Frame(anchor, QStringLiteral("Choisir une date"), parts.content), days(parts.days), summary(parts.summary)
{
    if (initial && initial->isValid() && *initial >= days->minimumDate() && *initial <= days->maximumDate()) {
        days->setSelectedDate(*initial);
        choose(*initial);
    } else {
        days->setSelectionVisible(false);
        choose(QDate());
    }
    // A click on a day, or a move of the keyboard cursor, chooses it. Days outside the bounds
    // answer neither.
    connect(days, &QCalendarWidget::clicked, this, &DatePicker::choose);
    // Both signals are needed: clicking the day that is already current changes no selection and
    // emits clicked alone.
    connect(days, &QCalendarWidget::selectionChanged, this, [this] { choose(days->selectedDate()); });
}

void DatePicker::choose(QDate day)
{
    // A day that is invalid or out of bounds leaves an earlier choice in place.
    if (day.isValid() && day >= days->minimumDate() && day <= days->maximumDate()) {
        chosen = day;
        days->setSelectionVisible(true);
        summary->setText(CalendarView::longDay(day));
    } else if (!chosen) {
        summary->setText(QStringLiteral("Aucune date choisie"));
    }
    confirmButton()->setEnabled(chosen.has_value());
}

void DatePicker::accept()
{
    if (!chosen || isClosing())
        return;
    emit picked(*chosen);
    dialogs::Frame::accept();
}

#pragma once

#include <QCalendarWidget>

class QLabel;

// A month calendar bounded by a first and a last day: days outside cannot be chosen and look pale.
// It speaks French like the rest of the program: month and day names, weeks from Monday.
class CalendarView : public QCalendarWidget {
    Q_OBJECT
public:
    CalendarView(QDate first, QDate last, QWidget* parent = nullptr);

    // Whether the calendar's current day shows as selected; hidden while nothing is chosen.
    void setSelectionVisible(bool visible);
    // Clears the looks given to single days, except the pale days outside the bounds.
    void clearDayFormats();

    // The program's date texts: "ven. 8 mars 2024", "8 mars 2024".
    static QString longDay(QDate day);
    static QString shortDay(QDate day);

    // The widget that holds the days, and where a day of the month on show sits in it (empty when
    // the day is not on show). For keyboard handling and tests.
    QWidget* dayArea() const;
    QRect dayRect(QDate day) const;

    // A picker's content: a summary line of what is chosen above a bounded calendar.
    struct WithSummary {
        QWidget* content;
        QLabel* summary;
        CalendarView* days;
    };
    static WithSummary withSummary(QDate first, QDate last, qreal summaryPointSize);

private:
    void paleOutsideDays(int year, int month);
};

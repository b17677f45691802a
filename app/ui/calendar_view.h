#pragma once

#include <QCalendarWidget>

class QLabel;

// A month calendar bounded by a first and a last day: days outside cannot be chosen. Its captions
// are the toolkit's own, in English (United States), like every built-in text of the program.
class CalendarView : public QCalendarWidget {
    Q_OBJECT
public:
    CalendarView(QDate first, QDate last, QWidget* parent = nullptr);

    // Whether the calendar's current day shows as selected; hidden while nothing is chosen.
    void setSelectionVisible(bool visible);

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

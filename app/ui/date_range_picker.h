#pragma once

#include "calendar_view.h"
#include "dialogs.h"

#include <optional>

class QLabel;

// A modal dialog to choose a range of whole days between a first and a last day. The first click
// on a day sets the start, the second the end (the two are swapped when the end comes first), a third
// starts a new range. The range shows highlighted. "Valider" is enabled once both ends are chosen and
// emits picked(start, end); "Annuler", Escape or a tap outside choose nothing.
class DateRangePicker : public dialogs::Frame {
    Q_OBJECT
public:
    struct Range {
        QDate start;
        QDate end;
    };
    // `initial` is preselected when both its ends lie within the bounds.
    DateRangePicker(QWidget* anchor, QDate first, QDate last, std::optional<Range> initial = std::nullopt);

    std::optional<QDate> rangeStart() const { return start; }
    std::optional<QDate> rangeEnd() const { return end; }
    CalendarView* calendar() const { return days; }
    QString summaryText() const;

public slots:
    void accept() override;
    // A click (or Enter) on a day.
    void chooseDay(QDate day);

signals:
    void picked(QDate start, QDate end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DateRangePicker(QWidget* anchor, CalendarView::WithSummary parts, std::optional<Range> initial);
    void refresh();

    CalendarView* days;
    QLabel* summary;
    std::optional<QDate> start;
    std::optional<QDate> end;
};

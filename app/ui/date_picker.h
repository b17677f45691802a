#pragma once

#include "calendar_view.h"
#include "dialogs.h"

#include <optional>

class QLabel;

// A modal dialog to choose one day between a first and a last day (both included); days outside
// cannot be chosen. "Valider" is enabled once a day is chosen and emits picked(day); "Annuler", Escape
// or a tap outside choose nothing. Either way closed(accepted) follows and the dialog deletes itself.
class DatePicker : public dialogs::Frame {
    Q_OBJECT
public:
    // `initial` is preselected when it lies within the bounds; without it no day is selected.
    DatePicker(QWidget* anchor, QDate first, QDate last, std::optional<QDate> initial = std::nullopt);

    std::optional<QDate> selectedDate() const { return chosen; }
    CalendarView* calendar() const { return days; }

public slots:
    void accept() override;

signals:
    void picked(QDate day);

private:
    DatePicker(QWidget* anchor, CalendarView::WithSummary parts, std::optional<QDate> initial);
    void choose(QDate day);

    CalendarView* days;
    QLabel* summary;
    std::optional<QDate> chosen;
};

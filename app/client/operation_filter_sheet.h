#pragma once

#include "operation_filters.h"

#include <QPointer>
#include <QWidget>

class BottomSheet;
class DatePicker;
class QComboBox;
class QPushButton;

// The content of the sheet that narrows the operations list. It works on its own copy of the
// filters; only its two buttons hand them over. Closing the sheet any other way drops the choices.
class OperationFilterSheet : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet over `page`'s window, with `applied` as first choices.
    static OperationFilterSheet* open(QWidget* page, const std::vector<FilterCard>& cards,
                                      const OperationFilters& applied);

    const OperationFilters& choices() const { return chosen; }
    BottomSheet* sheet() const { return holder; }
    QComboBox* cardField() const { return card; }
    QPushButton* startRow() const { return start; }
    QPushButton* endRow() const { return end; }
    QPushButton* resetButton() const { return reset; }
    QPushButton* applyButton() const { return apply; }
    // The day picker on show, if any (for tests).
    DatePicker* openPicker() const;

signals:
    void applyRequested(const OperationFilters& choices);
    void resetRequested();

private:
    OperationFilterSheet(const std::vector<FilterCard>& cards, const OperationFilters& applied);
    void pickDay(std::optional<QDate> OperationFilters::*choice);
    void refreshRows();

    OperationFilters chosen;
    BottomSheet* holder = nullptr;
    QComboBox* card;
    QPushButton* start;
    QPushButton* end;
    QPushButton* reset;
    QPushButton* apply;
    QPointer<DatePicker> picker;
};

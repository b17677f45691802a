#include "calendar_view.h"

#include "icons.h"
#include "theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QTableView* daysView(const QCalendarWidget* calendar)
{
    return calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

}

CalendarView::CalendarView(QDate first, QDate last, QWidget* parent) : QCalendarWidget(parent)
{
    setLocale(QLocale(QLocale::French, QLocale::France));
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setGridVisible(false);
    setDateRange(first, last);
    // A change of locale that moves the first day of the week (the program's default locale starts
    // weeks on Sunday) shifts every day by a column under the keyboard cursor and the selection,
    // which then sit on the day after the selected one. Selecting the day again puts them back.
    setSelectedDate(selectedDate());
    // Week-ends look like other days.
    QTextCharFormat plain;
    plain.setForeground(theme::onSurface);
    setWeekdayTextFormat(Qt::Saturday, plain);
    setWeekdayTextFormat(Qt::Sunday, plain);
    setMinimumSize(320, 280);
    setSelectionVisible(true);
    // Days that cannot be chosen look it: pale, on the same background as the others.
    if (QTableView* view = daysView(this)) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, theme::onPrimary);
        // Days of the months before and after are drawn in the disabled text colour.
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xFFB4C0C9));
        view->setPalette(palette);
    }
    // The month arrows in the program's own icons, named for screen readers; the style sheet draws the
    // bar over them.
    const struct {
        const char* name;
        const char* icon;
        const char* said;
    } arrows[] = {{"qt_calendar_prevmonth", "chevron_left", "Mois précédent"},
                  {"qt_calendar_nextmonth", "chevron_right", "Mois suivant"}};
    for (const auto& arrow : arrows)
        if (auto* button = findChild<QToolButton*>(QString::fromLatin1(arrow.name))) {
            button->setIcon(icons::icon(QString::fromLatin1(arrow.icon), theme::onSurface, 24));
            button->setIconSize(QSize(24, 24));
            button->setToolTip(QString::fromUtf8(arrow.said));
            button->setAccessibleName(button->toolTip());
        }
    connect(this, &QCalendarWidget::currentPageChanged, this, &CalendarView::paleOutsideDays);
    paleOutsideDays(yearShown(), monthShown());
}

void CalendarView::paleOutsideDays(int year, int month)
{
    QTextCharFormat pale;
    pale.setForeground(QColor(0xFFB4C0C9));
    // The grid shows at most the six days before and the fourteen after the month.
    const QDate firstShown = QDate(year, month, 1).addDays(-7);
    for (QDate day = firstShown; day <= firstShown.addDays(50); day = day.addDays(1))
        if (day < minimumDate() || day > maximumDate())
            setDateTextFormat(day, pale);
}

void CalendarView::clearDayFormats()
{
    setDateTextFormat(QDate(), QTextCharFormat());
    paleOutsideDays(yearShown(), monthShown());
}

QString CalendarView::longDay(QDate day)
{
    return QLocale(QLocale::French, QLocale::France).toString(day, QStringLiteral("ddd d MMMM yyyy"));
}

QString CalendarView::shortDay(QDate day)
{
    return QLocale(QLocale::French, QLocale::France).toString(day, QStringLiteral("d MMM yyyy"));
}

void CalendarView::setSelectionVisible(bool visible)
{
    QTableView* view = daysView(this);
    if (!view)
        return;
    QPalette palette = view->palette();
    if (visible) {
        palette.setColor(QPalette::Highlight, theme::primary);
        palette.setColor(QPalette::HighlightedText, theme::onPrimary);
    } else {
        palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    }
    view->setPalette(palette);
}

QWidget* CalendarView::dayArea() const
{
    QTableView* view = daysView(this);
    return view ? view->viewport() : nullptr;
}

QRect CalendarView::dayRect(QDate day) const
{
    QTableView* view = daysView(this);
    if (!view || !day.isValid())
        return QRect();
    const QAbstractItemModel* model = view->model();
    const int firstRow = horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int firstColumn = verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    const auto cell = [&](int index) { return model->index(firstRow + index / 7, firstColumn + index % 7); };
    // The grid shows six weeks; the first cell reading 1 is the first of the month on show (the
    // days of the month before are its last days).
    int firstOfMonth = -1;
    for (int index = 0; index < 42; ++index)
        if (model->data(cell(index), Qt::DisplayRole).toInt() == 1) {
            firstOfMonth = index;
            break;
        }
    if (firstOfMonth < 0)
        return QRect();
    const int index = firstOfMonth + int(QDate(yearShown(), monthShown(), 1).daysTo(day));
    if (index < 0 || index >= 42)
        return QRect();
    return view->visualRect(cell(index));
}

CalendarView::WithSummary CalendarView::withSummary(QDate first, QDate last, qreal summaryPointSize)
{
    WithSummary parts;
    parts.content = new QWidget;
    auto* layout = new QVBoxLayout(parts.content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    parts.summary = new QLabel(parts.content);
    parts.summary->setFont(theme::font(summaryPointSize, QFont::DemiBold));
    parts.summary->setMinimumHeight(parts.summary->fontMetrics().height());
    parts.days = new CalendarView(first, last, parts.content);
    layout->addWidget(parts.summary);
    layout->addWidget(parts.days, 1);
    return parts;
}

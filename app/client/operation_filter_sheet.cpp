/*
 * Lets the client choose a card and a first and last day to filter the operations by. open builds
 * the form from the filters in force and puts it in a BottomSheet; the controls then edit the
 * form's own copy, chosen. Nothing reaches the page until a button is pressed: one sends chosen,
 * the other asks for a reset, and both then close the sheet. Dismissing the sheet in another way
 * emits neither signal from here.
 */
#include "operation_filter_sheet.h"

#include "ui/bottom_sheet.h"
#include "ui/date_picker.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The days the picker offers: from the first day of 2020 to the day it opens.
const QDate firstDay(2020, 1, 1);

// The row is made without a text; refreshRows supplies it, so a new row must be added there too.
QPushButton* dateRow(const QString& icon, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("outlined"));
    row->setIcon(icons::icon(icon, theme::primary, 22));
    row->setIconSize(QSize(22, 22));
    row->setCursor(Qt::PointingHandCursor);
    theme::setKind(row, theme::Kind::FieldButton);
    return row;
}

// Month and day are padded to two digits: 5 March 2024 reads 2024-03-05.
QString dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

}

OperationFilterSheet* OperationFilterSheet::open(QWidget* page, const std::vector<FilterCard>& cards,
                                                 const OperationFilters& applied)
{
    // The form comes first because the sheet needs it as content, and holder is set right after
    // because the button handlers use it. Both must be done before the sheet opens. The form is
    // returned so that the caller can connect to its signals.
    auto* content = new OperationFilterSheet(cards, applied);
    content->holder = new BottomSheet(page, content);
    content->holder->open();
    return content;
}

OperationFilterSheet::OperationFilterSheet(const std::vector<FilterCard>& cards, const OperationFilters& applied)
    : chosen(applied)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Filtrer les opérations"), this);
    title->setFont(theme::font(14, QFont::Bold));
    layout->addWidget(title);

    auto* cardLabel = new QLabel(QStringLiteral("Carte"), this);
    cardLabel->setFont(theme::font(9.5, QFont::DemiBold));
    theme::setKind(cardLabel, theme::Kind::MutedText);
    card = new QComboBox(this);
    card->setAccessibleName(QStringLiteral("Carte"));
    // A styled delegate, so that the list's rows follow the style sheet.
    card->setItemDelegate(new QStyledItemDelegate(card));
    card->setMinimumHeight(44);
    theme::setKind(card, theme::Kind::OwnArrowCombo);
    // The style sheet hides the platform's arrow; the field draws its own.
    auto* arrowRow = new QHBoxLayout(card);
    arrowRow->setContentsMargins(0, 0, 12, 0);
    arrowRow->addStretch(1);
    QLabel* arrow = icons::label(QStringLiteral("expand_more"), theme::muted, 24, card);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrowRow->addWidget(arrow);
    // This entry is given no data, unlike the cards below. The handler relies on that: an invalid
    // id means no card filter.
    card->addItem(QStringLiteral("Toutes les cartes"));
    for (const FilterCard& each : cards)
        card->addItem(each.text, QVariant::fromValue(each.id));
    // A card applied earlier that the list no longer holds leaves the field blank; the choice stays.
    card->setCurrentIndex(chosen.cardId ? card->findData(QVariant::fromValue(*chosen.cardId)) : 0);
    // activated is sent when the user picks an entry, not when the code sets the index. Setting
    // the initial index therefore leaves chosen.cardId alone, even when the field ends up blank.
    connect(card, &QComboBox::activated, this, [this](int index) {
        // With cards 7 and 9, index 0 has no data and clears the filter, while index 2 gives 9.
        const QVariant id = card->itemData(index);
        chosen.cardId = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    auto* cardColumn = new QVBoxLayout;
    cardColumn->setSpacing(6);
    cardColumn->addWidget(cardLabel);
    cardColumn->addWidget(card);
    layout->addLayout(cardColumn);

    start = dateRow(QStringLiteral("calendar_today"), this);
    end = dateRow(QStringLiteral("event"), this);
    // One method serves both rows; the member pointer tells it which of the two days to write.
    connect(start, &QPushButton::clicked, this, [this] { pickDay(&OperationFilters::startDate); });
    connect(end, &QPushButton::clicked, this, [this] { pickDay(&OperationFilters::endDate); });
    layout->addWidget(start);
    layout->addWidget(end);
    // Has to follow the creation of both rows, since it writes to both. It also shows the days
    // already applied.
    refreshRows();

    auto* buttons = new QHBoxLayout;
    reset = new QPushButton(QStringLiteral("Réinitialiser"), this);
    reset->setObjectName(QStringLiteral("text"));
    apply = new QPushButton(QStringLiteral("Appliquer"), this);
    apply->setObjectName(QStringLiteral("filled"));
    for (QPushButton* button : {reset, apply})
        button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, [this] {
        // The buttons can still be clicked while the sheet closes; this keeps a double click from
        // sending the filters twice.
        if (holder->isClosing())
            return;
        // Sent before the sheet is told to close, while the form and its choices are certainly
        // still there.
        emit applyRequested(chosen);
        holder->accept();
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        if (holder->isClosing())
            return;
        // chosen is neither cleared nor sent: whoever receives the signal drops the filters, and
        // the next form starts from what it is then given.
        emit resetRequested();
        holder->accept();
    });
}

DatePicker* OperationFilterSheet::openPicker() const
{
    return picker;
}

void OperationFilterSheet::pickDay(std::optional<QDate> OperationFilters::*choice)
{
    // No day preselected, whatever the choice holds; cancelling leaves it as it was.
    picker = new DatePicker(this, firstDay, QDate::currentDate());
    // The member pointer is captured by value, as the day arrives after pickDay has returned. For
    // the start row, chosen.*choice is chosen.startDate. The new day stays in the form until it is
    // applied.
    connect(picker, &DatePicker::picked, this, [this, choice](QDate day) {
        chosen.*choice = day;
        refreshRows();
    });
    picker->open();
}

void OperationFilterSheet::refreshRows()
{
    // A chosen day shows as "Du : 2024-03-05"; without one the row shows what it is for. Both rows
    // are rewritten on each call, so the caller need not say which one changed.
    start->setText(chosen.startDate ? QStringLiteral("Du : ") + dayText(*chosen.startDate)
                                    : QStringLiteral("Date de début"));
    end->setText(chosen.endDate ? QStringLiteral("Au : ") + dayText(*chosen.endDate) : QStringLiteral("Date de fin"));
}

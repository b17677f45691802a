#include "operations_page.h"

#include "values/answer_values.h"
#include "client_widgets.h"
#include "operation_filter_sheet.h"
#include "row_delegate.h"
#include "tontine_api/failures.h"
#include "tontine_api/json_read.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/bottom_sheet.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/progress_indicator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

// The first "T" becomes a blank and the text stops after the minutes. A shorter text stays whole.
QString dateText(const QString& value)
{
    QString text = value;
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t >= 0)
        text[t] = QLatin1Char(' ');
    return text.left(16);
}

RowListModel::Row operationRow(const Json& operation)
{
    RowListModel::Row row;
    row.title = answer_values::stringOr(operation, "type", QStringLiteral("Opération"));
    // Down and to the left for exactly "RETRAIT"; up and to the right for everything else.
    row.icon = operation.value("type", Json()) == "RETRAIT" ? QStringLiteral("south_west") : QStringLiteral("north_east");
    row.trailing = answer_values::requireAmount(operation, "amount");
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("Carte : "), answer_values::plainOr(operation, "card_code")},
        {QStringLiteral("Groupe : "), answer_values::plainOr(operation, "group")},
        {QStringLiteral("Date : "), dateText(answer_values::plainOr(operation, "date"))},
        {QStringLiteral("Effectuée par : "), answer_values::plainOr(operation, "operator")},
        {QStringLiteral("État : "), answer_values::plainOr(operation, "status")},
    };
    for (const auto& [label, value] : lines)
        if (!value.isEmpty())
            row.lines.append(label + value);
    return row;
}

}

OperationsPage::OperationsPage(TontineApi& api, QWidget* parent)
    : TabPage(parent), api(api), asyncView(new AsyncView(this, QStringLiteral("Impossible de charger les opérations.")))
{
    reload();
}

void OperationsPage::redraw()
{
    requestCards();
}

void OperationsPage::reload()
{
    waitingForCards = false;
    // The list area is drawn anew when a reload starts and again when its answer arrives; each time
    // the card list is asked again.
    requestCards();
    const OperationFilters asked = applied;
    asyncView->load([this, asked] { return api.operations(asked.cardId, asked.startDate, asked.endDate); },
                    [this](Json operations) -> QWidget* {
                        rows = operationRows(operations);
                        requestCards();
                        return buildContent();
                    });
}

void OperationsPage::filter()
{
    if (!cards || (sheet && !sheet->sheet()->isClosing()))
        return;
    sheet = OperationFilterSheet::open(this, *cards, applied);
    connect(sheet, &OperationFilterSheet::applyRequested, this, [this](const OperationFilters& choices) {
        applied = choices;
        reload();
        if (button)
            button->setText(filterLabel());
    });
    connect(sheet, &OperationFilterSheet::resetRequested, this, [this] {
        applied = {};
        reload();
        if (button)
            button->setText(filterLabel());
    });
}

std::vector<RowListModel::Row> OperationsPage::operationRows(const Json& operations)
{
    std::vector<RowListModel::Row> rows;
    rows.reserve(answer_values::requireObjects(operations).size());
    for (const Json& operation : operations)
        rows.push_back(operationRow(operation));
    return rows;
}

std::vector<FilterCard> OperationsPage::filterCards(const Json& dashboard)
{
    std::vector<FilterCard> result;
    const Json cards = answer_values::requireList(dashboard, "cards");
    for (const Json& card : answer_values::requireObjects(cards)) {
        const auto id = card.find("id");
        if (id == card.end() || !id->is_number_integer())
            throw TypeFailure("a card id is not an integer");
        result.push_back({id->get<qint64>(), answer_values::plainOr(card, "code", QStringLiteral("Non attribué"))
                                                 + QStringLiteral(" — ")
                                                 + answer_values::plainOr(card, "name", QStringLiteral("Carnet"))});
    }
    return result;
}

void OperationsPage::requestCards()
{
    readCards(++latestCardRequest);
}

QCoro::Task<> OperationsPage::readCards(quint64 number)
{
    QPointer<OperationsPage> self(this);
    std::optional<std::vector<FilterCard>> read;
    try {
        read = filterCards(co_await api.dashboard());
    } catch (...) {
        // A failed or unreadable answer leaves the last good card list in use.
    }
    if (!self || number != self->latestCardRequest)
        co_return;
    self->cardsFailed = !read;
    if (read)
        self->cards = std::move(read);
    if (self->waitingForCards && !self->asyncView->isLoading())
        self->showAgain();
}

void OperationsPage::showAgain()
{
    asyncView->load([this]() -> QCoro::Task<QWidget*> { co_return buildContent(); });
}

QWidget* OperationsPage::buildContent()
{
    // Without any card list the filter cannot be offered: the list waits for one, and shows the
    // error text when the card list could not be read at all.
    waitingForCards = !cards;
    if (!cards) {
        if (cardsFailed)
            return nullptr;
        auto* waiting = new QWidget;
        auto* centre = new QVBoxLayout(waiting);
        centre->addWidget(new ProgressIndicator(40), 0, Qt::AlignCenter);
        return waiting;
    }

    QVBoxLayout* column;
    QWidget* content = client_widgets::listPage(column);
    QWidget* holder = column->parentWidget();
    column->addWidget(page_layout::heading(QStringLiteral("Mes opérations")));

    button = new QPushButton(filterLabel(), holder);
    button->setObjectName(QStringLiteral("outlined"));
    button->setIcon(icons::icon(QStringLiteral("filter_alt"), theme::primary, 20));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &OperationsPage::filter);
    column->addWidget(button, 0, Qt::AlignLeading);

    if (rows.empty()) {
        column->addWidget(client_widgets::rowCard(nullptr, QStringLiteral("Aucune opération enregistrée.")));
        column->addStretch(1);
        return content;
    }
    // A list view paints only the rows on screen, however long the list.
    QListView* list = RowDelegate::listView(new RowListModel(rows), 3, holder);
    list->setObjectName(QStringLiteral("operationList"));
    column->addWidget(list, 1);
    return content;
}

QString OperationsPage::filterLabel() const
{
    return applied.any() ? QStringLiteral("Filtres actifs") : QStringLiteral("Filtrer par carte ou période");
}

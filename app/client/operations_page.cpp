#include "operations_page.h"

#include "client/row_card.h"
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
#include "values/answer_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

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

// The lines under an operation's title, each shown when its value is not empty.
struct Line {
    const char* key;
    const char16_t* label;
};
constexpr Line lines[] = {
    {"card_code", u"Carte : "},        {"group", u"Groupe : "}, {"date", u"Date : "},
    {"operator", u"Effectuée par : "}, {"status", u"État : "},
};

// Everything building a row could fail on, checked for the whole list when it arrives: the rows
// themselves are built when first shown, and building one must not fail then.
void checkOperation(const Json& operation)
{
    if (!operation.is_object())
        throw TypeFailure("a list element is not an object");
    const Json& type = answer_values::at(operation, "type");
    if (!type.is_null() && !type.is_string())
        throw TypeFailure("type is not a text");
    if (!answer_values::at(operation, "amount").is_number())
        throw TypeFailure("an amount is not a number");
    for (const Line& line : lines)
        if (answer_values::at(operation, line.key).is_structured())
            throw TypeFailure(std::string("no plain text for ") + line.key);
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
                        shown = readOperations(std::move(operations));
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

std::shared_ptr<const std::vector<Json>> OperationsPage::readOperations(const Json& operations)
{
    auto all = std::make_shared<const std::vector<Json>>(answer_values::requireObjects(operations).elements());
    for (const Json& operation : *all)
        checkOperation(operation);
    return all;
}

RowListModel::Row OperationsPage::operationRow(const Json& operation)
{
    RowListModel::Row row;
    row.title = answer_values::stringOr(operation, "type", QStringLiteral("Opération"));
    // Down and to the left for exactly "RETRAIT"; up and to the right for everything else.
    const Json type = answer_values::at(operation, "type");
    const bool withdrawal = type.is_string() && type.get<std::string_view>() == "RETRAIT";
    row.icon = withdrawal ? QStringLiteral("south_west") : QStringLiteral("north_east");
    row.trailing = answer_values::requireAmount(operation, "amount");
    for (const Line& line : lines) {
        QString value = answer_values::plainOr(operation, line.key);
        if (std::string_view(line.key) == "date")
            value = dateText(value);
        if (!value.isEmpty())
            row.lines.append(QString::fromUtf16(line.label) + value);
    }
    return row;
}

std::vector<FilterCard> OperationsPage::filterCards(const Json& dashboard)
{
    std::vector<FilterCard> result;
    const Json cards = answer_values::requireList(dashboard, "cards");
    for (const Json card : answer_values::requireObjects(cards)) {
        const Json id = card["id"];
        if (!id.is_number_integer())
            throw TypeFailure("a card id is not an integer");
        result.push_back({id.get<qint64>(), answer_values::plainOr(card, "code", QStringLiteral("Non attribué"))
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
    QWidget* content = page_layout::listPage(column);
    QWidget* holder = column->parentWidget();
    column->addWidget(page_layout::heading(QStringLiteral("Mes opérations")));

    button = new QPushButton(filterLabel(), holder);
    button->setObjectName(QStringLiteral("outlined"));
    button->setIcon(icons::icon(QStringLiteral("filter_alt"), theme::primary, 20));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &OperationsPage::filter);
    column->addWidget(button, 0, Qt::AlignLeading);

    if (!shown || shown->empty()) {
        column->addWidget(row_card::make(nullptr, QStringLiteral("Aucune opération enregistrée.")));
        column->addStretch(1);
        return content;
    }
    // A list view paints only the rows on screen, however long the list; each row's texts are made
    // when it is first shown.
    const std::shared_ptr<const std::vector<Json>> list = shown;
    auto* model = new RowListModel(int(list->size()), [list](int row) { return operationRow((*list)[size_t(row)]); });
    QListView* view = RowDelegate::listView(model, 3, holder);
    view->setObjectName(QStringLiteral("operationList"));
    column->addWidget(view, 1);
    return content;
}

QString OperationsPage::filterLabel() const
{
    return applied.any() ? QStringLiteral("Filtres actifs") : QStringLiteral("Filtrer par carte ou période");
}

#include "direct_loans_page.h"

#include "journal/journal_desk.h"
#include "journal/money_journal.h"
#include "manager/direct_loans/open_direct_loan_dialog.h"
#include "manager/direct_loans/repayment_dialog.h"
#include "manager/receipt_desk/receipt_offer.h"
#include "tontine_api/tontine_api.h"
#include "ui/app_bar.h"
#include "ui/async_view.h"
#include "ui/badge.h"
#include "ui/chip.h"
#include "ui/date_range_picker.h"
#include "ui/fitted_label.h"
#include "ui/flow_layout.h"
#include "ui/growing_column.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/screen_keys.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"
#include "values/display_name.h"
#include "values/text_format.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor repaidGreen(0xFF2E7D32);

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

bool isRunning(const Json& loan)
{
    if (!loan.is_object())
        return false;
    const Json status = loan["status"];
    return status.is_string() && status.get<std::string_view>() == "EN_COURS";
}

}

DirectLoansPage::DirectLoansPage(TontineApi& api, const Json& client, ReceiptDesk desk, QWidget* parent)
    : QWidget(parent), api(api), client(std::make_shared<const Json>(client)), desk(std::move(desk))
{
    setObjectName(QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new AppBar(QStringLiteral("Compte prêt direct"), this);
    bar->addBackButton();

    statusAction = bar->addAction(QStringLiteral("filter_list"), QStringLiteral("Filtrer par statut"));
    menu = new QMenu(statusAction);
    const struct {
        const char* text;
        const char* value;
    } entries[] = {{"Tous les statuts", "TOUS"}, {"En cours", "EN_COURS"}, {"Remboursés", "REMBOURSE"}};
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        action->setCheckable(true);
        const QString value = QString::fromLatin1(entry.value);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { setStatus(value); });
    }
    // The check mark follows the current choice.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        for (QAction* action : menu->actions()) {
            const QString value = action->data().toString();
            action->setChecked(value == u"TOUS" ? status.isEmpty() : value == status);
        }
    });
    statusAction->setMenu(menu);
    statusAction->setPopupMode(QToolButton::InstantPopup);

    periodAction = bar->addAction(QStringLiteral("date_range"), QStringLiteral("Filtrer par période de contrat"));
    connect(periodAction, &QToolButton::clicked, this, &DirectLoansPage::selectContractPeriod);
    layout->addWidget(bar);

    body = new AsyncView(this, QStringLiteral("Impossible de charger les prêts."));
    layout->addWidget(body, 1);

    open = new QPushButton(QStringLiteral("Ouvrir"), this);
    open->setObjectName(QStringLiteral("filled"));
    open->setCursor(Qt::PointingHandCursor);
    open->setIcon(icons::icon(QStringLiteral("add"), theme::onPrimary, 22));
    open->setIconSize(QSize(22, 22));
    open->setMinimumHeight(56);
    theme::setKind(open, theme::Kind::FloatingButton);
    connect(open, &QPushButton::clicked, this, [this] { openLoan(); });
    placeOpenButton();

    screen_keys::bind(this, Qt::Key_F5, [this] { refresh(); });
    refresh();
}

void DirectLoansPage::refresh()
{
    const std::optional<qint64> clientId = answer_values::tryId(*client);
    const QString wanted = status;
    const std::optional<Period> range = period;
    TontineApi& server = api;
    body->load(
        [&server, clientId, wanted, range]() {
            return server.adminDirectLoans(answer_values::requireId(clientId), wanted,
                                           range ? std::optional<QDate>(range->first) : std::nullopt,
                                           range ? std::optional<QDate>(range->last) : std::nullopt);
        },
        [this](Json loans) { return buildContent(std::move(loans)); });
}

void DirectLoansPage::setStatus(const QString& value)
{
    status = value == u"TOUS" ? QString() : value;
    refresh();
}

void DirectLoansPage::selectContractPeriod()
{
    std::optional<DateRangePicker::Range> initial;
    if (period)
        initial = DateRangePicker::Range{period->first, period->last};
    // From 1 January 2000 to ten years (3650 days) from now.
    const QDate last = QDateTime::currentDateTime().addSecs(315360000).date();
    auto* picker = new DateRangePicker(this, QDate(2000, 1, 1), last, initial);
    connect(picker, &DateRangePicker::picked, this, [this](QDate first, QDate end) {
        setContractPeriod({first, end});
    });
    picker->open();
}

void DirectLoansPage::setContractPeriod(const Period& chosen)
{
    period = chosen;
    refresh();
}

void DirectLoansPage::clearFilters()
{
    status.clear();
    period.reset();
    refresh();
}

OpenDirectLoanDialog* DirectLoansPage::openLoan()
{
    auto* dialog = new OpenDirectLoanDialog(this, api, answer_values::tryId(*client));
    dialog->showsClient(display_name::fullName(*client), answer_values::tryText(*client, "code").value_or(QString()));
    connect(dialog, &ActionDialog::recorded, this, [this, dialog] {
        refresh();
        receipt_offer::show(this, QStringLiteral("Prêt direct ouvert."),
                            receipt_offer::forClient(dialog->sentFacts(), *client), desk,
                            JournalDesk::of(api).journal(), dialog->recordedEntry());
    });
    // Behind the dialog, the list shows whether the loan or the repayment was recorded after all.
    dialog->onUnknownOutcome([this] { refresh(); });
    dialog->open();
    return dialog;
}

RepaymentDialog* DirectLoansPage::repay(const Json& loan)
{
    auto* dialog = new RepaymentDialog(this, api, loan);
    dialog->showsClient(display_name::fullName(*client), answer_values::tryText(*client, "code").value_or(QString()));
    connect(dialog, &ActionDialog::recorded, this, [this, dialog] {
        refresh();
        receipt_offer::show(this, QStringLiteral("Remboursement enregistré."),
                            receipt_offer::forClient(dialog->sentFacts(), *client), desk,
                            JournalDesk::of(api).journal(), dialog->recordedEntry());
    });
    // Behind the dialog, the list shows whether the loan or the repayment was recorded after all.
    dialog->onUnknownOutcome([this] { refresh(); });
    dialog->open();
    return dialog;
}

QString DirectLoansPage::loanTitle(const Json& loan)
{
    return answer_values::tryText(loan, "code").value_or(QString()) + QStringLiteral(" · ")
           + answer_values::amountOrZero(loan, "principal");
}

QString DirectLoansPage::loanSubtitle(const Json& loan)
{
    return QStringLiteral("Contrat : ") + answer_values::tryText(loan, "contract_date").value_or(QString())
           + QStringLiteral(" · Reste : ") + answer_values::amountOrZero(loan, "remaining")
           + QStringLiteral(" · Échéance : ") + answer_values::tryText(loan, "due_date").value_or(QString());
}

QString DirectLoansPage::countText(std::size_t count)
{
    const QString plural = count >= 2 ? QStringLiteral("s") : QString();
    return QString::number(count) + QStringLiteral(" prêt") + plural + QStringLiteral(" affiché") + plural;
}

QWidget* DirectLoansPage::buildContent(Json loans)
{
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = page_layout::scrollingColumn(column);
    QWidget* holder = scroll->widget();

    QLabel* name = page_layout::heading(display_name::fullName(*client), holder);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("clientName"));
    column->addWidget(name);

    if (!status.isEmpty() || period) {
        auto* chips = new QWidget(holder);
        chips->setObjectName(QStringLiteral("filterChips"));
        auto* flow = new FlowLayout(chips, 8);
        if (!status.isEmpty())
            flow->addWidget(
                new Chip(status == u"EN_COURS" ? QStringLiteral("En cours") : QStringLiteral("Remboursés"), chips));
        if (period)
            flow->addWidget(new Chip(dayText(period->first) + QStringLiteral(" au ") + dayText(period->last), chips));
        auto* reset = new Chip(QStringLiteral("Réinitialiser"), chips);
        reset->setIcon(QStringLiteral("refresh"));
        reset->setClickable(true);
        connect(reset, &Chip::clicked, this, &DirectLoansPage::clearFilters);
        flow->addWidget(reset);
        column->addWidget(chips);
    }

    const std::size_t count = loans.is_array() ? loans.size() : 0;
    auto* summary = page_layout::secondaryText(
        count == 0 ? QStringLiteral("Aucun compte prêt ne correspond aux filtres.") : countText(count), holder);
    summary->setObjectName(count == 0 ? QStringLiteral("emptyLine") : QStringLiteral("countLine"));
    column->addWidget(summary);

    column->addStretch(1);
    // Room for the floating "Ouvrir" button under the last card.
    column->addSpacing(72);
    // The cards come as the list is scrolled: a long list costs what is on screen.
    std::vector<GrowingColumn::Item> cards;
    cards.reserve(count);
    const auto shared = std::make_shared<const std::vector<Json>>(loans.elements());
    for (std::size_t index = 0; index < count; ++index)
        cards.push_back({[this, shared, index, holder] { return loanCard((*shared)[index], holder); }});
    new GrowingColumn(scroll, column, column->count() - 2, std::move(cards));
    return scroll;
}

QWidget* DirectLoansPage::loanCard(const Json& loan, QWidget* parent)
{
    QVBoxLayout* cardLayout = nullptr;
    QFrame* card = page_layout::card(cardLayout, parent, 16);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    const QString icon = QStringLiteral("account_balance");
    row->addWidget(Badge::icon(icon, 22, 44, theme::primary, theme::primaryContainer, card), 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto* title = new FittedLabel(loanTitle(loan), FittedLabel::Fit::Wrap, card);
    title->setObjectName(QStringLiteral("loanTitle"));
    title->setFont(theme::font(11, QFont::Bold));
    auto* subtitle = new FittedLabel(loanSubtitle(loan), FittedLabel::Fit::Wrap, card);
    subtitle->setObjectName(QStringLiteral("loanSubtitle"));
    theme::setKind(subtitle, theme::Kind::MutedText);
    lines->addWidget(title);
    lines->addWidget(subtitle);
    row->addLayout(lines, 1);

    if (isRunning(loan)) {
        auto* pay = new QToolButton(card);
        pay->setObjectName(QStringLiteral("repayButton"));
        pay->setIcon(icons::icon(QStringLiteral("payments"), theme::primary, 24));
        pay->setIconSize(QSize(24, 24));
        pay->setToolTip(QStringLiteral("Enregistrer un remboursement"));
        pay->setAccessibleName(pay->toolTip());
        pay->setCursor(Qt::PointingHandCursor);
        pay->setFixedSize(44, 44);
        theme::setKind(pay, theme::Kind::TonalIconButton);
        auto record = std::make_shared<const Json>(loan);
        connect(pay, &QToolButton::clicked, this, [this, record] { repay(*record); });
        row->addWidget(pay, 0, Qt::AlignVCenter);
    } else {
        QLabel* done = icons::label(QStringLiteral("check_circle"), repaidGreen, 26, card);
        done->setObjectName(QStringLiteral("repaidMark"));
        // The mark alone says the loan is repaid.
        done->setAccessibleName(QStringLiteral("Remboursé"));
        row->addWidget(done, 0, Qt::AlignVCenter);
    }
    cardLayout->addLayout(row);
    return card;
}

void DirectLoansPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOpenButton();
}

void DirectLoansPage::placeOpenButton()
{
    open->adjustSize();
    open->move(width() - open->width() - 24, height() - open->height() - 24);
    open->raise();
}

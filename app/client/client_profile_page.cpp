/*
 * Asks for the client's dashboard and direct loans together and shows them as one scrolling page.
 * redraw starts the load; once both answers are in, buildContent checks them and turns each card
 * and loan into a function that holds finished texts. A GrowingColumn receives those functions in
 * page order, so reading happens up front and widget building later. A value that cannot be shown
 * must therefore fail inside cardPanel or loanPanel, not inside the functions they return.
 */
#include "client_profile_page.h"

#include "client/client_icons.h"
#include "client/row_card.h"
#include "tontine_api/all_answers.h"
#include "tontine_api/tontine_api.h"
#include "ui/async_view.h"
#include "ui/card_fact.h"
#include "ui/expandable_panel.h"
#include "ui/fitted_label.h"
#include "ui/growing_column.h"
#include "ui/icons.h"
#include "ui/page_layout.h"
#include "ui/theme.h"
#include "ui/widget_kind.h"
#include "values/answer_values.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Both requests leave at once, dashboard first; either failure fails the pair.
QCoro::Task<std::vector<Json>> bothAnswers(TontineApi& api)
{
    // The order of these two pushes is a contract with redraw, which takes answers[0] as the
    // dashboard and answers[1] as the loans. Another request has to go after them, or the indexes
    // there must change too.
    std::vector<QCoro::Task<Json>> requests;
    requests.push_back(api.dashboard());
    requests.push_back(api.directLoans());
    co_return co_await allAnswers(std::move(requests));
}

// Changes the label it is given and returns the same pointer, so a call can sit directly inside
// addWidget. The result is a plain QLabel: a caller that needs FittedLabel's own methods keeps its
// first pointer.
QLabel* styled(QLabel* label, qreal pointSize, QFont::Weight weight, const QColor& colour)
{
    label->setFont(theme::font(pointSize, weight));
    // A palette colour rather than a style sheet per label: hundreds of labels come on screen at once.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// An outlined white box with its own column.
QFrame* outlinedBox(QVBoxLayout*& layout)
{
    // The box is made without a parent, so it belongs to the caller until a layout or another
    // widget takes it.
    QFrame* box = page_layout::card(layout, nullptr, 18);
    theme::setKind(box, theme::Kind::OutlinedCard);
    return box;
}

// A box with an icon and a text, for an empty list.
QWidget* emptyPanel(const QString& icon, const QString& text)
{
    QVBoxLayout* layout;
    QFrame* box = outlinedBox(layout);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(client_icons::glyph(icon, theme::muted, 26, box));
    row->addWidget(styled(row_card::plainLabel(text, box), 10.5, QFont::Normal, theme::muted), 1);
    layout->addLayout(row);
    return box;
}

QWidget* fixedRow(const QString& icon, const QString& text)
{
    return row_card::make(client_icons::tile(icon, 40), text);
}

}

ClientProfilePage::ClientProfilePage(TontineApi& api, QString displayName, QWidget* parent)
    : TabPage(parent), api(api), displayName(std::move(displayName)),
      asyncView(new AsyncView(this, QStringLiteral("Impossible de charger vos carnets.")))
{
    // The first load starts with the page itself; the owner need not call redraw to see content.
    redraw();
}

void ClientProfilePage::redraw()
{
    // The first function makes the requests and the second turns their answers into the page's
    // content. Both use this page, for the api and for the name shown at the top.
    asyncView->load([this] { return bothAnswers(api); },
                    [this](const std::vector<Json>& answers) { return buildContent(answers[0], answers[1]); });
}

QWidget* ClientProfilePage::buildContent(const Json& dashboard, const Json& loans) const
{
    // These checks come before any widget exists, so a malformed list costs nothing to abandon.
    const Json cards = answer_values::listOrEmpty(dashboard, "cards");
    answer_values::requireObjects(cards);
    answer_values::requireObjects(loans);

    QVBoxLayout* column;
    // cardPanel and loanPanel can throw further down. Until release() at the end, this pointer
    // owns the page and deletes it with the widgets already placed in it.
    auto content = std::unique_ptr<QScrollArea>(page_layout::scrollingColumn(column));
    column->setSpacing(14);
    column->addWidget(client_icons::avatar(QStringLiteral("person"), 88), 0, Qt::AlignHCenter);
    QLabel* name = styled(row_card::plainLabel(displayName), 16, QFont::Bold, theme::onSurface);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);

    column->addSpacing(6);
    column->addWidget(page_layout::sectionTitle(QStringLiteral("Mes carnets")));
    // Every text is read now, so that an answer that cannot be shown fails the page; the panels come
    // as the page is scrolled: a long list of cards or loans costs what is on screen.
    std::vector<GrowingColumn::Item> rest;
    // An empty list adds the placeholder and the loop below adds nothing, so the section shows
    // either the placeholder or the cards.
    if (cards.empty())
        rest.push_back(
            {[] { return emptyPanel(QStringLiteral("credit_card_off"), QStringLiteral("Aucun carnet actif.")); }});
    // cardPanel runs here and reads the card at once; what goes into the list is the function it
    // returns, which builds the panel later.
    for (const Json& card : cards)
        rest.push_back({cardPanel(card)});

    // The loans' title is itself an item of the growing list, because it has to come after the
    // last card, however many there are.
    rest.push_back({[] { return page_layout::sectionTitle(QStringLiteral("Mes prêts directs")); }, 6});
    if (loans.empty())
        rest.push_back(
            {[] { return emptyPanel(QStringLiteral("account_balance"), QStringLiteral("Aucun compte prêt ouvert.")); }});
    for (const Json& loan : loans)
        rest.push_back({loanPanel(loan)});

    rest.push_back({[] { return fixedRow(QStringLiteral("lock"), QStringLiteral("Sécurité")); }, 6});
    rest.push_back({[] { return fixedRow(QStringLiteral("help_outline"), QStringLiteral("Aide et assistance")); }});
    // The stretch goes in before the index is computed, so count() - 1 is the stretch's own place.
    // In a column that started empty, the avatar, name, spacing, title and stretch make 5 items,
    // which gives index 4. Adding anything after the stretch would shift that index.
    column->addStretch(1);
    new GrowingColumn(content.get(), column, column->count() - 1, std::move(rest));
    // From here the caller owns the page.
    return content.release();
}

std::function<QWidget*()> ClientProfilePage::cardPanel(const Json& card)
{
    using namespace answer_values;
    // The name, else the code, else "Carnet"; a code shown as the title must be a text too.
    QString title = stringOr(card, "name");
    if (card["name"].is_null())
        title = stringOr(card, "code", QStringLiteral("Carnet"));
    const QString code = plainOr(card, "code", QStringLiteral("Non attribué"));
    const QString balance = amountOr(card, "balance", 0);
    const QString mise = amountOr(card, "mise", 0);
    const QString position = plainOr(card, "position", QStringLiteral("0"));
    const QString count = plainOr(card, "card_count", QStringLiteral("0"));
    const QString periodicity = stringOr(card, "periodicite_mise");

    // The texts are captured by value: this function may run long after the answer they were read
    // from is gone. Capturing the card by reference would leave it dangling.
    return [title, code, balance, mise, position, count, periodicity]() -> QWidget* {
        QVBoxLayout* layout;
        // Widgets made below take the box as parent, so the box frees them if building stops
        // halfway.
        auto box = std::unique_ptr<QFrame>(outlinedBox(layout));
        layout->setSpacing(14);
        auto* top = new QHBoxLayout;
        top->setSpacing(14);
        top->addWidget(client_icons::tile(QStringLiteral("credit_card"), 44, box.get()), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* titleLabel = styled(row_card::plainLabel(title, box.get()), 11.5, QFont::Bold, theme::onSurface);
        titleLabel->setObjectName(QStringLiteral("cardTitle"));
        QLabel* codeLabel =
            styled(row_card::plainLabel(QStringLiteral("Code : ") + code, box.get()), 9.5, QFont::Normal, theme::muted);
        codeLabel->setObjectName(QStringLiteral("cardCode"));
        texts->addWidget(titleLabel);
        texts->addWidget(codeLabel);
        top->addLayout(texts, 1);
        auto* sums = new QVBoxLayout;
        sums->setSpacing(2);
        QLabel* caption = styled(new QLabel(QStringLiteral("SOLDE"), box.get()), 8.5, QFont::Bold, theme::muted);
        caption->setAlignment(Qt::AlignRight);
        // Kept as a FittedLabel because styled returns a QLabel, which has no setFit.
        FittedLabel* balanceLabel = row_card::plainLabel(balance, box.get());
        // The font must be set before the maximum width is computed, since that width is 24
        // average characters of the label's current font. Swapping the two would measure the
        // default font instead of this 12 point bold one.
        styled(balanceLabel, 12, QFont::Bold, theme::onSurface);
        balanceLabel->setObjectName(QStringLiteral("cardBalance"));
        balanceLabel->setFit(FittedLabel::Fit::Elide);
        // However long the amount, the card's title keeps most of the line.
        balanceLabel->setMaximumWidth(balanceLabel->fontMetrics().averageCharWidth() * 24);
        balanceLabel->setAlignment(Qt::AlignRight);
        sums->addWidget(caption);
        sums->addWidget(balanceLabel);
        top->addLayout(sums);
        layout->addLayout(top);

        auto* divider = new QFrame(box.get());
        divider->setFixedHeight(1);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        // A plain-shadow line is drawn in the palette's WindowText colour, so this tints the
        // divider without a style sheet.
        QPalette line = divider->palette();
        line.setColor(QPalette::WindowText, theme::fieldBorder);
        divider->setPalette(line);
        layout->addWidget(divider);

        auto* facts = new QHBoxLayout;
        facts->setSpacing(12);
        // Equal stretch factors share the row's spare width among the three facts.
        facts->addWidget(new CardFact(QStringLiteral("savings"), QStringLiteral("Mise"), mise, box.get()), 1);
        facts->addWidget(new CardFact(QStringLiteral("place"), QStringLiteral("Position"), position, box.get()), 1);
        facts->addWidget(new CardFact(QStringLiteral("style"), QStringLiteral("Cartes"), count, box.get()), 1);
        layout->addLayout(facts);

        // A card without a periodicity gets no line at all, rather than a caption with nothing
        // after it.
        if (!periodicity.isEmpty()) {
            QLabel* line = styled(row_card::plainLabel(QStringLiteral("Périodicité : ") + periodicity, box.get()), 9.5,
                                  QFont::Normal, theme::muted);
            line->setObjectName(QStringLiteral("cardPeriodicity"));
            layout->addWidget(line);
        }
        return box.release();
    };
}

std::function<QWidget*()> ClientProfilePage::loanPanel(const Json& loan)
{
    using namespace answer_values;
    // A loan's sums go through requireAmount, whereas a card's sums are given 0 to fall back on. A
    // loan whose principal cannot be read therefore fails the page instead of showing a made-up
    // zero.
    const QString title = plainOr(loan, "code") + QStringLiteral(" · ") + requireAmount(loan, "principal");
    const QString subtitle = QStringLiteral("Échéance : ") + plainOr(loan, "due_date") + QStringLiteral(" · Reste : ")
                             + requireAmount(loan, "remaining");
    const QString status = stringOr(loan, "status");
    const QString interest = QStringLiteral("Intérêt : ") + requireAmount(loan, "interest_amount")
                             + QStringLiteral(" · Total remboursé : ") + requireAmount(loan, "paid");
    // The repayments are checked and read with the loan, although they are shown inside the
    // panel's body: one bad repayment must fail the load, not a later scroll.
    const Json repayments = listOrEmpty(loan, "repayments");
    requireObjects(repayments);
    // Each repayment's amount, then its reference and date.
    std::vector<std::pair<QString, QString>> repaid;
    // Both parts are turned into text here, so the function below needs no Json. The order is that
    // of the answer, with no sorting.
    for (const Json& repayment : repayments)
        repaid.emplace_back(requireAmount(repayment, "amount"),
                            plainOr(repayment, "reference") + QStringLiteral(" · ") + plainOr(repayment, "date"));

    // Copies again, the whole repayment list included, so the panel can be built after the answer
    // is gone.
    return [title, subtitle, status, interest, repaid]() -> QWidget* {
        auto panel = std::make_unique<ExpandablePanel>(title, subtitle);
        panel->setLeading(client_icons::glyph(QStringLiteral("account_balance"), theme::primary, 24));
        FittedLabel* statusLabel = row_card::plainLabel(status);
        styled(statusLabel, 9.5, QFont::Bold, theme::primary);
        statusLabel->setObjectName(QStringLiteral("loanStatus"));
        statusLabel->setFit(FittedLabel::Fit::Elide);
        panel->setTrailing(statusLabel);

        // The body is a child of the panel from the start, so the panel frees it if a later step
        // throws.
        auto* body = new QWidget(panel.get());
        auto* layout = new QVBoxLayout(body);
        // Under the title, past the leading icon.
        layout->setContentsMargins(36, 0, 0, 4);
        layout->setSpacing(10);
        QLabel* interestLabel = styled(row_card::plainLabel(interest, body), 10, QFont::DemiBold, theme::onSurface);
        interestLabel->setObjectName(QStringLiteral("loanInterest"));
        interestLabel->setAlignment(Qt::AlignLeft);
        layout->addWidget(interestLabel);
        // The placeholder carries the same object name as a repayment row. A search for
        // "repayment" thus finds one object both for a single repayment and for none; tell them
        // apart by their content.
        if (repaid.empty()) {
            QLabel* none = styled(row_card::plainLabel(QStringLiteral("Aucun remboursement enregistré."), body), 9.5,
                                  QFont::Normal, theme::muted);
            none->setObjectName(QStringLiteral("repayment"));
            layout->addWidget(none);
        }
        // With an empty list this loop does nothing, leaving the placeholder alone in the body.
        for (const auto& [amount, detail] : repaid) {
            auto* row = new QWidget(body);
            row->setObjectName(QStringLiteral("repayment"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            // Aligned to the top, so the icon stays beside the amount when the detail wraps onto
            // more lines.
            line->addWidget(client_icons::glyph(QStringLiteral("receipt"), theme::muted, 20, row), 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(styled(row_card::plainLabel(amount, row), 10, QFont::Bold, theme::onSurface));
            texts->addWidget(styled(row_card::plainLabel(detail, row), 9, QFont::Normal, theme::muted));
            line->addLayout(texts, 1);
            layout->addWidget(row);
        }
        panel->setBody(body);
        return panel.release();
    };
}
